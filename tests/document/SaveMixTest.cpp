// Saving a document's mix: the file's header as other programs read it, the samples against
// another mixer's, refusals to write over a source, failing writes, the overwrite question,
// and documents with no samples or only silence. Real WAV files, real windows offscreen.
#include "BoxWatcher.h"
#include "FileDialogAnswers.h"
#include "FileSizeLimit.h"
#include "RunCommand.h"
#include "SettingsScope.h"
#include "SourcesScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "audio/WaveHeader.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/MixSaveDialog.h"
#include "document/UEditForm.h"
#include "files/ReplacingFile.h"
#include <QFileDialog>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

namespace {

using testwav::Bytes;

using testwav::DataChunk;
using testwav::ReadFile;
using testwav::RunCommand;

std::string Trimmed(std::string Text) {
    while (!Text.empty() && std::isspace(static_cast<unsigned char>(Text.back())))
        Text.pop_back();
    return Text;
}

// The names in a folder, to see that nothing was left beside the target.
std::set<std::string> Listing(const std::string& Folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::string Folder(const std::string& Path) {
    return std::filesystem::path(Path).parent_path().string();
}

// The 46 bytes a saved file starts with, field by field.
void ExpectHeader(const Bytes& File, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                  uint32_t DataLength) {
    ASSERT_GE(File.size(), 46u);
    const uint16_t align = static_cast<uint16_t>(Bits / 8 * Channels);
    EXPECT_EQ(std::string(File.begin(), File.begin() + 4), "RIFF");
    EXPECT_EQ(GetLE32(&File[4]), DataLength + 38);
    EXPECT_EQ(std::string(File.begin() + 8, File.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(GetLE32(&File[16]), 18u);
    EXPECT_EQ(GetLE16(&File[20]), 1u);
    EXPECT_EQ(GetLE16(&File[22]), Channels);
    EXPECT_EQ(GetLE32(&File[24]), Rate);
    EXPECT_EQ(GetLE32(&File[28]), Rate * align);
    EXPECT_EQ(GetLE16(&File[32]), align);
    EXPECT_EQ(GetLE16(&File[34]), Bits);
    EXPECT_EQ(GetLE16(&File[36]), 0u);
    EXPECT_EQ(std::string(File.begin() + 38, File.begin() + 42), "data");
    EXPECT_EQ(GetLE32(&File[42]), DataLength);
    EXPECT_EQ(File.size(), 46u + DataLength);
}

// What sox's soxi and Python's wave module read from the file's header.
void ExpectPeersRead(const std::string& Path, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                     uint32_t Frames) {
    std::string out;
    const std::array<std::pair<const char*, uint32_t>, 4> soxi = {
        {{"-c", Channels}, {"-r", Rate}, {"-b", Bits}, {"-s", Frames}}};
    for (const auto& [option, expected] : soxi) {
        ASSERT_EQ(RunCommand(std::string("soxi ") + option + " '" + Path + "'", out), 0) << out;
        EXPECT_EQ(Trimmed(out), std::to_string(expected)) << "soxi " << option;
    }
    ASSERT_EQ(RunCommand(
                  "python3 -c 'import sys, wave\n"
                  "w = wave.open(sys.argv[1])\n"
                  "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())' '" +
                      Path + "'",
                  out),
              0)
        << out;
    EXPECT_EQ(Trimmed(out), std::to_string(Channels) + " " + std::to_string(Rate) + " " +
                                std::to_string(Bits / 8) + " " + std::to_string(Frames));
}

QString FailureText(const std::string& Name) {
    return QString::fromStdString(Name) + SaveFailedLine1 + "\r\n" + SaveFailedLine2 + "\r\n" +
           SaveFailedLine3;
}

// Sound for the comparison with sox: sines whose sums pass full scale both ways, with a
// quiet noisy passage between them. 32 bits are float samples, on the grid of 24-bit ones,
// which sox's mix keeps exactly.
Bytes LoudAndQuiet(uint16_t Channels, uint16_t Bits, uint32_t Rate, uint32_t Frames,
                   double Amplitude, uint32_t Seed) {
    Bytes out;
    uint32_t x = Seed;
    for (uint32_t f = 0; f < Frames; ++f) {
        const bool quiet = f >= Rate && f < 2 * Rate;
        for (uint16_t c = 0; c < Channels; ++c) {
            x = x * 1664525u + 1013904223u;
            const double full = Bits == 8 ? 127.0 : Bits == 16 ? 32767.0 : 8388607.0;
            const double wave = std::sin(2 * std::numbers::pi * 441 * f / Rate + c);
            const double noise = static_cast<double>(x >> 16) / 65536.0 - 0.5;
            const auto v = static_cast<int32_t>(
                std::lround(quiet ? noise * full * 0.05 : wave * full * Amplitude));
            if (Bits == 32) {
                const auto sample = static_cast<float>(v / 8388608.0);
                uint32_t u;
                std::memcpy(&u, &sample, 4);
                for (int b = 0; b < 4; ++b)
                    out.push_back(static_cast<uint8_t>(u >> (8 * b)));
            } else if (Bits == 8) {
                out.push_back(static_cast<uint8_t>(v + 128));
            } else {
                for (int b = 0; b < Bits / 8; ++b)
                    out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
            }
        }
    }
    return out;
}

class SaveMix : public testing::Test {
protected:
    void SetUp() override { SourcesAtStart = SourceList->Count(); }
    void TearDown() override { FreeSources(); }

    // Frees the sources opened since the test began; the documents reading them must be gone.
    // Sources are found by name, so a file written again under a name must be opened afresh.
    void FreeSources() const { FreeSourcesFrom(SourcesAtStart); }

    static std::unique_ptr<TEditForm> NewDocument() {
        return std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    }

    // A document opened on a file, as the frame's Open makes it.
    static std::unique_ptr<TEditForm> OpenDocument(const std::string& Path) {
        auto document = NewDocument();
        document->SetSource(FindOrOpenSource(Path));
        return document;
    }

    testwav::TempDir SettingsDir;
    TSettingsScope Settings{SettingsDir};
    testwav::TempDir Dir;
    size_t SourcesAtStart = 0;
};

TEST_F(SaveMix, OneSecondCdMixHasTheHeaderPeersRead) {
    const Bytes samples = testwav::Pattern(2, 16, 44100);
    const std::string source =
        Dir.Write("one second.wav", testwav::Canonical(2, 44100, 16, samples));
    auto document = OpenDocument(source);
    const std::string saved = Dir.Path("mix.wav");

    ASSERT_TRUE(document->SaveToFile(saved));

    const Bytes file = ReadFile(saved);
    EXPECT_EQ(file.size(), 46u + 176400u);
    ExpectHeader(file, 2, 44100, 16, 176400);
    // One track alone at full volume is its source, sample for sample.
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + 46));
    ExpectPeersRead(saved, 2, 44100, 16, 44100);
    // A new file is made as any other: readable by those the user's umask lets read.
    const std::string plain = Dir.Write("plain", {});
    EXPECT_EQ(std::filesystem::status(saved).permissions(),
              std::filesystem::status(plain).permissions());
}

// 24-bit and float mixes: an extensible record (PCM or float sub-format, every bit valid,
// front left and right or front centre), a "fact" chunk for float, a pad byte after data of
// odd size; read by soxi, ffprobe and Python as such. An RF64 header of each is read too.
TEST_F(SaveMix, WideMixesHaveTheExtensibleHeaderPeersRead) {
    const struct {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        bool Float;
        uint32_t Frames;
        const char* Codec;
    } cases[] = {
        {2, 48000, 24, false, 48000, "pcm_s24le"},
        {1, 11025, 24, false, 1001, "pcm_s24le"}, // 3003 bytes: a pad byte follows
        {2, 96000, 32, true, 12800, "pcm_f32le"}, // lengths on the 1/11,025 s grid
        {1, 44100, 32, true, 4412, "pcm_f32le"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Channels << " x " << c.Bits << " at " << c.Rate);
        const Bytes samples = c.Float ? testwav::FloatPattern(c.Channels, c.Frames)
                                      : testwav::Pattern(c.Channels, c.Bits, c.Frames);
        const std::string source = Dir.Write(
            "source.wav", testwav::Canonical(c.Channels, c.Rate, c.Bits, samples, c.Float ? 3 : 1));
        const std::string saved = Dir.Path("mix.wav");
        {
            auto document = OpenDocument(source);
            ASSERT_TRUE(document->SaveToFile(saved));
        }
        FreeSources();
        const Bytes file = ReadFile(saved);
        const uint32_t dataSize = c.Frames * c.Channels * c.Bits / 8;
        const size_t header = 12 + 8 + 40 + (c.Float ? 12 : 0) + 8;
        ASSERT_EQ(file.size(), header + dataSize + (dataSize & 1));
        EXPECT_EQ(GetLE32(&file[4]), file.size() - 8);
        EXPECT_EQ(GetLE32(&file[16]), 40u);
        EXPECT_EQ(GetLE32(&file[header - 4]), dataSize);
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(),
                               file.begin() + static_cast<ptrdiff_t>(header)));

        std::string out;
        const std::pair<const char*, std::string> soxi[] = {
            {"-c", std::to_string(c.Channels)},
            {"-r", std::to_string(c.Rate)},
            {"-s", std::to_string(c.Frames)},
            {"-e", c.Float ? "Floating Point PCM" : "Signed Integer PCM"}};
        for (const auto& [option, expected] : soxi) {
            ASSERT_EQ(RunCommand(std::string("soxi ") + option + " '" + saved + "'", out), 0)
                << out;
            // sox warns of a "fact" chunk beside an extensible record, its own files' too.
            const std::string said = Trimmed(out);
            EXPECT_EQ(said.substr(said.rfind('\n') + 1), expected) << "soxi " << option;
        }
        ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,"
                             "sample_rate,duration_ts -of default=nw=1 '" +
                                 saved + "'",
                             out),
                  0)
            << out;
        EXPECT_EQ(out, "codec_name=" + std::string(c.Codec) + "\nsample_rate=" +
                           std::to_string(c.Rate) + "\nchannels=" + std::to_string(c.Channels) +
                           "\nduration_ts=" + std::to_string(c.Frames) + "\n");
        // Python reads the record field by field: tag, channels, rate, byte rate, block align,
        // bits, extension size, valid bits, channel mask, sub-format, and the frames of "fact".
        ASSERT_EQ(RunCommand("python3 -c 'import struct, sys\n"
                             "d = open(sys.argv[1], \"rb\").read()\n"
                             "f = struct.unpack(\"<HHIIHHHHIH\", d[20:46])\n"
                             "fact = struct.unpack(\"<I\", d[68:72])[0] if d[60:64] == "
                             "b\"fact\" else None\n"
                             "print(*f, d[46:60].hex(), fact)' '" +
                                 saved + "'",
                             out),
                  0)
            << out;
        const unsigned align = c.Channels * c.Bits / 8u;
        EXPECT_EQ(Trimmed(out), "65534 " + std::to_string(c.Channels) + " " +
                                    std::to_string(c.Rate) + " " + std::to_string(c.Rate * align) +
                                    " " + std::to_string(align) + " " + std::to_string(c.Bits) +
                                    " 22 " + std::to_string(c.Bits) + " " +
                                    (c.Channels == 2 ? "3" : "4") + " " + (c.Float ? "3" : "1") +
                                    " 000000001000800000aa00389b71 " +
                                    (c.Float ? std::to_string(c.Frames) : "None"));

        // The same sound behind an RF64 header, as a mix over 4 GiB gets it.
        const TWavFmt format = MakeWavFmt(c.Channels, c.Rate, c.Bits, c.Float);
        Bytes rf64(MaxSaveHeaderSize);
        rf64.resize(WriteSaveHeader(format, rf64.data(), dataSize, true));
        rf64.insert(rf64.end(), samples.begin(), samples.end());
        if (dataSize & 1) rf64.push_back(0);
        const std::string wide = Dir.Write("rf64.wav", rf64);
        EXPECT_EQ(std::string(rf64.begin(), rf64.begin() + 4), "RF64");
        ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,"
                             "sample_rate,duration_ts -of default=nw=1 '" +
                                 wide + "'",
                             out),
                  0)
            << out;
        EXPECT_NE(out.find("duration_ts=" + std::to_string(c.Frames)), std::string::npos) << out;
        const std::string raw = Dir.Path("rf64.raw");
        ASSERT_EQ(RunCommand("ffmpeg -v error -y -i '" + wide + "' -f " +
                                 (c.Float ? "f32le" : "s24le") + " '" + raw + "'",
                             out),
                  0)
            << out;
        EXPECT_TRUE(ReadFile(raw) == samples) << "ffmpeg reads the samples of the RF64 file";
        ASSERT_EQ(RunCommand("soxi -s '" + wide + "'", out), 0) << out;
        const std::string frames = Trimmed(out);
        EXPECT_EQ(frames.substr(frames.rfind('\n') + 1), std::to_string(c.Frames));
        TWavStream ours;
        ours.Open(wide);
        EXPECT_EQ(ours.DataSize, dataSize);
    }
}

