// Saving the mix as a PCM WAV file, or as FLAC, Ogg Vorbis, Opus or MP3 through the sound-file
// library's encoders. The mix goes to a new file beside the target that replaces it only once
// complete, so a failed or cancelled save leaves any earlier file whole and no partial one.
#include "audio/Grov.h"
#include "audio/SoundFileWriter.h"
#include "audio/UOnsetu.h"
#include "audio/WaveHeader.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/FileDialogs.h"
#include "document/MixSaveDialog.h"
#include "document/UEditForm.h"
#include "document/UKeika.h"
#include "files/ReplacingFile.h"
#include "settings/FileError.h"
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>

bool IsOpenAsSource(const std::string& Name) {
    if (SourceList == nullptr) return false;
    for (size_t i = 0; i < SourceList->Count(); ++i) {
        const TWavStream* source = (*SourceList)[i];
        if (source != nullptr && source->IsSameFile(Name)) return true;
    }
    return false;
}

namespace {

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

// Where a save's blocks go, each in the document's format: the file, as WAV or through an
// encoder. A failure of the file itself is told by the file.
class TMixWriter {
public:
    virtual ~TMixWriter() = default;
    virtual bool Put(const uint8_t* Block, uint64_t Frames) = 0;
    // Completes the file once the last block is in.
    virtual bool Finish() = 0;
    // The encoder's reason of a failure; empty where it has none of its own.
    virtual QString Reason() const { return {}; }
};

// A WAV file: its header first with the data length still open, the samples, then the header
// again with the length. RF64 when the mix outgrows the 32-bit sizes.
class TWavMixWriter final : public TMixWriter {
public:
    TWavMixWriter(TReplacingFile& Into, const TWavFmt& Format, Extended Length)
        : File(Into), Fmt(Format), Rf64(NeedsRf64(Format, MixDataBytes(Format, Length))) {}
    bool Begin() {
        HeaderSize = WriteSaveHeader(Fmt, Header, 0, Rf64);
        return File.Write(Header, HeaderSize);
    }
    bool Put(const uint8_t* Block, uint64_t Frames) override {
        const uint64_t bytes = Frames * Fmt.nBlockAlign();
        if (!File.Write(Block, bytes)) return false;
        DataLength += bytes;
        // A header of 32-bit sizes cannot tell a longer mix truthfully.
        return Rf64 || !NeedsRf64(Fmt, DataLength);
    }
    bool Finish() override {
        const uint8_t pad[1] = {0};
        if (!File.Write(pad, SavePadBytes(Fmt, DataLength))) return false;
        WriteSaveHeader(Fmt, Header, DataLength, Rf64);
        return File.Seek(0) && File.Write(Header, HeaderSize);
    }

private:
    TReplacingFile& File;
    const TWavFmt& Fmt;
    const bool Rf64;
    uint8_t Header[MaxSaveHeaderSize] = {};
    size_t HeaderSize = 0;
    uint64_t DataLength = 0;
};

// The file as the encoder's place to write.
class TReplacingSink final : public TByteSink {
public:
    explicit TReplacingSink(TReplacingFile& Into) : File(Into) {}
    bool Write(const uint8_t* Data, uint64_t Count) override { return File.Write(Data, Count); }
    bool Seek(uint64_t Position) override { return File.Seek(Position); }

private:
    TReplacingFile& File;
};

class TEncodedMixWriter final : public TMixWriter {
public:
    explicit TEncodedMixWriter(TReplacingFile& Into) : Sink(Into) {}
    bool Begin(TMixFileType Type, int Setting, const TWavFmt& Format) {
        std::string why;
        Writer = TSoundFileWriter::Open(Sink, Type, Setting, Format, why);
        Why = QString::fromStdString(why);
        return Writer != nullptr;
    }
    bool Put(const uint8_t* Block, uint64_t Frames) override {
        return Writer->Write(Block, Frames);
    }
    bool Finish() override { return Writer->Close(); }
    QString Reason() const override {
        const QString why = Writer ? QString::fromStdString(Writer->Reason()) : Why;
        return why.isEmpty() ? why : EncodeStep + QStringLiteral(": ") + why;
    }

private:
    TReplacingSink Sink;
    std::unique_ptr<TSoundFileWriter> Writer;
    QString Why;
};

// How often a save lets the event loop run, for its progress window's cancel button.
constexpr auto EventsEvery = std::chrono::milliseconds(50);

// Marks a save under way for as long as it runs.
class TSaveGuard {
public:
    explicit TSaveGuard(bool& Running) : Flag(Running) { Flag = true; }
    ~TSaveGuard() { Flag = false; }
    TSaveGuard(const TSaveGuard&) = delete;
    TSaveGuard& operator=(const TSaveGuard&) = delete;

private:
    bool& Flag;
};

} // namespace

TEditForm::TMixTarget TEditForm::MixTargetOf(const std::string& Name) const {
    const TMixFileType type = MixFileTypeOfName(Name, TMixFileType::Wav);
    return {Name, type, SaveDialog1->Setting(type)};
}

void TEditForm::SaveAs() {
    TMixTarget target;
    if (ChooseSaveName(target)) SaveToFile(target);
}

QString TEditForm::SuggestedMixName(QString& Folder) const {
    const std::string& own = !FileName.empty() ? FileName : ProjectFileName;
    if (own.empty()) return {};
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(own)));
    Folder = file.absolutePath();
    QString base = file.completeBaseName();
    // Never the name of a file a document reads: the save would be refused.
    const QString suffix = QLatin1Char('.') + MixFileSuffix(SaveDialog1->ChosenType());
    while (
        IsOpenAsSource(QFile::encodeName(Folder + QLatin1Char('/') + base + suffix).toStdString()))
        base += MixNameEnding;
    return base;
}

