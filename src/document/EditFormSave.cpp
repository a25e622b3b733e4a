// Saving the mix as a PCM WAV file. The mix goes to a new file beside the target that replaces
// it only once complete, so a failed save leaves any earlier file whole and no partial one.
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "audio/WaveHeader.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/FileDialogs.h"
#include "document/UEditForm.h"
#include "document/UKeika.h"
#include "files/ReplacingFile.h"
#include "settings/FileError.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cstdint>
#include <limits>

bool IsOpenAsSource(const std::string& Name) {
    if (SourceList == nullptr) return false;
    for (size_t i = 0; i < SourceList->Count(); ++i) {
        const TWavStream* source = (*SourceList)[i];
        if (source != nullptr && source->IsSameFile(Name)) return true;
    }
    return false;
}

namespace {

bool WriteAll(TReplacingFile& File, const uint8_t* Data, uint64_t Count) {
    return File.Write(Data, Count);
}

// The bytes of the mix of a document Length seconds long: the longest track's frames times
// the block alignment. In 64 bits, so a mix past the 32-bit sizes of a header is known for
// what it is before anything is written, and saved as RF64.
uint64_t MixDataBytes(const TWavFmt& Format, Extended Length) {
    return static_cast<uint64_t>(SpanFrames(0, Length, Format.nSamplesPerSec())) *
           Format.nBlockAlign();
}

// Keeps the reason of a failed write when the file, which knows it, goes.
class TWriteFailureKeeper {
public:
    TWriteFailureKeeper(const TReplacingFile& Saving, QString& Into) : File(Saving), Reason(Into) {}
    ~TWriteFailureKeeper() {
        if (File.FailedStep() != TReplacingFile::TStep::None) Reason = ReplacingFailureReason(File);
    }
    TWriteFailureKeeper(const TWriteFailureKeeper&) = delete;
    TWriteFailureKeeper& operator=(const TWriteFailureKeeper&) = delete;

private:
    const TReplacingFile& File;
    QString& Reason;
};

} // namespace

void TEditForm::SaveAs() {
    std::string name;
    if (ChooseSaveName(name)) SaveToFile(name);
}

bool TEditForm::ChooseSaveName(std::string& Name) {
    if (RunFileDialog(*SaveDialog1) != QDialog::Accepted) return false;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (chosen.isEmpty()) return false;
    if (!MayOverwrite(chosen.first())) return false;
    Name = chosen.first().toStdString();
    return true;
}

bool TEditForm::MayOverwrite(const QString& Chosen) {
    if (!QFileInfo::exists(Chosen)) return true;
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), OverwriteQuestion,
                    QMessageBox::Yes | QMessageBox::No, this);
    return box.exec() == QMessageBox::Yes;
}

bool TEditForm::SaveToFile(const std::string& Name) {
    StopPlayback();
    bool saved = false;
    std::string name = Name;
    // Each failure shows its message, then the save dialog offers another name.
    for (;;) {
        const TSaveResult result = WriteMix(name);
        if (result == TSaveResult::Saved) {
            saved = true;
            break;
        }
        ShowSaveFailure(name);
        if (!ChooseSaveName(name)) break;
    }
    UpdateCommandState();
    return saved;
}

bool TEditForm::SaveBeforeClose() {
    if (!FileName.empty() && !IsOpenAsSource(FileName)) return SaveToFile(FileName);
    std::string name;
    return ChooseSaveName(name) && SaveToFile(name);
}

TEditForm::TSaveResult TEditForm::WriteMix(const std::string& Name) {
    SaveFailure.clear();
    if (Name.empty() || IsOpenAsSource(Name)) return TSaveResult::Failed;
    const bool rf64 = NeedsRf64(OutputFormat, MixDataBytes(OutputFormat, DocLength));
    TReplacingFile file(Name);
    const TWriteFailureKeeper keeper(file, SaveFailure);
    if (!file.Open()) return TSaveResult::Failed;
    TKeikaForm progress(this);
    // One pass of the event loop, without the user's input, so that the window system maps
    // the progress window before the loop below keeps the GUI thread busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The data length is written at the end, when it is known.
    const size_t headerSize = WriteSaveHeader(OutputFormat, MixBuffer.data(), 0, rf64);
    if (!WriteAll(file, MixBuffer.data(), headerSize)) return TSaveResult::Failed;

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
        if (missing > 0) {
            SaveFailure = SourceLostSound;
            return TSaveResult::Failed;
        }
        const int64_t got = SpanFrames(t, r, rate);
        const auto n = static_cast<uint32_t>(got * align);
        if (!WriteAll(file, MixBuffer.data(), n)) return TSaveResult::Failed;
        dataLength += n;
        // A header of 32-bit sizes cannot tell a longer mix truthfully.
        if (!rf64 && NeedsRf64(OutputFormat, dataLength)) return TSaveResult::Failed;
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

    const uint8_t pad[1] = {0};
    const uint64_t padBytes = SavePadBytes(OutputFormat, dataLength);
    if (!WriteAll(file, pad, padBytes)) return TSaveResult::Failed;
    WriteSaveHeader(OutputFormat, MixBuffer.data(), dataLength, rf64);
    if (!file.Seek(0) || !WriteAll(file, MixBuffer.data(), headerSize)) return TSaveResult::Failed;
    if (!file.Commit()) return TSaveResult::Failed;
    MarkSaved();
    SetFileName(Name);
    return TSaveResult::Saved;
}

void TEditForm::ShowSaveFailure(const std::string& Name) {
    const QString crlf = QStringLiteral("\r\n");
    ShowSaveFailure(Name, SaveFailedLine2 + crlf + SaveFailedLine3);
}

void TEditForm::ShowSaveFailure(const std::string& Name, const QString& Lines) {
    if (!SaveFailure.isEmpty()) LogFileFailure(QString::fromStdString(Name), SaveFailure);
    QApplication::beep();
    const QString name = Name.empty() ? NoNameCaption : QString::fromStdString(Name);
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    name + SaveFailedLine1 + QStringLiteral("\r\n") + Lines, QMessageBox::Ok, this);
    // The fixed text may guess wrong; the reason says what failed.
    box.setDetailedText(SaveFailure);
    box.exec();
}