// Two tracks mixed against sox's mix of the same two files (gain 1 each, no dither), loud
// passages that clip in both directions included. Float tracks sum without clipping, so
// their sums stay below full scale, where sox's mix is exact too.
TEST_F(SaveMix, TwoTracksGiveTheSamplesOfSoxMix) {
    struct Case {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;             // 32: float
        uint32_t FramesA, FramesB; // on the 1/11025 s grid, not whole blocks
        double AmplitudeA, AmplitudeB;
    };
    for (const Case& c :
         {Case{2, 44100, 16, 3 * 44100, 110248, 0.9, 0.6},
          Case{1, 22050, 8, 66150, 44102, 0.9, 0.6}, Case{2, 48000, 24, 3 * 48000, 96640, 0.9, 0.6},
          Case{1, 96000, 32, 2 * 96000, 96000, 0.45, 0.45}}) {
        SCOPED_TRACE(testing::Message() << c.Bits << "-bit, " << c.Channels << " channel(s)");
        const uint16_t tag = c.Bits == 32 ? 3 : 1;
        const std::string a = Dir.Write(
            "a.wav",
            testwav::Canonical(c.Channels, c.Rate, c.Bits,
                               LoudAndQuiet(c.Channels, c.Bits, c.Rate, c.FramesA, c.AmplitudeA, 1),
                               tag));
        const std::string b = Dir.Write(
            "b.wav",
            testwav::Canonical(c.Channels, c.Rate, c.Bits,
                               LoudAndQuiet(c.Channels, c.Bits, c.Rate, c.FramesB, c.AmplitudeB, 2),
                               tag));
        const std::string ours = Dir.Path("ours.wav");
        const std::string theirs = Dir.Path("sox.wav");
        {
            auto document = OpenDocument(a);
            document->LaySourceOn(1, FindOrOpenSource(b));
            document->UpdateLength();
            ASSERT_TRUE(document->SaveToFile(ours));
        }
        std::string out;
        ASSERT_EQ(RunCommand("sox -D -m -v 1 '" + a + "' -v 1 '" + b + "' '" + theirs + "'", out),
                  0)
            << out;
        if (c.Bits != 32) {
            EXPECT_NE(out.find("clipped"), std::string::npos)
                << "the loud passages should clip: " << out;
        }

        const Bytes mine = DataChunk(ours);
        const Bytes expected = DataChunk(theirs);
        ASSERT_EQ(mine.size(), size_t{c.FramesA} * c.Channels * c.Bits / 8);
        ASSERT_EQ(mine.size(), expected.size());
        const auto differ = std::mismatch(mine.begin(), mine.end(), expected.begin());
        EXPECT_TRUE(differ.first == mine.end())
            << "first differing byte at " << (differ.first - mine.begin());
        // Full scale reached both ways: the sums were clipped, not wrapped.
        if (c.Bits == 24) {
            std::vector<int32_t> pcm;
            for (size_t i = 0; i + 2 < mine.size(); i += 3)
                pcm.push_back(static_cast<int32_t>(static_cast<uint32_t>(
                                  mine[i] << 8 | mine[i + 1] << 16 | mine[i + 2] << 24)) /
                              256);
            EXPECT_EQ(*std::max_element(pcm.begin(), pcm.end()), 8388607);
            EXPECT_EQ(*std::min_element(pcm.begin(), pcm.end()), -8388608);
        } else if (c.Bits == 16) {
            std::vector<int16_t> pcm;
            for (size_t i = 0; i + 1 < mine.size(); i += 2)
                pcm.push_back(static_cast<int16_t>(GetLE16(&mine[i])));
            EXPECT_EQ(*std::max_element(pcm.begin(), pcm.end()), 32767);
            EXPECT_EQ(*std::min_element(pcm.begin(), pcm.end()), -32768);
        } else if (c.Bits == 8) {
            EXPECT_EQ(*std::max_element(mine.begin(), mine.end()), 255);
            EXPECT_EQ(*std::min_element(mine.begin(), mine.end()), 0);
        }
        FreeSources();
    }
}

