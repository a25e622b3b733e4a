/*
 * Opens wave files through TWavStream and checks what is read from them, what is refused and how,
 * and how SourceList finds open sources again. Chunk builders from the fixture header make the
 * bytes, Dir.Write stores them and gives back the path, and Open parses the file. A failed Open
 * ends in one of three ways: a warning collected in Warnings, an exception when the system cannot
 * open the file, or silence when the path is missing or a folder. Tests that open several bad
 * files clear Warnings before each one, so that a single message can be expected.
 */
#include "WavFixture.h"
#include "audio/Errors.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testwav;

namespace {
// Catches Open's warnings for the length of a test.
class WavStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this fixture, so it must not outlive it; TearDown removes it. Only
        // the first argument, the message, is kept.
        SetOpenWarningHandler(
            [this](const std::string& m, const std::string&) { Warnings.push_back(m); });
    }
    void TearDown() override { SetOpenWarningHandler(nullptr); }

    TempDir Dir;
    std::vector<std::string> Warnings;
    TClipUnitScope Unit;
};
} // namespace

TEST_F(WavStreamTest, DataOffsetAfterFormatAndFactChunks) {
    // The plain offset 44 is 12 bytes of RIFF header, 8 + 16 of fmt chunk and 8 of data chunk
    // header. Every extra chunk adds 8 bytes plus its body rounded up to even: the 3-byte bext
    // chunk adds 8 + 3 + 1 = 12.
    struct Case {
        const char* Name;
        std::vector<Chunk> Chunks;
        uint32_t Offset;
    } cases[] = {
        {"fmt16", {FmtChunk(1, 8000, 8), Data(Bytes(100, 128))}, 44},
        {"fmt18", {FmtChunk(1, 8000, 8, 18), Data(Bytes(100, 128))}, 46},
        {"fact", {FmtChunk(1, 8000, 8, 18), Other("fact", 4), Data(Bytes(100, 128))}, 58},
        // Chunks that real recorders put before the sound are skipped, pad bytes honoured.
        {"list", {FmtChunk(1, 8000, 8), Other("LIST", 26), Data(Bytes(100, 128))}, 44 + 34},
        {"odd", {FmtChunk(1, 8000, 8), Other("bext", 3), Data(Bytes(100, 128))}, 44 + 12},
        {"junk-first", {Other("JUNK", 28), FmtChunk(1, 8000, 8), Data(Bytes(100, 128))}, 44 + 36},
        {"fmt40", {FmtChunk(1, 8000, 8, 40), Data(Bytes(100, 128))}, 68},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TWavStream s;
        const std::string path = Dir.Write(std::string(c.Name) + ".wav", Riff(c.Chunks));
        s.Open(path);
        EXPECT_TRUE(Warnings.empty());
        EXPECT_EQ(s.DataOffset, c.Offset);
        EXPECT_EQ(s.DataSize, 100u);
        EXPECT_EQ(s.FileName, path);
        // 100 frames at 8000 Hz last 0.0125 s, or 137.8 grid steps, so the length is 137 / 11025
        // s.
        EXPECT_EQ(s.Length, QuantizeSec(100.0L / 8000));
        EXPECT_EQ(s.Fmt.nSamplesPerSec(), 8000u);
    }
}

TEST_F(WavStreamTest, LengthFromDeclaredSizeOnTheGrid) {
    TWavStream cd;
    // One byte more than a second of sound: DataSize keeps the odd byte, while Length counts whole
    // frames only.
    cd.Open(Dir.Write("cd.wav", Riff({FmtChunk(2, 44100, 16), Data(Bytes(44100 * 4 + 1))})));
    EXPECT_EQ(cd.DataSize, 44100u * 4 + 1);
    EXPECT_EQ(cd.Length, 1.0L);
    EXPECT_EQ(cd.Fmt.nBlockAlign(), 4);

    TWavStream low;
    // 4001 frames at 4000 Hz are 1.00025 s, or 11027.76 grid steps. Cut to 11027 they are one
    // second and two steps.
    low.Open(Dir.Write("low.wav", Riff({FmtChunk(1, 4000, 8), Data(Bytes(4001, 128))})));
    EXPECT_EQ(low.Length, 1.0L + 2.0L / 11025);

    // The highest rate: 363 frames are a little more than one step of the grid.
    TWavStream high;
    high.Open(Dir.Write("high.wav", Riff({FmtChunk(1, MaxSampleRate, 8), Data(Bytes(363, 128))})));
    // A refused file would leave the length at 0, so make sure this one opened before looking at
    // its length.
    ASSERT_TRUE(high.FileStream);
    EXPECT_EQ(high.Length, 1.0L / 11025);
}