bool TEditForm::ChooseSaveName(TMixTarget& Target) {
    QString folder;
    const QString base = SuggestedMixName(folder);
    SaveDialog1->Suggest(folder, base);
    if (RunFileDialog(*SaveDialog1) != QDialog::Accepted) return false;
    const QStringList chosen = SaveDialog1->selectedFiles();
    if (chosen.isEmpty()) return false;
    const TMixFileType type = SaveDialog1->TypeFor(chosen.first());
    const QString detail = YesReplacesWithMix.arg(chosen.first(), MixFileTypeName(type));
    if (!MayOverwrite(chosen.first(), detail)) return false;
    Target = {QFile::encodeName(chosen.first()).toStdString(), type, SaveDialog1->Setting(type)};
    return true;
}

bool TEditForm::MayOverwrite(const QString& Chosen, const QString& Detail) {
    if (!QFileInfo::exists(Chosen)) return true;
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), OverwriteQuestion,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(Detail);
    return box.exec() == QMessageBox::Yes;
}

bool TEditForm::SaveToFile(const std::string& Name) {
    return SaveToFile(MixTargetOf(Name));
}

bool TEditForm::SaveToFile(const TMixTarget& Target) {
    StopPlayback();
    bool saved = false;
    TMixTarget target = Target;
    // Each failure shows its message, then the save dialog offers another name.
    for (;;) {
        const TSaveResult result = WriteMix(target);
        if (result == TSaveResult::Saved) {
            saved = true;
            break;
        }
        if (result == TSaveResult::Cancelled) break;
        if (SaveRefusal.isEmpty())
            ShowSaveFailure(target.Name);
        else
            ShowSaveFailure(target.Name, SaveRefusal + QStringLiteral("\r\n") + SaveOtherType);
        if (!ChooseSaveName(target)) break;
    }
    UpdateCommandState();
    return saved;
}

bool TEditForm::SaveBeforeClose() {
    if (!FileName.empty() && !IsOpenAsSource(FileName)) return SaveToFile(FileName);
    TMixTarget target;
    return ChooseSaveName(target) && SaveToFile(target);
}

TEditForm::TSaveResult TEditForm::WriteMix(const TMixTarget& Target) {
    SaveFailure.clear();
    SaveRefusal.clear();
    if (Target.Name.empty() || IsOpenAsSource(Target.Name)) return TSaveResult::Failed;
    if (const char* refusal = TSoundFileWriter::Refusal(Target.Type, OutputFormat)) {
        SaveRefusal = QString::fromUtf8(refusal);
        return TSaveResult::Failed;
    }
    TReplacingFile file(Target.Name);
    const TWriteFailureKeeper keeper(file, SaveFailure);
    if (!file.Open()) return TSaveResult::Failed;
    const TSaveGuard running(SaveRunning);
    bool cancelled = false;
    TKeikaForm progress(this, [&cancelled] { cancelled = true; });
    // One pass of the event loop, without the user's input, so that the window system maps
    // the progress window before the loop below keeps the GUI thread busy.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    std::unique_ptr<TMixWriter> writer;
    if (Target.Type == TMixFileType::Wav) {
        auto wav = std::make_unique<TWavMixWriter>(file, OutputFormat, DocLength);
        if (!wav->Begin()) return TSaveResult::Failed;
        writer = std::move(wav);
    } else {
        auto encoded = std::make_unique<TEncodedMixWriter>(file);
        const bool begun = encoded->Begin(Target.Type, Target.Setting, OutputFormat);
        if (!begun) {
            if (SaveFailure.isEmpty()) SaveFailure = encoded->Reason();
            return TSaveResult::Failed;
        }
        writer = std::move(encoded);
    }
    const auto failed = [&] {
        // The file's own reason comes with the keeper; the encoder's where the file has none.
        if (file.FailedStep() == TReplacingFile::TStep::None && SaveFailure.isEmpty())
            SaveFailure = writer->Reason();
        return TSaveResult::Failed;
    };

    // The save counts whole frames and asks for each block from the frame the last one ended
    // on, so no frame is lost or repeated at a rate whose frames are off the time grid.
    const uint32_t rate = OutputFormat.nSamplesPerSec();
    const uint32_t align = OutputFormat.nBlockAlign();
    const int64_t blockFrames = align == 0 ? 0 : std::max(OutBufferSize, 0) / align;
    const Extended l = static_cast<Extended>(blockFrames) / rate;
    int64_t frames = 0;
    int32_t shownPercent = 0; // the window starts at 0%
    int64_t missing = 0;
    auto lastEvents = std::chrono::steady_clock::now();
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
        if (got > 0 && !writer->Put(MixBuffer.data(), static_cast<uint64_t>(got))) return failed();
        frames += got;
        if (DocLength > 0) {
            // Painted only when the number changes: a paint per block would cost a quarter of
            // the save.
            const Extended saved = static_cast<Extended>(frames) / rate;
            const auto percent = static_cast<int32_t>(Trunc(saved / DocLength * 100));
            if (percent != shownPercent) progress.SetProgress(percent);
            shownPercent = percent;
        }
        if (got == 0) break;
        // The cancel button's click, now and then: the progress window is modal meanwhile.
        if (const auto now = std::chrono::steady_clock::now(); now - lastEvents >= EventsEvery) {
            QCoreApplication::processEvents();
            lastEvents = now;
            if (cancelled) return TSaveResult::Cancelled;
        }
    }
    if (!writer->Finish()) return failed();
    if (!file.Commit()) return TSaveResult::Failed;
    MarkSaved();
    SetFileName(Target.Name);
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