// Linux lets anyone write a file others read: a source is refused however it is named.
TEST_F(SaveMix, SavingOntoASourceIsRefusedAndLeavesItWhole) {
    enum class Spelling { OwnPath, SymbolicLink, HardLink };
    for (const Spelling spelling :
         {Spelling::OwnPath, Spelling::SymbolicLink, Spelling::HardLink}) {
        SCOPED_TRACE(static_cast<int>(spelling));
        testwav::TempDir folder;
        const std::string source = folder.Write(
            "source.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 22050)));
        std::string target = source;
        if (spelling == Spelling::SymbolicLink) {
            target = folder.Path("link.wav");
            std::filesystem::create_symlink(source, target);
        } else if (spelling == Spelling::HardLink) {
            target = folder.Path("other name.wav");
            std::filesystem::create_hard_link(source, target);
        }
        const Bytes bytesBefore = ReadFile(source);
        const std::set<std::string> listingBefore = Listing(folder.Path(""));

        auto document = OpenDocument(source);
        document->Modified = true; // as after an edit
        TBoxWatcher boxes;
        TFileDialogAnswers dialogs; // cancels
        size_t boxesWhenDialogClosed = 0;
        QObject::connect(document->SaveDialog1, &QDialog::rejected,
                         [&] { boxesWhenDialogClosed = boxes.Shown.size(); });

        EXPECT_FALSE(document->SaveToFile(target));

        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, FailureText(target));
        EXPECT_EQ(boxes.Shown[0].Icon, QMessageBox::Critical);
        EXPECT_EQ(boxes.Shown[0].Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(dialogs.Shown, 1);
        EXPECT_EQ(boxesWhenDialogClosed, 1u) << "the message comes before the save dialog";
        EXPECT_EQ(ReadFile(source), bytesBefore);
        EXPECT_EQ(Listing(folder.Path("")), listingBefore);
        EXPECT_EQ(document->FileName, source);
        EXPECT_EQ(document->windowTitle(), QStringLiteral("source.wav"));
        EXPECT_TRUE(document->Modified);
        document.reset();
        FreeSources();
    }
}

// A source cut short by another program after it was opened: the save stops instead of writing
// silence for the lost sound, the earlier file stays whole and the box says why.
TEST_F(SaveMix, ASourceCutShortSinceItOpenedFailsTheSaveAndSaysWhy) {
    const std::string source =
        Dir.Write("take.wav", testwav::Canonical(1, 22050, 16, testwav::Pattern(1, 16, 3 * 22050)));
    const Bytes earlier = testwav::Canonical(1, 8000, 8, Bytes(800, 128));
    const std::string target = Dir.Write("earlier.wav", earlier);
    auto document = OpenDocument(source);
    std::filesystem::resize_file(source, 44 + 22050 * 2); // one second of three left
    const std::set<std::string> listingBefore = Listing(Folder(target));
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs; // cancels
    testing::internal::CaptureStderr();
    EXPECT_FALSE(document->SaveToFile(target));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(target), earlier);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, FailureText(target));
    EXPECT_EQ(boxes.Shown[0].Detail, SourceLostSound);
    EXPECT_NE(errors.find(SourceLostSound.toLocal8Bit().toStdString()), std::string::npos);
    EXPECT_EQ(Listing(Folder(target)), listingBefore); // no temporary file left
}

