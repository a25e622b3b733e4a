// Saving the mix in other formats than WAV: a FLAC save decodes, in flac, to the WAV save's
// samples; lossy saves decode, in ffmpeg, to the mix at the setting chosen; the save dialog
// chooses the type and its setting; a type that cannot hold the mix's rate is refused with
// why; a source is never written and a failing write leaves the earlier file whole, as for
// WAV; and the progress window's cancel button ends a save with the earlier file whole. Real
// files written by sox, real windows offscreen.
#include "BoxWatcher.h"
#include "DocumentMix.h"
#include "FileDialogAnswers.h"
#include "FileSizeLimit.h"
#include "ModalDriver.h"
#include "RunCommand.h"
#include "SettingsScope.h"
#include "SourcesScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/AudioTexts.h"
#include "audio/SampleConvert.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/MixSaveDialog.h"
#include "document/UEditForm.h"
#include "document/UKeika.h"
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using testwav::Bytes;
using testwav::DataChunk;
using testwav::ReadFile;

std::set<std::string> Listing(const std::string& Folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::vector<float> Floats(const Bytes& B) {
    std::vector<float> out(B.size() / 4);
    std::memcpy(out.data(), B.data(), out.size() * 4);
    return out;
}

QString FailureText(const std::string& Name, const QString& Lines) {
    return QString::fromStdString(Name) + SaveFailedLine1 + "\r\n" + Lines;
}

class MixFormats : public testing::Test {
protected:
    void TearDown() override { FreeSourcesFrom(SourcesAtStart); }

    void Run(const std::string& Command) { Said(Command); }
    // What Command printed, "{dir}" in it standing for the test's folder.
    std::string Said(std::string Command) {
        for (size_t at; (at = Command.find("{dir}")) != std::string::npos;)
            Command.replace(at, 5, "'" + Dir.Path("") + "'");
        std::string said;
        EXPECT_EQ(testwav::RunCommand(Command, said), 0) << Command << "\n" << said;
        return said;
    }

    // A document of two tracks of loud tones and noise in the format sox writes with Format
    // (its options, e.g. "-r 44100 -c 2 -b 16"), whose sums clip here and there.
    std::unique_ptr<TEditForm> TwoTrackDocument(const std::string& Format) {
        Run("sox -n " + Format + " {dir}/a.wav synth 2.5 sine 300-900 sine 500 vol 0.7");
        Run("sox -n " + Format + " {dir}/b.wav synth 1.7 pinknoise sine 1200 vol 0.6");
        auto document = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
        document->SetSource(FindOrOpenSource(Dir.Path("a.wav")));
        document->LaySourceOn(1, FindOrOpenSource(Dir.Path("b.wav")));
        document->UpdateLength();
        document->Modified = true;
        return document;
    }

    testwav::TempDir SettingsDir;
    TSettingsScope Settings{SettingsDir};
    testwav::TempDir Dir;
    size_t SourcesAtStart = SourceList->Count();
};

// FLAC keeps every bit of an integer mix: flac gives back the WAV save's samples. A float mix
// is kept as 24 bits, each sample converted as the program converts float to 24 bits: sox's
// conversion of the float WAV save is never more than a step away.
TEST_F(MixFormats, AFlacSaveDecodesToTheWavSavesSamples) {
    const struct {
        const char* Name;
        std::string Format;
        bool Float;
    } cases[] = {
        {"16-bit stereo", "-r 44100 -c 2 -b 16", false},
        {"8-bit mono", "-r 11025 -c 1 -b 8", false},
        {"24-bit stereo at 48,000 Hz", "-r 48000 -c 2 -b 24", false},
        {"float stereo", "-r 44100 -c 2 -e floating-point -b 32", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto document = TwoTrackDocument(c.Format);
        ASSERT_TRUE(document->SaveToFile(Dir.Path("mix.wav")));
        document->Modified = true;
        ASSERT_TRUE(document->SaveToFile(Dir.Path("mix.flac")));
        EXPECT_FALSE(document->Modified);
        EXPECT_EQ(document->FileName, Dir.Path("mix.flac"));
        EXPECT_EQ(document->windowTitle(), QStringLiteral("mix.flac"));
        EXPECT_EQ(Said("file -b --mime-type {dir}/mix.flac"), "audio/flac\n");
        Run("flac -s -f -d -o {dir}/decoded.wav {dir}/mix.flac");
        const Bytes wav = DataChunk(Dir.Path("mix.wav"));
        const Bytes decoded = DataChunk(Dir.Path("decoded.wav"));
        if (!c.Float) {
            EXPECT_TRUE(decoded == wav) << decoded.size() << " bytes against " << wav.size();
        } else {
            const TWavFmt single = MakeWavFmt(2, 44100, 32, true);
            const TWavFmt deep = MakeWavFmt(2, 44100, 24);
            const uint64_t frames = wav.size() / 8;
            Bytes converted(frames * 6);
            ConvertSamples(single, deep, wav.data(), converted.data(), frames);
            EXPECT_TRUE(decoded == converted);
            Run("sox -D {dir}/mix.wav -b 24 {dir}/sox24.wav");
            const Bytes sox = DataChunk(Dir.Path("sox24.wav"));
            ASSERT_EQ(sox.size(), decoded.size());
            int32_t worst = 0;
            for (size_t i = 0; i + 2 < sox.size(); i += 3) {
                const auto at = [](const Bytes& B, size_t I) {
                    return static_cast<int32_t>((uint32_t{B[I]} << 8) | (uint32_t{B[I + 1]} << 16) |
                                                (uint32_t{B[I + 2]} << 24)) >>
                           8;
                };
                worst = std::max(worst, std::abs(at(sox, i) - at(decoded, i)));
            }
            EXPECT_LE(worst, 1);
        }
        document.reset();
        FreeSourcesFrom(SourcesAtStart);
    }
}

// A lossy save holds the mix: ffmpeg decodes it to the WAV save's frames, at its rate, within
// what the encoder loses; the bit rate chosen for MP3 is the file's. A saved file opens again
// as a source of the same length.
TEST_F(MixFormats, LossySavesHoldTheMixAtTheSettingChosen) {
    const struct {
        const char* Name;
        std::string Format;
        TEditForm::TMixTarget Target;
    } cases[] = {
        {"Ogg Vorbis", "-r 44100 -c 2 -b 16", {"", TMixFileType::Vorbis, 6}},
        {"Opus", "-r 48000 -c 2 -b 16", {"", TMixFileType::Opus, 160}},
        {"MP3", "-r 44100 -c 2 -b 16", {"", TMixFileType::Mp3, 160}},
        {"MP3 of an 8-bit mono mix", "-r 22050 -c 1 -b 8", {"", TMixFileType::Mp3, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto document = TwoTrackDocument(c.Format);
        ASSERT_TRUE(document->SaveToFile(Dir.Path("mix.wav")));
        TEditForm::TMixTarget target = c.Target;
        target.Name = Dir.Path("mix.lossy");
        ASSERT_TRUE(document->SaveToFile(target));
        const TWavFmt& f = document->OutputFormat;
        const Bytes wav = DataChunk(Dir.Path("mix.wav"));
        const uint64_t frames = wav.size() / f.nBlockAlign();
        Run("rm -f {dir}/out.raw && ffmpeg -loglevel error -i {dir}/mix.lossy -f f32le "
            "{dir}/out.raw");
        const std::vector<float> got = Floats(ReadFile(Dir.Path("out.raw")));
        EXPECT_EQ(got.size(), frames * f.nChannels());
        EXPECT_EQ(Said("ffprobe -v error -show_entries stream=sample_rate -of csv=p=0 "
                       "{dir}/mix.lossy"),
                  std::to_string(f.nSamplesPerSec()) + "\n");
        std::vector<float> mix(frames * f.nChannels());
        ConvertSamples(f, MakeWavFmt(f.nChannels(), f.nSamplesPerSec(), 32, true), wav.data(),
                       reinterpret_cast<uint8_t*>(mix.data()), frames);
        double signal = 0, error = 0;
        for (size_t i = 0; i < std::min(got.size(), mix.size()); ++i) {
            signal += double(mix[i]) * mix[i];
            error += (double(got[i]) - mix[i]) * (double(got[i]) - mix[i]);
        }
        EXPECT_GT(10 * std::log10(signal / error), 10) << "dB of the mix over the error";
        if (c.Target.Type == TMixFileType::Mp3) {
            EXPECT_EQ(Said("ffprobe -v error -show_entries stream=bit_rate -of csv=p=0 "
                           "{dir}/mix.lossy"),
                      std::to_string(c.Target.Setting * 1000) + "\n");
        }
        TWavStream again;
        again.Open(Dir.Path("mix.lossy"));
        EXPECT_EQ(again.DataSize / again.Fmt.nBlockAlign(), frames);
        document.reset();
        FreeSourcesFrom(SourcesAtStart);
    }
}

// The type a name asks for by its extension, whatever its letter case; WAV otherwise, with the
// setting the save dialog holds for the type.
TEST_F(MixFormats, ANamesExtensionChoosesItsType) {
    const auto document = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    const struct {
        const char* Name;
        TMixFileType Type;
        int Setting;
    } cases[] = {{"a.wav", TMixFileType::Wav, 0},      {"a.FLAC", TMixFileType::Flac, 5},
                 {"a.ogg", TMixFileType::Vorbis, 5},   {"a.Opus", TMixFileType::Opus, 128},
                 {"a.mp3", TMixFileType::Mp3, 192},    {"a.take", TMixFileType::Wav, 0},
                 {"noextension", TMixFileType::Wav, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TEditForm::TMixTarget target = document->MixTargetOf(c.Name);
        EXPECT_EQ(target.Type, c.Type);
        EXPECT_EQ(target.Setting, c.Setting);
    }
}

// The user chooses the type in the save dialog's list and its setting in the row below it;
// the name box takes the type's extension; the file saved is of that type and setting, and
// the dialog keeps the choice for the next save.
TEST_F(MixFormats, TheSaveDialogChoosesTheTypeAndItsSetting) {
    auto document = TwoTrackDocument("-r 44100 -c 2 -b 16");
    TMixSaveDialog& dialog = *document->SaveDialog1;
    EXPECT_EQ(dialog.nameFilters(), QStringList({"WaveFile(*wav) (*.WAV *.wav)",
                                                 "FLAC (*.flac *.FLAC)", "Ogg Vorbis (*.ogg *.OGG)",
                                                 "Opus (*.opus *.OPUS)", "MP3 (*.mp3 *.MP3)"}));
    EXPECT_EQ(dialog.ChosenType(), TMixFileType::Wav);

    struct TSeen {
        QString Caption;
        QStringList Items;
        QString Current;
        QString Name;
        bool RowShown = false;
    };
    std::vector<TSeen> seen;
    // As a user: "first.wav" in the name box, the type list's arrow keys to the type at
    // Index, the setting to Setting's item, then Name typed.
    const auto save = [&](int Index, const QString& Setting, const QString& Name) {
        TModalDriver<QFileDialog> user([&](QFileDialog& Dialog) {
            auto* types = Dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* nameBox = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(types != nullptr && nameBox != nullptr);
            nameBox->setText(QStringLiteral("first.wav"));
            while (types->currentIndex() < Index)
                QTest::keyClick(types, Qt::Key_Down);
            while (types->currentIndex() > Index)
                QTest::keyClick(types, Qt::Key_Up);
            TSeen now;
            now.Caption = dialog.SettingLabel->text();
            for (int i = 0; i < dialog.SettingBox->count(); ++i)
                now.Items << dialog.SettingBox->itemText(i);
            now.Current = dialog.SettingBox->currentText();
            now.Name = nameBox->text();
            now.RowShown = !dialog.SettingBox->isHidden();
            seen.push_back(now);
            if (!Setting.isEmpty()) {
                const int at = dialog.SettingBox->findText(Setting);
                ASSERT_GE(at, 0);
                dialog.SettingBox->setCurrentIndex(at);
                emit dialog.SettingBox->activated(at);
            }
            Dialog.setDirectory(QString::fromStdString(Dir.Path("")));
            nameBox->setText(Name);
            static_cast<QDialog&>(Dialog).accept();
        });
        document->Modified = true;
        document->SaveAs();
        EXPECT_EQ(user.Ran, 1);
    };

    save(4, QStringLiteral("128 kbps"), QStringLiteral("mix"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Caption, QStringLiteral("ビットレート:"));
    EXPECT_EQ(seen[0].Items, QStringList({"64 kbps", "96 kbps", "128 kbps", "160 kbps",
                                          "192 kbps (標準)", "256 kbps", "320 kbps"}));
    EXPECT_EQ(seen[0].Current, QStringLiteral("192 kbps (標準)"));
    EXPECT_EQ(seen[0].Name, QStringLiteral("first.mp3"));
    EXPECT_TRUE(seen[0].RowShown);
    EXPECT_EQ(document->FileName, Dir.Path("mix.mp3"));
    EXPECT_EQ(Said("ffprobe -v error -show_entries stream=codec_name,bit_rate -of csv=p=0 "
                   "{dir}/mix.mp3"),
              "mp3,128000\n");
    EXPECT_EQ(dialog.Setting(TMixFileType::Mp3), 128);

    save(1, {}, QStringLiteral("mix"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Caption, QStringLiteral("圧縮レベル:"));
    EXPECT_EQ(seen[1].Items.size(), 9);
    EXPECT_EQ(seen[1].Current, QStringLiteral("5 (標準)"));
    EXPECT_EQ(seen[1].Name, QStringLiteral("first.flac"));
    EXPECT_EQ(Said("file -b --mime-type {dir}/mix.flac"), "audio/flac\n");

    // Back to WAV: no setting, and a name typed with another type's extension keeps it.
    save(0, {}, QStringLiteral("other.ogg"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[2].RowShown);
    EXPECT_EQ(seen[2].Name, QStringLiteral("first.wav"));
    EXPECT_EQ(Said("file -b --mime-type {dir}/other.ogg"), "audio/ogg\n");
}

// Opus takes 8, 12, 16, 24 and 48 kHz only, MP3 the standard rates up to 48 kHz: a mix at
// another rate is refused before any file is made, saying why, and the dialog comes again.
TEST_F(MixFormats, ATypeThatCannotHoldTheMixsRateIsRefusedWithWhy) {
    auto document = TwoTrackDocument("-r 44100 -c 2 -b 16");
    const std::set<std::string> before = Listing(Dir.Path(""));
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs; // cancels
    EXPECT_FALSE(document->SaveToFile(Dir.Path("mix.opus")));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(
        boxes.Shown[0].Text,
        FailureText(Dir.Path("mix.opus"), QString::fromUtf8(MsgOpusRate) + "\r\n" + SaveOtherType));
    EXPECT_EQ(boxes.Shown[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(dialogs.Shown, 1);
    EXPECT_EQ(Listing(Dir.Path("")), before);
    EXPECT_TRUE(document->Modified);
}

// As for WAV: a source is never written, under whatever name; a write that fails leaves the
// earlier file whole and says why.
TEST_F(MixFormats, AFlacSaveNeverWritesASourceAndAFailedOneLeavesTheEarlierFile) {
    Run("sox -n -r 44100 -c 2 -b 16 {dir}/take.flac synth 2 sine 440 vol 0.5");
    const Bytes take = ReadFile(Dir.Path("take.flac"));
    auto document = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    document->SetSource(FindOrOpenSource(Dir.Path("take.flac")));
    document->Modified = true;
    {
        TBoxWatcher boxes;
        TFileDialogAnswers dialogs; // cancels
        EXPECT_FALSE(document->SaveToFile(Dir.Path("take.flac")));
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text,
                  FailureText(Dir.Path("take.flac"), SaveFailedLine2 + "\r\n" + SaveFailedLine3));
        EXPECT_EQ(ReadFile(Dir.Path("take.flac")), take);
    }
    const Bytes earlier = testwav::Canonical(1, 8000, 8, Bytes(800, 128));
    const std::string target = Dir.Write("earlier.flac", earlier);
    const std::set<std::string> before = Listing(Dir.Path(""));
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs; // cancels
    testing::internal::CaptureStderr();
    {
        TFileSizeLimit limit(16 * 1024);
        ASSERT_TRUE(limit.Active);
        EXPECT_FALSE(document->SaveToFile(target));
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(target), earlier);
    EXPECT_EQ(Listing(Dir.Path("")), before);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Detail.startsWith(FileWriteStep + ": "))
        << boxes.Shown[0].Detail.toStdString();
    EXPECT_TRUE(document->Modified);
}

// The progress window's cancel button ends the save at once: the earlier file stays as it was,
// nothing is left beside it, no message follows and the document is as before.
TEST_F(MixFormats, CancellingASaveLeavesTheEarlierFileWhole) {
    // Ten minutes of sound, which no save finishes before the cancel is seen.
    testwav::WriteSparse(Dir.Path("long.wav"), 2, 44100, 16, 600 * 44100 * 4);
    for (const char* name : {"earlier.wav", "earlier.flac"}) {
        SCOPED_TRACE(name);
        auto document = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
        document->SetSource(FindOrOpenSource(Dir.Path("long.wav")));
        document->Modified = true;
        const Bytes earlier = testwav::Canonical(1, 8000, 8, Bytes(800, 128));
        const std::string target = Dir.Write(name, earlier);
        const std::set<std::string> before = Listing(Dir.Path(""));
        bool modal = false;
        TModalDriver<TKeikaForm> user([&](TKeikaForm& Progress) {
            modal = Progress.windowModality() == Qt::ApplicationModal;
            ASSERT_NE(Progress.CancelButton, nullptr);
            EXPECT_EQ(Progress.CancelButton->text(), QStringLiteral("キャンセル"));
            Progress.CancelButton->click();
        });
        TBoxWatcher boxes;
        TFileDialogAnswers dialogs;
        EXPECT_FALSE(document->SaveToFile(target));
        EXPECT_EQ(user.Ran, 1);
        EXPECT_TRUE(modal);
        EXPECT_TRUE(boxes.Shown.empty());
        EXPECT_EQ(dialogs.Shown, 0);
        EXPECT_EQ(ReadFile(target), earlier);
        EXPECT_EQ(Listing(Dir.Path("")), before);
        EXPECT_TRUE(document->Modified);
        EXPECT_EQ(document->FileName, Dir.Path("long.wav"));
        EXPECT_FALSE(document->SaveRunning);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

} // namespace