TEST_F(WavStreamTest, DeclaredSizeBeyondTheFileIsCutToWholeFrames) {
    TWavStream s;
    // The data chunk declares 1000000 bytes but only 4001 are there. With 4-byte frames that
    // leaves 1000 frames, or 4000 bytes; unlike a correctly declared size, the cut one loses its
    // odd byte.
    s.Open(Dir.Write("short.wav", Riff({FmtChunk(2, 44100, 16), Data(Bytes(4001), 1000000)})));
    EXPECT_EQ(s.DataSize, 4000u);
    EXPECT_EQ(s.Length, QuantizeSec(1000.0L / 44100));
}

TEST_F(WavStreamTest, RefusalsLeaveTheSourceNewAndWarn) {
    // Two messages divide the cases. MsgUnsupportedFmt means a fmt chunk was found but its tag,
    // channels, width, rate or size is not accepted; MsgNotWave means the container itself is
    // wrong, which includes a data chunk placed before the fmt chunk. In the byte rate rows, 2^30
    // Hz times 4-byte frames is 2^32, which would wrap to 0 in the 32-bit field.
    struct Case {
        const char* Name;
        Bytes File;
        const char* Message;
    } cases[] = {
        {"extensible", Riff({FmtChunk(2, 44100, 16, 16, 0xFFFE), Data(Bytes(8))}),
         MsgUnsupportedFmt},
        {"3ch", Riff({FmtChunk(3, 44100, 16), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"20bit", Riff({FmtChunk(2, 44100, 20), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"float16", Riff({FmtChunk(1, 44100, 16, 16, 3), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"float24", Riff({FmtChunk(1, 44100, 24, 16, 3), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"int64", Riff({FmtChunk(1, 44100, 64), Data(Bytes(16))}), MsgUnsupportedFmt},
        {"3999Hz", Riff({FmtChunk(1, 3999, 8), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"4000001Hz", Riff({FmtChunk(1, 4000001, 8), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"0ch", Riff({FmtChunk(0, 44100, 16), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"12bit", Riff({FmtChunk(1, 44100, 12), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"4bit", Riff({FmtChunk(1, 44100, 4), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"fmt14", Riff({FmtChunk(1, 44100, 8, 14), Data(Bytes(12))}), MsgUnsupportedFmt},
        // Byte rates past the 32-bit field: 2^32 exactly, and past it.
        {"2ch16bit-2^30Hz", Riff({FmtChunk(2, 1u << 30, 16), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"1ch16bit-2^31Hz", Riff({FmtChunk(1, 1u << 31, 16), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"2ch8bit-max-Hz", Riff({FmtChunk(2, UINT32_MAX, 8), Data(Bytes(12))}), MsgUnsupportedFmt},
        {"RIFX", Riff({FmtChunk(1, 44100, 8), Data(Bytes(12))}, "RIFX"), MsgNotWave},
        {"riff", Riff({FmtChunk(1, 44100, 8), Data(Bytes(12))}, "riff"), MsgNotWave},
        {"AVI", Riff({FmtChunk(1, 44100, 8), Data(Bytes(12))}, "RIFF", "AVI "), MsgNotWave},
        {"no-data", Riff({FmtChunk(1, 44100, 8), Other("LIST", 20)}), MsgNotWave},
        {"data-first", Riff({Data(Bytes(12)), FmtChunk(1, 44100, 8)}), MsgNotWave},
        {"empty", Bytes{}, MsgNotWave},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, MsgNotWave},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Warnings.clear();
        TWavStream s;
        s.Open(Dir.Write(std::string(c.Name) + ".wav", c.File));
        // Exactly one warning for each refusal; ASSERT also guards the index in the next check.
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0], c.Message);
        EXPECT_FALSE(s.FileStream);
        EXPECT_EQ(s.FileName, "");
        EXPECT_EQ(s.Length, 0);
        // 22050 is the rate of a new format, so none of the refused file's fields may have reached
        // the stream.
        EXPECT_EQ(s.Fmt.nSamplesPerSec(), 22050u) << "format unchanged";
    }
}

TEST_F(WavStreamTest, FileEndingInsideHeadersIsNotAWaveFile) {
    const Bytes whole = Canonical(2, 44100, 16, Bytes(16));
    // The whole header is 44 bytes. The cuts fall after the RIFF tag, one byte before the end of
    // the WAVE tag, right after it, after the fmt chunk header, one byte short of the fmt body,
    // after the data tag and one byte short of the data size.
    for (size_t cut : {4u, 11u, 12u, 20u, 35u, 40u, 43u}) {
        SCOPED_TRACE(cut);
        Warnings.clear();
        TWavStream s;
        s.Open(Dir.Write("cut.wav", Bytes(whole.begin(), whole.begin() + cut)));
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0], MsgNotWave);
        EXPECT_EQ(s.Length, 0);
    }
}

TEST_F(WavStreamTest, AcceptedRatesHaveNoUpperBound) {
    for (uint32_t rate : {4000u, 44100u, 192000u, 384000u}) {
        TWavStream s;
        // Mono 16-bit frames are 2 bytes, so rate * 2 bytes make exactly one second at any of
        // these rates.
        s.Open(Dir.Write("r.wav", Canonical(1, rate, 16, Bytes(rate * 2))));
        EXPECT_EQ(s.Length, 1.0L) << rate;
    }
    EXPECT_TRUE(Warnings.empty());
}

// Rates above the highest one the grid can hold are refused, so the byte rates that remain all
// fit their 32-bit field: the widest frame at the highest rate opens with its own byte rate.
TEST_F(WavStreamTest, TheHighestRateOpensAtTheWidestFrameAndOneAboveIsRefused) {
    TWavStream s;
    // 2 channels of 32 bits give 8-byte frames, so the 16 bytes are two frames.
    s.Open(Dir.Write("fits.wav", Canonical(2, MaxSampleRate, 32, Bytes(16))));
    EXPECT_TRUE(s.FileStream);
    EXPECT_EQ(s.Fmt.nSamplesPerSec(), MaxSampleRate);
    // The product is worked out in 64 bits; in 32 bits an overflow could wrap both sides alike and
    // go unnoticed.
    EXPECT_EQ(uint64_t{s.Fmt.nAvgBytesPerSec()}, uint64_t{MaxSampleRate} * 2 * 4);
    EXPECT_TRUE(Warnings.empty());

    TWavStream above;
    above.Open(Dir.Write("above.wav", Canonical(1, MaxSampleRate + 1, 8, Bytes(16))));
    EXPECT_FALSE(above.FileStream);
    ASSERT_EQ(Warnings.size(), 1u);
    EXPECT_EQ(Warnings[0], MsgUnsupportedFmt);
}

// Neither a missing name nor the folder itself may warn, throw or alter the stream, in contrast to
// an existing file with unusable contents.
TEST_F(WavStreamTest, MissingFileOrFolderChangesNothingSilently) {
    TWavStream s;
    s.Open(Dir.Path("nothing.wav"));
    s.Open(Dir.Path(""));
    EXPECT_TRUE(Warnings.empty());
    EXPECT_FALSE(s.FileStream);
    EXPECT_EQ(s.FileName, "");
}

TEST_F(WavStreamTest, PipeOrDeviceIsRefusedWithoutWaiting) {
    const std::string fifo = Dir.Path("pipe.wav");
    // Nobody opens the pipe for writing, and an ordinary open for reading would wait for a writer.
    // If Open ever blocks, this test hangs instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        Warnings.clear();
        TWavStream s;
        s.Open(path);
        ASSERT_EQ(Warnings.size(), 1u);
        EXPECT_EQ(Warnings[0], MsgNotWave);
        EXPECT_FALSE(s.FileStream);
    }
}

TEST_F(WavStreamTest, UnopenableFileRaisesTheFileOpenError) {
    // The file must be written first, since no descriptor is left for it later.
    const std::string path = Dir.Write("a.wav", Canonical(1, 8000, 8, Bytes(10)));
    // Exhaust the descriptors so that open fails even for root.
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    rlimit low = old;
    // Only the soft limit is lowered. The hard limit stays, so an unprivileged process can raise
    // the soft one again afterwards.
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fds;
    // Takes descriptors until open fails, so that the next open in Open has none to get.
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;)
        fds.push_back(fd);
    TWavStream s;
    // Keeps the exception alive past the catch block, so it can be examined after the limit is
    // restored.
    std::exception_ptr error;
    try {
        s.Open(path);
    } catch (...) {
        error = std::current_exception();
    }
    // Look at the error only with descriptors back: the sanitizers need some of their own.
    for (int fd : fds)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_TRUE(error) << "no error";
    try {
        // Rethrown to check its type: anything other than EFOpenError leaves the test body and is
        // reported as a failure.
        std::rethrow_exception(error);
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + path + " は開けません");
    }
    EXPECT_EQ(s.FileName, "");
    EXPECT_EQ(s.Length, 0);
}

TEST_F(WavStreamTest, FilesWrittenBySoxMatchTheirRawSamples) {
    struct Case {
        const char* Args;
        uint16_t Channels, Bits;
        uint32_t Rate;
    } cases[] = {
        {"-r 44100 -c 2 -b 16", 2, 16, 44100},
        {"-r 22050 -c 1 -b 8", 1, 8, 22050},
        {"-r 11025 -c 2 -b 8", 2, 8, 11025},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args);
        const std::string wav = Dir.Path("sox.wav"), raw = Dir.Path("sox.raw");
        // Needs the sox program on the path. The first command synthesizes a wave file and the
        // second turns it into headerless samples for comparison. 8-bit wave samples are unsigned
        // and 16-bit ones signed, hence the choice of encoding.
        const std::string make = std::string("sox -q -n ") + c.Args + " -e " +
                                 (c.Bits == 8 ? "unsigned" : "signed") + " " + wav +
                                 " synth 0.2 sine 440 sine 660 2>/dev/null && sox -q " + wav +
                                 " -t raw " + raw;
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        TWavStream s;
        s.Open(wav);
        ASSERT_TRUE(Warnings.empty());
        EXPECT_EQ(s.Fmt.nChannels(), c.Channels);
        EXPECT_EQ(s.Fmt.wBitsPerSample(), c.Bits);
        EXPECT_EQ(s.Fmt.nSamplesPerSec(), c.Rate);
        // 0.2 s is exactly 2205 grid steps, so nothing is cut off.
        EXPECT_EQ(s.Length, 0.2L);

        FILE* f = fopen(raw.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The 16 spare bytes let a raw file longer than DataSize show up as a size mismatch
        // instead of being silently cut to fit.
        Bytes expect(s.DataSize + 16);
        expect.resize(fread(expect.data(), 1, expect.size(), f));
        fclose(f);
        ASSERT_EQ(expect.size(), s.DataSize);
        Bytes got(s.DataSize);
        // Reads the whole sound in the stream's own format, so the bytes must come through
        // unchanged; the result is the time read, in seconds.
        EXPECT_EQ(s.ReadSpan(got.data(), s.Fmt, 0, s.Length), 0.2L);
        EXPECT_EQ(got, expect);
    }
}

TEST_F(WavStreamTest, RegistryFindsLastMatchAndPrunesInOrder) {
    // The indexes and counts below rely on the list being empty when the test starts.
    TSourceList& list = *SourceList;
    auto make = [](const std::string& name) {
        auto s = std::make_unique<TWavStream>();
        s->FileName = name;
        return s;
    };
    // The list takes over the unique_ptr and hands back a plain pointer for comparison. Once a
    // slot is freed, its pointer must not be followed any more.
    TWavStream* a = list.Append(make("a.wav"));
    TWavStream* b1 = list.Append(make("b.wav"));
    TWavStream* c = list.Append(make("c.wav"));
    TWavStream* b2 = list.Append(make("b.wav"));
    // Two sources share this name, and the one appended later is found.
    EXPECT_EQ(list.Find("b.wav"), b2);
    EXPECT_EQ(list.Find("B.wav"), nullptr) << "names compare exactly";
    EXPECT_EQ(list.Find("./a.wav"), nullptr);
    // Free empties a slot without moving the others, so indexes stay valid until Prune. Slot 3 is
    // b2 and slot 0 is a.
    list.Free(3);
    list.Free(0);
    EXPECT_EQ(list.Find("b.wav"), b1) << "empty slots are passed over";
    // Prune closes the gaps and keeps the order: empty, b1, c, empty becomes b1, c.
    list.Prune();
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list[0], b1);
    EXPECT_EQ(list[1], c);
    (void)a;
}

TEST_F(WavStreamTest, FindOrOpenSourceReusesTheOpenSource) {
    const std::string path = Dir.Write("a.wav", Canonical(1, 8000, 8, Bytes(80)));
    TWavStream* first = FindOrOpenSource(path);
    EXPECT_EQ(first->Length, QuantizeSec(0.01L));
    // The second call must return the same pointer and leave the count at one, so the file is not
    // opened again under the same name.
    EXPECT_EQ(FindOrOpenSource(path), first);
    EXPECT_EQ(SourceList->Count(), 1u);
}

TEST_F(WavStreamTest, SameFileIsKnownByIdentityNotByName) {
    const std::string path = Dir.Write("a.wav", Canonical(1, 8000, 8, Bytes(80)));
    const std::string link = Dir.Path("hard.wav");
    // A hard link is a second name for the same file, so comparing paths would call them
    // different.
    ASSERT_EQ(::link(path.c_str(), link.c_str()), 0);
    TWavStream s;
    // A stream that has opened nothing matches no file, even one that exists.
    EXPECT_FALSE(s.IsSameFile(path));
    s.Open(path);
    EXPECT_TRUE(s.IsSameFile(path));
    EXPECT_TRUE(s.IsSameFile(link));
    // The other file holds just 4 bytes and is no wave file; the comparison does not depend on its
    // contents being readable as sound.
    EXPECT_FALSE(s.IsSameFile(Dir.Write("b.wav", Bytes(4))));
}