TEST_F(SaveMix, AFailingWriteLeavesTheEarlierFileWhole) {
    const std::string source = Dir.Write(
        "two seconds.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 2 * 44100)));
    const Bytes earlier = testwav::Canonical(1, 22050, 8, testwav::Pattern(1, 8, 1000));
    const std::string target = Dir.Write("earlier.wav", earlier);
    const std::set<std::string> listingBefore = Listing(Folder(target));
    auto document = OpenDocument(source);
    document->Modified = true;
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs; // cancels

    testing::internal::CaptureStderr();
    {
        // The mix is 352,846 bytes; writing stops at 64 kB.
        TFileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.Active);
        EXPECT_FALSE(document->SaveToFile(target));
    }
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ReadFile(target), earlier);
    EXPECT_EQ(Listing(Folder(target)), listingBefore);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, FailureText(target));
    // The box keeps its text; the reason is its detail, and standard error keeps it too.
    const QString& reason = boxes.Shown[0].Detail;
    EXPECT_TRUE(reason.startsWith(FileWriteStep + ": ")) << reason.toStdString();
    EXPECT_NE(errors.find("sorvane: " + target + ": " + reason.toStdString()), std::string::npos)
        << errors;
    EXPECT_EQ(dialogs.Shown, 1);
    EXPECT_EQ(document->FileName, source);
    EXPECT_EQ(document->windowTitle(), QStringLiteral("two seconds.wav"));
    EXPECT_TRUE(document->Modified);
}

