// Saving a document's mix: the file's header as other programs read it, the samples against
// another mixer's, refusals to write over a source, failing writes, the overwrite question,
// and documents with no samples or only silence. Real WAV files, real windows offscreen.
#include "BoxWatcher.h"
#include "FileDialogAnswers.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "audio/WaveStreem.h"
#include "document/DocumentTexts.h"
#include "document/ReplacingFile.h"
#include "document/UEditForm.h"
#include <QFileDialog>
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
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

// Runs a shell command; its exit status and what it wrote to standard output and error.
int RunCommand(const std::string& Command, std::string& Output) {
    Output.clear();
    FILE* pipe = popen((Command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::array<char, 4096> chunk{};
    size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
        Output.append(chunk.data(), got);
    return pclose(pipe);
}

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
// quiet noisy passage between them.
Bytes LoudAndQuiet(uint16_t Channels, uint16_t Bits, uint32_t Rate, uint32_t Frames,
                   double Amplitude, uint32_t Seed) {
    Bytes out;
    uint32_t x = Seed;
    for (uint32_t f = 0; f < Frames; ++f) {
        const bool quiet = f >= Rate && f < 2 * Rate;
        for (uint16_t c = 0; c < Channels; ++c) {
            x = x * 1664525u + 1013904223u;
            const double full = Bits == 16 ? 32767.0 : 127.0;
            const double wave = std::sin(2 * std::numbers::pi * 441 * f / Rate + c);
            const double noise = static_cast<double>(x >> 16) / 65536.0 - 0.5;
            const auto v = static_cast<int32_t>(
                std::lround(quiet ? noise * full * 0.05 : wave * full * Amplitude));
            if (Bits == 16) {
                out.push_back(static_cast<uint8_t>(v & 0xFF));
                out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
            } else {
                out.push_back(static_cast<uint8_t>(v + 128));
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
    void FreeSources() const {
        for (size_t i = SourcesAtStart; i < SourceList->Count(); ++i)
            SourceList->Free(i);
        SourceList->Prune();
    }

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

// Two tracks mixed against sox's mix of the same two files (gain 1 each, no dither), loud
// passages that clip in both directions included.
TEST_F(SaveMix, TwoTracksGiveTheSamplesOfSoxMix) {
    struct Case {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        uint32_t FramesA, FramesB; // on the 1/11025 s grid, not whole blocks
    };
    for (const Case& c : {Case{2, 44100, 16, 3 * 44100, 110248}, Case{1, 22050, 8, 66150, 44102}}) {
        SCOPED_TRACE(testing::Message() << c.Bits << "-bit, " << c.Channels << " channel(s)");
        const std::string a = Dir.Write(
            "a.wav",
            testwav::Canonical(c.Channels, c.Rate, c.Bits,
                               LoudAndQuiet(c.Channels, c.Bits, c.Rate, c.FramesA, 0.9, 1)));
        const std::string b = Dir.Write(
            "b.wav",
            testwav::Canonical(c.Channels, c.Rate, c.Bits,
                               LoudAndQuiet(c.Channels, c.Bits, c.Rate, c.FramesB, 0.6, 2)));
        const std::string ours = Dir.Path("ours.wav");
        const std::string theirs = Dir.Path("sox.wav");
        {
            auto document = OpenDocument(a);
            document->Tracks[1]->LaySource(FindOrOpenSource(b));
            document->UpdateLength();
            ASSERT_TRUE(document->SaveToFile(ours));
        }
        std::string out;
        ASSERT_EQ(RunCommand("sox -D -m -v 1 '" + a + "' -v 1 '" + b + "' '" + theirs + "'", out),
                  0)
            << out;
        EXPECT_NE(out.find("clipped"), std::string::npos)
            << "the loud passages should clip: " << out;

        const Bytes mine = DataChunk(ours);
        const Bytes expected = DataChunk(theirs);
        ASSERT_EQ(mine.size(), size_t{c.FramesA} * c.Channels * c.Bits / 8);
        ASSERT_EQ(mine.size(), expected.size());
        const auto differ = std::mismatch(mine.begin(), mine.end(), expected.begin());
        EXPECT_TRUE(differ.first == mine.end())
            << "first differing byte at " << (differ.first - mine.begin());
        // Full scale reached both ways: the sums were clipped, not wrapped.
        if (c.Bits == 16) {
            std::vector<int16_t> pcm;
            for (size_t i = 0; i + 1 < mine.size(); i += 2)
                pcm.push_back(static_cast<int16_t>(GetLE16(&mine[i])));
            EXPECT_EQ(*std::max_element(pcm.begin(), pcm.end()), 32767);
            EXPECT_EQ(*std::min_element(pcm.begin(), pcm.end()), -32768);
        } else {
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

// Holds the size a file of this process may grow to, and ignores the signal that passing
// it raises, so that writes beyond it fail as on a full disk (root ignores permissions).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = Saved;
        limited.rlim_cur = Bytes;
        Active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active = false;

private:
    rlimit Saved{};
    void (*SavedHandler)(int) = nullptr;
};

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
        document->Tracks[0]->InsertClip(silence(1.5L), 0, true);
        document->Tracks[0]->InsertClip(silence(1.25L), 1, true);
        document->Tracks[3]->InsertClip(silence(2.0L), 0, true);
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

TEST_F(SaveMix, AMixLargerThanTheHeaderCanHoldIsRefusedBeforeAnythingIsWritten) {
    // 44,100 Hz 16-bit stereo: a grid step of 1/11025 s is 16 bytes.
    const Extended justOver = 268435454.0L / 11025; // 4,294,967,264 bytes
    for (const Extended length : {justOver, Extended{7 * 3600}}) {
        SCOPED_TRACE(static_cast<double>(length));
        auto document = NewDocument();
        document->OutputFormat.Assign(MakeWavFmt(2, 44100, 16));
        auto clip = std::make_unique<TOnsetu>();
        clip->SetLength(length);
        document->Tracks[1]->InsertClip(std::move(clip), 0, true);
        document->UpdateLength();
        const std::string target = Dir.Path("long.wav");
        TBoxWatcher boxes;
        TFileDialogAnswers dialogs;

        EXPECT_FALSE(document->SaveToFile(target));

        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text,
                  QString::fromStdString(target) + SaveFailedLine1 + "\r\n" + MixTooLargeLine);
        EXPECT_EQ(boxes.Shown[0].Icon, QMessageBox::Critical);
        EXPECT_EQ(dialogs.Shown, 0) << "no other name would make the mix smaller";
        EXPECT_TRUE(Listing(Dir.Path("")).empty());
    }
}

} // namespace
