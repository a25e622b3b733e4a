// Saving the mix as a PCM WAV file. The mix goes to a new file beside the target that replaces
// it only once complete, so a failed save leaves any earlier file whole and no partial one.
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/FileError.h"
#include "document/UEditForm.h"
#include "document/UKeika.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QSaveFile>
#include <cstdint>
#include <limits>

namespace {

constexpr qint64 HeaderSize = 46;

// Linux has no deny-write sharing: a file open as a source, under whatever name, must not be
// replaced while documents read it.
bool IsOpenAsSource(const std::string& Name) {
    if (SourceList == nullptr) return false;
    for (size_t i = 0; i < SourceList->Count(); ++i) {
        const TWavStream* source = (*SourceList)[i];
        if (source != nullptr && source->IsSameFile(Name)) return true;
    }
    return false;
}

bool WriteAll(QSaveFile& File, const uint8_t* Data, qint64 Count) {
    return File.write(reinterpret_cast<const char*>(Data), Count) == Count;
}

// Keeps the reason of a failed write when the file, which knows it, goes.
class TWriteFailureKeeper {
public:
    TWriteFailureKeeper(const QSaveFile& Saving, QString& Into) : File(Saving), Reason(Into) {}
    ~TWriteFailureKeeper() {
        if (File.error() != QFileDevice::NoError) Reason = WriteFailureReason(File);
    }
    TWriteFailureKeeper(const TWriteFailureKeeper&) = delete;
    TWriteFailureKeeper& operator=(const TWriteFailureKeeper&) = delete;

private:
    const QSaveFile& File;
    QString& Reason;
};

} // namespace

void TEditForm::SaveAs() {
    std::string name;
    if (ChooseSaveName(name)) SaveToFile(name);
}

bool TEditForm::ChooseSaveName(std::string& Name) {
    if (SaveDialog1->exec() != QDialog::Accepted) return false;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (chosen.isEmpty()) return false;
    if (QFileInfo::exists(chosen.first())) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationName(), OverwriteQuestion,
                        QMessageBox::Yes | QMessageBox::No, this);
        if (box.exec() != QMessageBox::Yes) return false;
    }
    Name = chosen.first().toStdString();
    return true;
}

bool TEditForm::SaveToFile(const std::string& Name) {
    StopPlayback();
    bool saved = false;
    std::string name = Name;
    // Each failure shows its message, then the save dialog offers another name.
    for (;;) {
        if (WriteMix(name) == TSaveResult::Saved) {
            saved = true;
            break;
        }
        ShowSaveFailure(name);
        if (!ChooseSaveName(name)) break;
    }
    UpdateCommandState();
    return saved;
}

TEditForm::TSaveResult TEditForm::WriteMix(const std::string& Name) {
    SaveFailure.clear();
    if (Name.empty() || IsOpenAsSource(Name)) return TSaveResult::Failed;
    QSaveFile file(QString::fromStdString(Name));
    const TWriteFailureKeeper keeper(file, SaveFailure);
    if (!file.open(QIODevice::WriteOnly)) return TSaveResult::Failed;
    TKeikaForm progress(this);
    // One pass of the event loop, without the user's input, so that the window system maps
    // the progress window before the loop below keeps the GUI thread busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const size_t h = WriteWaveHeader(OutputFormat, MixBuffer.data(), 0);
    PutLE32(MixBuffer.data() + h, 0); // the data length, written at the end
    if (!WriteAll(file, MixBuffer.data(), HeaderSize)) return TSaveResult::Failed;

    // The save counts whole frames and asks for each block from the frame the last one ended
    // on, so no frame is lost or repeated at a rate whose frames are off the time grid.
    const uint32_t rate = OutputFormat.nSamplesPerSec();
    const uint32_t align = OutputFormat.nBlockAlign();
    const int64_t blockFrames = align == 0 ? 0 : std::max(OutBufferSize, 0) / align;
    const Extended l = static_cast<Extended>(blockFrames) / rate;
    uint64_t dataLength = 0;
    int64_t frames = 0;
    int32_t shownPercent = 0; // the window starts at 0%
    int64_t missing = 0;
    for (;;) {
        const Extended t = static_cast<Extended>(frames) / rate;
        const Extended r = MixDown(MixBuffer.data(), OutputFormat, t, l, true, &missing);
        // A source cut short by another program since it was opened: saving silence for
        // the sound it lost would pass a damaged mix off as the document.
        if (missing > 0) return TSaveResult::Failed;
        const int64_t got = SpanFrames(t, r, rate);
        const auto n = static_cast<uint32_t>(got * align);
        if (!WriteAll(file, MixBuffer.data(), n)) return TSaveResult::Failed;
        dataLength += n;
        // The header holds 32-bit sizes: a longer mix cannot be written truthfully.
        if (dataLength + 38 > std::numeric_limits<uint32_t>::max()) return TSaveResult::Failed;
        frames += got;
        if (DocLength > 0) {
            // Painted only when the number changes: a paint per block would cost a quarter of
            // the save.
            const Extended saved = static_cast<Extended>(frames) / rate;
            const auto percent = static_cast<int32_t>(Trunc(saved / DocLength * 100));
            if (percent != shownPercent) progress.SetProgress(percent);
            shownPercent = percent;
        }
        if (n == 0) break;
    }

    const auto length = static_cast<uint32_t>(dataLength);
    WriteWaveHeader(OutputFormat, MixBuffer.data(), length);
    PutLE32(MixBuffer.data() + h, length);
    if (!file.seek(0) || !WriteAll(file, MixBuffer.data(), HeaderSize)) return TSaveResult::Failed;
    if (!file.commit()) return TSaveResult::Failed;
    Modified = false;
    SetFileName(Name);
    return TSaveResult::Saved;
}

void TEditForm::ShowSaveFailure(const std::string& Name) {
    if (!SaveFailure.isEmpty()) LogFileFailure(QString::fromStdString(Name), SaveFailure);
    QApplication::beep();
    const QString crlf = QStringLiteral("\r\n");
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromStdString(Name) + SaveFailedLine1 + crlf + SaveFailedLine2 + crlf +
                        SaveFailedLine3,
                    QMessageBox::Ok, this);
    // The fixed text may guess wrong; the reason says what failed.
    box.setDetailedText(SaveFailure);
    box.exec();
}