// A target the system will not create: the same box, with the reason as its detail.
TEST_F(SaveMix, AFileThatCannotBeMadeIsReportedWithTheSystemsReason) {
    const std::string source =
        Dir.Write("one second.wav", testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 11025)));
    const std::string target = Dir.Path("no such folder/mix.wav");
    auto document = OpenDocument(source);
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs; // cancels
    EXPECT_FALSE(document->SaveToFile(target));
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, FailureText(target));
    EXPECT_TRUE(boxes.Shown[0].Detail.startsWith(FileCreateStep + ": "))
        << boxes.Shown[0].Detail.toStdString();
    EXPECT_GT(boxes.Shown[0].Detail.size(), FileCreateStep.size() + 2);
}

TEST_F(SaveMix, OverwritingAnotherFileIsAskedFirst) {
    const Bytes samples = testwav::Pattern(2, 16, 44100);
    const std::string source = Dir.Write("take.wav", testwav::Canonical(2, 44100, 16, samples));
    const Bytes earlier = testwav::Canonical(1, 22050, 8, testwav::Pattern(1, 8, 500));
    const std::string target = Dir.Write("earlier.wav", earlier);
    const std::set<std::string> listingBefore = Listing(Dir.Path(""));
    auto document = OpenDocument(source);
    document->Modified = true;
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs;

    // Save as onto the target, the overwrite question answered with Answer. The dialog's name
    // field may have the focus by the time the answer comes, and selectFile leaves a focused
    // field as it is: the name is put there before the dialog opens.
    const auto saveAsOntoTarget = [&](QMessageBox::StandardButton Answer) {
        document->SaveDialog1->selectFile(QString::fromStdString(target));
        dialogs.Answers = {QString::fromStdString(target)};
        boxes.Answers = {Answer};
        const int dialogsBefore = dialogs.Shown;
        const size_t boxesBefore = boxes.Shown.size();
        document->SaveAs();
        EXPECT_EQ(dialogs.Shown, dialogsBefore + 1);
        ASSERT_EQ(boxes.Shown.size(), boxesBefore + 1);
        EXPECT_EQ(boxes.Shown.back().Text, QStringLiteral("上書きしますか？"));
        EXPECT_EQ(boxes.Shown.back().Buttons, QMessageBox::Yes | QMessageBox::No);
    };

    // No: nothing is written and the document keeps its name.
    saveAsOntoTarget(QMessageBox::No);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(ReadFile(target), earlier);
    EXPECT_EQ(Listing(Dir.Path("")), listingBefore);
    EXPECT_EQ(document->FileName, source);
    EXPECT_EQ(document->windowTitle(), QStringLiteral("take.wav"));
    EXPECT_TRUE(document->Modified);

    // Yes: the mix replaces the file and the document takes its name.
    saveAsOntoTarget(QMessageBox::Yes);
    ASSERT_FALSE(HasFatalFailure());
    const Bytes file = ReadFile(target);
    ExpectHeader(file, 2, 44100, 16, 176400);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), file.begin() + 46));
    EXPECT_EQ(Listing(Dir.Path("")), listingBefore);
    EXPECT_EQ(document->FileName, target);
    EXPECT_EQ(document->windowTitle(), QStringLiteral("earlier.wav"));
    EXPECT_FALSE(document->Modified);

    // Saved: closing asks nothing.
    EXPECT_TRUE(document->close());
    EXPECT_EQ(boxes.Shown.size(), 2u);
}

TEST_F(SaveMix, AnEmptyDocumentSavesTheHeaderAlone) {
    auto document = NewDocument();
    ASSERT_EQ(document->DocLength, 0);
    const std::string saved = Dir.Path("empty.wav");

    ASSERT_TRUE(document->SaveToFile(saved));

    const Bytes file = ReadFile(saved);
    ExpectHeader(file, 1, 22050, 8, 0);
    ExpectPeersRead(saved, 1, 22050, 8, 0);
    EXPECT_EQ(document->windowTitle(), QStringLiteral("empty.wav"));
}

TEST_F(SaveMix, SilenceClipsSaveSilenceOfTheLongestTrack) {
    const auto silence = [](Extended Seconds) {
        auto clip = std::make_unique<TOnsetu>();
        clip->SetLength(Seconds);
        return clip;
    };
    for (const uint16_t bits : {uint16_t{16}, uint16_t{8}}) {
        SCOPED_TRACE(bits);
        auto document = NewDocument();
        document->OutputFormat.Assign(MakeWavFmt(2, 44100, bits));
        document->ChangeView(TEditForm::TViewChange::Stale(), [&] {
            document->Tracks[0]->InsertClip(silence(1.5L), 0, true);
            document->Tracks[0]->InsertClip(silence(1.25L), 1, true);
            document->Tracks[3]->InsertClip(silence(2.0L), 0, true);
        });
        document->UpdateLength();
        const std::string saved = Dir.Path("silence.wav");

        ASSERT_TRUE(document->SaveToFile(saved));

        const uint32_t frames = 121275; // 2.75 s
        const uint32_t length = frames * 2 * bits / 8;
        const Bytes file = ReadFile(saved);
        ExpectHeader(file, 2, 44100, bits, length);
        const uint8_t quiet = bits == 8 ? 128 : 0;
        EXPECT_TRUE(
            std::all_of(file.begin() + 46, file.end(), [&](uint8_t b) { return b == quiet; }));
    }
}

// What kind of thing a path names, without following a symbolic link.
mode_t KindOf(const std::string& Path) {
    struct stat st {};
    return ::lstat(Path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST_F(SaveMix, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItWas) {
    const std::string source =
        Dir.Write("take.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 4410)));
    auto document = OpenDocument(source);
    document->Modified = true;
    const std::string fifo = Dir.Path("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A copy of the null device's node: made only where this process may (as root).
    const std::string node = Dir.Path("null.wav");
    const bool haveNode = ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const std::string linkToFifo = Dir.Path("link to pipe.wav");
    std::filesystem::create_symlink(fifo, linkToFifo);
    const std::string dangling = Dir.Path("dangling.wav");
    std::filesystem::create_symlink(Dir.Path("nowhere.wav"), dangling);
    const std::string folder = Dir.Path("folder.wav");
    std::filesystem::create_directory(folder);

    struct Case {
        std::string Target;
        mode_t Kind;
    };
    std::vector<Case> cases = {
        {fifo, S_IFIFO}, {linkToFifo, S_IFLNK}, {dangling, S_IFLNK}, {folder, S_IFDIR}};
    if (haveNode) cases.push_back({node, S_IFCHR});
    const std::set<std::string> listingBefore = Listing(Dir.Path(""));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Target);
        TBoxWatcher boxes;
        TFileDialogAnswers dialogs; // cancels

        EXPECT_FALSE(document->SaveToFile(c.Target));

        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, FailureText(c.Target));
        EXPECT_EQ(boxes.Shown[0].Detail, FileCreateStep + ": " + NotARegularFile);
        EXPECT_EQ(dialogs.Shown, 1);
        EXPECT_EQ(KindOf(c.Target), c.Kind);
        EXPECT_EQ(KindOf(fifo), S_IFIFO);
        EXPECT_EQ(Listing(Dir.Path("")), listingBefore);
        EXPECT_EQ(document->FileName, source);
        EXPECT_TRUE(document->Modified);
    }
}

TEST_F(SaveMix, ASymbolicLinkToARegularFileIsWrittenThrough) {
    const Bytes samples = testwav::Pattern(1, 16, 4410);
    const std::string source = Dir.Write("take.wav", testwav::Canonical(1, 22050, 16, samples));
    const std::string file = Dir.Write("earlier.wav", testwav::Canonical(1, 8000, 8, Bytes(80)));
    const std::string link = Dir.Path("link.wav");
    std::filesystem::create_symlink("earlier.wav", link);
    auto document = OpenDocument(source);

    ASSERT_TRUE(document->SaveToFile(link));

    EXPECT_EQ(KindOf(link), S_IFLNK);
    const Bytes saved = ReadFile(file);
    ExpectHeader(saved, 1, 22050, 16, static_cast<uint32_t>(samples.size()));
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), saved.begin() + 46));
    EXPECT_EQ(Listing(Dir.Path("")),
              (std::set<std::string>{"take.wav", "earlier.wav", "link.wav"}));
}

// A save killed between finishing its temporary file and renaming it leaves the file behind;
// the next save into that folder removes it, but never a temporary file that a save still
// under way holds, nor any name that is not of the program's own pattern.
TEST_F(SaveMix, StaleTemporaryFilesOfOursGoAtTheNextSaveIntoTheirFolder) {
    const std::string source =
        Dir.Write("take.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 4410)));
    auto document = OpenDocument(source);
    TReplacingFile underWay(Dir.Path("other.wav"));
    ASSERT_TRUE(underWay.Open());
    const std::string held = std::filesystem::path(underWay.TemporaryPath()).filename();
    ASSERT_TRUE(TReplacingFile::IsTemporaryName(held)) << held;
    const std::string stale = ".sorvane-save-Ab3dE6gH9jK1.tmp";
    Dir.Write(stale, testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 4410)));
    const std::vector<std::string> others = {
        ".sorvane-save-Ab3dE6gH9jK.tmp",  // one letter short
        ".sorvane-save-Ab3dE6gH9jK1.wav", // another ending
        ".sorvane-save-Ab3dE6gH9-K1.tmp", // not a letter or digit
        "mix.wav.sorvane-save-Ab3dE6gH9jK1.tmp",
        "mix.wav.Ab3dE6", // another program's temporary name
    };
    for (const std::string& name : others)
        Dir.Write(name, Bytes(10));

    ASSERT_TRUE(document->SaveToFile(Dir.Path("mix.wav")));

    std::set<std::string> expected = {"take.wav", "mix.wav", held};
    expected.insert(others.begin(), others.end());
    EXPECT_EQ(Listing(Dir.Path("")), expected);
    EXPECT_TRUE(underWay.Write(reinterpret_cast<const uint8_t*>("RIFF"), 4));
    EXPECT_TRUE(underWay.Commit());
    EXPECT_EQ(ReadFile(Dir.Path("other.wav")), (Bytes{'R', 'I', 'F', 'F'}));
}

// A document of silence a little longer than 32-bit sizes count: saved as RF64.
std::unique_ptr<TEditForm> SilenceJustOver4GiB() {
    // 44,100 Hz 16-bit stereo: a grid step of 1/11025 s is 16 bytes.
    const Extended justOver = 268435454.0L / 11025; // 4,294,967,264 bytes
    auto document = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    document->OutputFormat.Assign(MakeWavFmt(2, 44100, 16));
    document->OutBufferSize = MixBufferSize; // few blocks: the mix is silence
    auto clip = std::make_unique<TOnsetu>();
    clip->SetLength(justOver);
    document->ChangeView(TEditForm::TViewChange::Stale(),
                         [&] { document->Tracks[1]->InsertClip(std::move(clip), 0, true); });
    document->UpdateLength();
    return document;
}
constexpr uint64_t JustOver4GiB = 4294967264u;

// The RF64 save takes the path of every save: a write that fails keeps the system's reason
// as the box's detail and leaves the earlier file whole.
TEST_F(SaveMix, AnRf64SaveThatCannotBeWrittenKeepsTheReasonAndTheEarlierFile) {
    const Bytes earlier = testwav::Canonical(1, 22050, 8, testwav::Pattern(1, 8, 1000));
    const std::string target = Dir.Write("long.wav", earlier);
    auto document = SilenceJustOver4GiB();
    TBoxWatcher boxes;
    TFileDialogAnswers dialogs; // cancels
    testing::internal::CaptureStderr();
    {
        TFileSizeLimit limit(1024 * 1024);
        ASSERT_TRUE(limit.Active);
        EXPECT_FALSE(document->SaveToFile(target));
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(target), earlier);
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, FailureText(target));
    EXPECT_TRUE(boxes.Shown[0].Detail.startsWith(FileWriteStep + ": "))
        << boxes.Shown[0].Detail.toStdString();
    EXPECT_EQ(dialogs.Shown, 1);
}

// Mixes of over 4 GiB are written whole: slow, as the disk takes every byte.
TEST(SaveMixLarge, AMixBeyond32BitSizesIsSavedAsRf64ThatPeersRead) {
    testwav::TempDir settingsDir;
    TSettingsScope settings{settingsDir};
    testwav::TempDir dir;
    auto document = SilenceJustOver4GiB();
    const std::string target = dir.Path("long.wav");
    ASSERT_TRUE(document->SaveToFile(target));
    EXPECT_FALSE(document->Modified);

    Bytes head(82);
    {
        std::ifstream in(target, std::ios::binary);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    }
    const auto le64 = [&](size_t At) {
        return uint64_t{GetLE32(&head[At])} | uint64_t{GetLE32(&head[At + 4])} << 32;
    };
    // RF64, all ones in the 32-bit sizes, the sizes in "ds64"; the 18-byte record of 16 bits.
    EXPECT_EQ(std::string(head.begin(), head.begin() + 4), "RF64");
    EXPECT_EQ(GetLE32(&head[4]), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(head.begin() + 8, head.begin() + 16), "WAVEds64");
    EXPECT_EQ(GetLE32(&head[16]), 28u);
    const uint64_t headerSize = 12 + 36 + 26 + 8;
    EXPECT_EQ(le64(20), headerSize - 8 + JustOver4GiB);
    EXPECT_EQ(le64(28), JustOver4GiB);
    EXPECT_EQ(le64(36), JustOver4GiB / 4);
    EXPECT_EQ(std::string(head.begin() + 48, head.begin() + 52), "fmt ");
    EXPECT_EQ(GetLE32(&head[52]), 18u);
    EXPECT_EQ(std::string(head.begin() + 74, head.begin() + 78), "data");
    EXPECT_EQ(GetLE32(&head[78]), 0xFFFFFFFFu);
    EXPECT_EQ(std::filesystem::file_size(target), headerSize + JustOver4GiB);

    std::string out;
    ASSERT_EQ(RunCommand("soxi -s '" + target + "'", out), 0) << out;
    EXPECT_EQ(Trimmed(out), std::to_string(JustOver4GiB / 4));
    ASSERT_EQ(RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate,"
                         "duration_ts -of default=nw=1 '" +
                             target + "'",
                         out),
              0)
        << out;
    EXPECT_NE(out.find("codec_name=pcm_s16le"), std::string::npos) << out;
    EXPECT_NE(out.find("channels=2"), std::string::npos) << out;
    EXPECT_NE(out.find("duration_ts=" + std::to_string(JustOver4GiB / 4)), std::string::npos)
        << out;
}

} // namespace
