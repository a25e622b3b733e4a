#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <algorithm>
#include <array>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <unistd.h>

using namespace testwav;

namespace {
// A frame's samples as plain integers (8-bit unsigned, 16-bit signed).
struct TFrame {
    std::array<int32_t, 2> V{};
    size_t Count = 0;
    void Add(int32_t x) { V[Count++] = x; }
    int32_t operator[](size_t c) const { return V[c]; }
    bool operator==(const TFrame&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const TFrame& f) {
        return f.Count == 2 ? o << f[0] << ", " << f[1] : o << f[0];
    }
};

TFrame Frame(const Bytes& b, const TWavFmt& f, size_t i) {
    TFrame out;
    for (int c = 0; c < f.nChannels(); ++c) {
        const size_t at = i * f.nBlockAlign() + c * (f.wBitsPerSample() / 8);
        out.Add(f.wBitsPerSample() == 8 ? b[at] : int16_t(GetLE16(&b[at])));
    }
    return out;
}

// What one source frame becomes in the target format.
TFrame Expected(const TFrame& s, int srcBits, int dstCh, int dstBits) {
    TFrame out;
    if (s.Count == 1) {
        const int32_t v = srcBits == dstBits ? s[0]
                          : dstBits == 16    ? (s[0] - 128) * 256
                                             : s[0] / 256 + 128;
        for (int c = 0; c < dstCh; ++c)
            out.Add(v);
    } else if (dstCh == 2) {
        for (size_t c = 0; c < 2; ++c)
            out.Add(srcBits == dstBits ? s[c]
                    : dstBits == 16    ? (s[c] - 128) * 256
                                       : s[c] / 256 + 128);
    } else if (srcBits == 8) {
        out.Add(dstBits == 8 ? (s[0] + s[1]) / 2 : (s[0] + s[1]) * 128 - 32768);
    } else {
        out.Add(dstBits == 8 ? (s[0] + s[1]) / 512 + 128 : (s[0] + s[1]) / 2);
    }
    return out;
}

class ReadSpanTest : public ::testing::Test {
protected:
    TWavStream& Source(uint16_t ch, uint32_t rate, uint16_t bits, const Bytes& samples) {
        Sources.push_back(std::make_unique<TWavStream>());
        Sources.back()->Open(Dir.Write("s" + std::to_string(Sources.size()) + ".wav",
                                       Canonical(ch, rate, bits, samples)));
        return *Sources.back();
    }
    TempDir Dir;
    std::vector<std::unique_ptr<TWavStream>> Sources;
};
} // namespace

TEST_F(ReadSpanTest, AllSixteenConversionsAndRateMappings) {
    const uint32_t rates[][2] = {{44100, 22050}, {11025, 44100}, {4000, 11025},
                                 {44100, 4000},  {22050, 22050}, {96000, 44100}};
    for (uint16_t sc : {1, 2})
        for (uint16_t sb : {8, 16})
            for (uint16_t dc : {1, 2})
                for (uint16_t db : {8, 16})
                    for (const auto& r : rates) {
                        SCOPED_TRACE(testing::Message()
                                     << sc << "ch " << sb << "bit " << r[0] << "Hz -> " << dc
                                     << "ch " << db << "bit " << r[1] << "Hz");
                        const TWavFmt from = Format(sc, r[0], sb), to = Format(dc, r[1], db);
                        const Bytes samples = Pattern(sc, sb, r[0] / 5, sc * sb + r[0]);
                        TWavStream& s = Source(sc, r[0], sb, samples);
                        Bytes out(r[1] / 5 * to.nBlockAlign() + 16, 0xEE);
                        ASSERT_EQ(s.ReadSpan(out.data(), to, 0, 0.2L), 0.2L);
                        const size_t frames = r[1] / 5;
                        EXPECT_EQ(out[frames * to.nBlockAlign()], 0xEE) << "wrote too far";
                        for (size_t i = 0; i < frames; ++i) {
                            const size_t j = i * r[0] / r[1];
                            ASSERT_EQ(Frame(out, to, i),
                                      Expected(Frame(samples, from, j), sb, dc, db))
                                << "frame " << i;
                        }
                    }
}

TEST_F(ReadSpanTest, SampleValueEdges) {
    TWavStream& s16 = Source(1, 8000, 16, Pcm16({-1, -255, -256, 255, 32767, -32768}));
    Bytes out(6);
    s16.ReadSpan(out.data(), Format(1, 8000, 8), 0, 1);
    EXPECT_EQ(out, (Bytes{128, 128, 127, 128, 255, 0}));

    TWavStream& s8 = Source(1, 8000, 8, Bytes{0, 128, 255});
    Bytes wide(6);
    s8.ReadSpan(wide.data(), Format(1, 8000, 16), 0, 1);
    EXPECT_EQ(wide, Pcm16({-32768, 0, 32512}));

    TWavStream& st = Source(2, 8000, 8, Bytes{0, 255});
    Bytes mono8(1), mono16(2);
    st.ReadSpan(mono8.data(), Format(1, 8000, 8), 0, 1);
    st.ReadSpan(mono16.data(), Format(1, 8000, 16), 0, 1);
    EXPECT_EQ(mono8[0], 127);
    EXPECT_EQ(mono16, Pcm16({-128}));
}

TEST_F(ReadSpanTest, StartIsQuantizedDown) {
    Bytes samples;
    for (int i = 0; i < 44100; ++i) {
        samples.push_back(uint8_t(i));
        samples.push_back(uint8_t(i >> 8));
    }
    TWavStream& s = Source(1, 44100, 16, samples);
    Bytes out(8);
    EXPECT_EQ(s.ReadSpan(out.data(), s.Fmt, 0.5L, 1.0L / 44100), 0); // below one grid step
    EXPECT_EQ(s.ReadSpan(out.data(), s.Fmt, 0.5L, 1.0L / 11025), 1.0L / 11025);
    EXPECT_EQ(GetLE16(out.data()), 22050 - 2);
}

TEST_F(ReadSpanTest, BuffersComeWithUseAndALongReadGrowsThemOnce) {
    const TWavFmt cd = Format(2, 44100, 16);
    TWavStream& s = Source(2, 44100, 16, Pattern(2, 16, 44100 * 12));
    EXPECT_EQ(s.ReadBufferSize, 0u) << "a source never read holds no buffer";
    EXPECT_TRUE(s.ReadBuffer.empty());
    Bytes out(44100 * 4 * 12);
    EXPECT_EQ(s.ReadSpan(out.data(), cd, 5, 0.01L), 110.0L / 11025);
    EXPECT_EQ(s.ReadBufferSize, 110u * 4 * 4) << "a lone read takes just its bytes";
    EXPECT_EQ(s.ReadSpan(out.data(), cd, 0, 12), 12.0L);
    EXPECT_EQ(s.ReadBufferSize, 44100u * 4 * 12);
    EXPECT_EQ(s.ReadBuffer.size(), 44100u * 4 * 12);
    EXPECT_EQ(s.ReadSpan(out.data(), cd, 1, 1), 1.0L);
    EXPECT_EQ(s.ReadBufferSize, 44100u * 4 * 12) << "never shrinks";
}

TEST_F(ReadSpanTest, EndsAndMissingFile) {
    TWavStream& s = Source(1, 11025, 8, Bytes(11025, 200));
    Bytes out(11025 * 2, 7);
    EXPECT_EQ(s.ReadSpan(out.data(), s.Fmt, 1, 1), 0) << "exactly at the end";
    EXPECT_EQ(s.ReadSpan(out.data(), s.Fmt, 2, 1), 0) << "past the end";
    EXPECT_EQ(out, Bytes(11025 * 2, 7)) << "untouched";
    EXPECT_EQ(s.ReadSpan(out.data(), s.Fmt, 0.5L, 1), 5513.0L / 11025) << "cut at the end";
    EXPECT_EQ(out[5512], 200);
    EXPECT_EQ(out[5513], 7);

    TWavStream none;
    EXPECT_EQ(none.ReadSpan(out.data(), none.Fmt, 0, 1), 0);
}

TEST_F(ReadSpanTest, FileShorterThanDeclaredReadsWholeFramesOnly) {
    TWavStream s;
    // The declared size is trusted up to the file's end at open; the file then shrinks.
    const std::string path = Dir.Write("s.wav", Canonical(2, 11025, 16, Pattern(2, 16, 11025)));
    s.Open(path);
    ASSERT_EQ(truncate(path.c_str(), 44 + 4 * 100 + 3), 0);
    Bytes out(11025 * 4);
    EXPECT_EQ(s.ReadSpan(out.data(), s.Fmt, 0, 1), 100.0L / 11025);
}

namespace {
using TSpans = std::vector<std::pair<Extended, Extended>>; // start, length

// Orders of reading a source in blocks of Block seconds.
TSpans Sequential(const TWavStream& S, Extended Block) {
    TSpans spans;
    for (Extended t = 0; t <= S.Length; t += Block)
        spans.push_back({t, Block});
    return spans;
}
TSpans Backwards(const TWavStream& S, Extended Block) {
    TSpans spans = Sequential(S, Block);
    std::reverse(spans.begin(), spans.end());
    return spans;
}
TSpans Random(const TWavStream& S, Extended Block) {
    std::mt19937 rng(5);
    const auto steps = static_cast<uint32_t>(S.Length * GridRate);
    auto gridTime = [&](uint32_t most) { return (rng() % (most + 1)) / GridRate; };
    TSpans spans;
    for (int i = 0; i < 40; ++i)
        spans.push_back({gridTime(steps + 50), i % 4 == 0 ? gridTime(steps) : Block});
    spans.push_back({0.5L, 1.0L / 11025});
    spans.push_back({0.5L, 0});
    return spans;
}
// A span ending where the read-ahead of the span before it ends, then one running a grid step
// past it, which reads ahead from its own start; and so on.
TSpans CrossingTheWindow(const TWavStream& S, Extended Block) {
    const Extended ahead = S.ByteToSec(ReadAheadSize);
    TSpans spans{{0, Block}};
    for (Extended from = 0; from + ahead < S.Length; from = spans.back().first) {
        const Extended last = QuantizeSec(from + ahead - Block);
        spans.push_back({last, Block});
        spans.push_back({last + 1 / GridRate, Block});
    }
    return spans;
}
// Two readers walking the source at once, one from its start and one from its middle, their
// reads taking turns: each keeps a window of its own, and every third read is a third
// reader's, far from both.
TSpans TwoReaders(const TWavStream& S, Extended Block) {
    TSpans spans;
    const Extended half = QuantizeSec(S.Length / 2);
    for (int i = 0; Block * i < half; ++i) {
        spans.push_back({Block * i, Block});
        spans.push_back({half + Block * i, Block});
        if (i % 3 == 2) spans.push_back({QuantizeSec(S.Length - Block * i), Block});
    }
    return spans;
}
TSpans AtTheEnd(const TWavStream& S, Extended Block) {
    const Extended end = S.Length;
    return {{0, Block},       {end - Block, Block}, {end - Block / 2, Block},
            {end - Block, 1}, {end, Block},         {end + Block, Block}};
}

// One read of a span alone, worked out from the samples: the source's own bytes of the span
// (as many as there are), each target frame i from source frame (i * from rate) div to rate.
Extended LoneRead(const Bytes& Samples, const TWavFmt& From, Extended Length, const TWavFmt& To,
                  Extended Start, Extended Len, Bytes& Out) {
    Start = QuantizeSec(Start);
    Len = QuantizeSec(Len);
    const uint32_t s0 = SecToByte(From, Start);
    if (s0 > SecToByte(From, Length)) return 0;
    const uint32_t n = SecToByte(From, Start + Len <= Length ? Len : Length - Start);
    const size_t got = s0 < Samples.size() ? std::min<size_t>(n, Samples.size() - s0) : 0;
    const Extended secs = ByteToSec(uint32_t(got), From);
    const auto frames = static_cast<uint64_t>(secs * To.nSamplesPerSec() + 0.5L);
    for (uint64_t i = 0; i < frames; ++i) {
        const size_t j = s0 / From.nBlockAlign() + i * From.nSamplesPerSec() / To.nSamplesPerSec();
        const auto v = Expected(Frame(Samples, From, j), From.wBitsPerSample(), To.nChannels(),
                                To.wBitsPerSample());
        uint8_t* at = &Out[i * To.nBlockAlign()];
        for (size_t c = 0; c < v.Count; ++c)
            if (To.wBitsPerSample() == 8)
                at[c] = uint8_t(v[c]);
            else
                PutLE16(at + 2 * c, uint16_t(v[c]));
    }
    return secs;
}
} // namespace

// However a source is read, each span gives exactly what it gives read alone.
TEST_F(ReadSpanTest, ReadAheadGivesTheBytesOfALoneRead) {
    const TWavFmt sources[] = {Format(2, 44100, 16), Format(1, 96000, 8)};
    const TWavFmt targets[] = {Format(2, 44100, 16), Format(1, 22050, 8), Format(2, 11025, 16),
                               Format(1, 48000, 16)};
    const std::pair<const char*, TSpans (*)(const TWavStream&, Extended)> patterns[] = {
        {"sequential", Sequential},  {"backwards", Backwards},
        {"random", Random},          {"crossing the window", CrossingTheWindow},
        {"two readers", TwoReaders}, {"at the end", AtTheEnd}};
    for (const TWavFmt& from : sources) {
        const Bytes samples =
            Pattern(from.nChannels(), from.wBitsPerSample(), from.nSamplesPerSec() * 4);
        const std::string path = Dir.Write(
            "ahead" + std::to_string(from.nSamplesPerSec()) + ".wav",
            Canonical(from.nChannels(), from.nSamplesPerSec(), from.wBitsPerSample(), samples));
        for (const TWavFmt& to : targets)
            for (const auto& [name, make] : patterns) {
                SCOPED_TRACE(testing::Message()
                             << from.nSamplesPerSec() << " Hz -> " << to.nChannels() << "ch "
                             << to.wBitsPerSample() << "bit " << to.nSamplesPerSec() << " Hz, "
                             << name);
                TWavStream s;
                s.Open(path);
                ASSERT_EQ(s.Length, 4.0L);
                for (const auto& [start, len] : make(s, ByteToSec(2048, to))) {
                    const size_t size = SecToByte(to, std::min(len, s.Length)) + 64;
                    Bytes got(size, 0xEE), want(size, 0xEE);
                    ASSERT_EQ(s.ReadSpan(got.data(), to, start, len),
                              LoneRead(samples, from, s.Length, to, start, len, want))
                        << start << " s, " << len << " s";
                    ASSERT_EQ(got, want) << start << " s, " << len << " s";
                }
            }
    }
}

// A file cut short after it was opened: whole frames of what is left, then nothing; a short
// read must not leave the bytes it did not get cached, so they are read once the file has them.
TEST_F(ReadSpanTest, ReadAheadOfAFileCutShortAfterOpen) {
    const TWavFmt cd = Format(2, 44100, 16);
    const Bytes samples = Pattern(2, 16, 44100 * 3, 3);
    const Bytes file = Canonical(2, 44100, 16, samples);
    const std::string path = Dir.Write("cut.wav", file);
    TWavStream s;
    s.Open(path);
    const uint32_t left = 300003; // bytes of sound still in the file, the last frame partial
    ASSERT_EQ(truncate(path.c_str(), 44 + left), 0);

    const Extended block = ByteToSec(2048, cd);
    auto expectRead = [&](Extended start, uint32_t held) {
        const uint32_t s0 = SecToByte(cd, QuantizeSec(start));
        const uint32_t n = std::min<uint32_t>(2048, held > s0 ? (held - s0) / 4 * 4 : 0);
        Bytes out(2048 + 8, 0xEE), want(2048 + 8, 0xEE);
        std::copy_n(samples.begin() + std::min<size_t>(s0, samples.size()), n, want.begin());
        EXPECT_EQ(s.ReadSpan(out.data(), cd, start, block), ByteToSec(n, cd)) << start << " s";
        EXPECT_EQ(out, want) << start << " s";
    };
    for (Extended t = 0; t < s.Length; t += block)
        expectRead(t, left);

    const Extended straddling = 18686 / GridRate; // starts 1,027 bytes before the cut
    expectRead(straddling, left);
    WriteFile(path, file); // the file is whole again, in place
    expectRead(straddling, uint32_t(samples.size()));
}

namespace {
// The read calls this process has made so far, from the kernel's own count; 0 where the
// kernel does not keep one.
uint64_t ReadCalls() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "syscr:") return value;
    return 0;
}
} // namespace

// A view draws a source's lane, reading it from start to end, while its overview reads the
// same source elsewhere, eight times less often: each keeps a window of its own, so the file
// is read about once per window's worth of sound, as by each alone.
TEST_F(ReadSpanTest, AFastAndASlowReaderEachKeepTheirWindow) {
    const Bytes samples = Pattern(2, 16, 44100 * 20);
    TWavStream& s = Source(2, 44100, 16, samples);
    const TWavFmt view = Format(1, 11025, 8);
    Bytes out(200);
    const uint64_t before = ReadCalls();
    if (before == 0) GTEST_SKIP() << "the kernel counts no read calls here";
    for (int i = 0; i < 1000; ++i) { // 0 s to 10 s
        ASSERT_GT(s.ReadSpan(out.data(), view, i / 100.0L, 0.01L), 0);
        if (i % 8 == 0) {
            ASSERT_GT(s.ReadSpan(out.data(), view, 10 + i / 800.0L, 0.01L), 0);
        }
    }
    const uint64_t reads = ReadCalls() - before;
    // Each reader's first read jumps and takes its own bytes; then ten seconds take 7 windows
    // of read-ahead, the slow reader's 1.25 s one more; the count itself takes a read.
    const uint64_t windows = (uint64_t(44100) * 4 * 10 + ReadAheadSize - 1) / ReadAheadSize + 1;
    EXPECT_LE(reads, 2 + windows + 1);
}

// The bytes this process has read so far, from the kernel's own count.
uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// The overview of a long document reads 0.01 s a column, a second or more apart: each read
// takes its own bytes, not a window of read-ahead it will never use.
TEST_F(ReadSpanTest, ReadsThatJumpTakeJustTheirBytes) {
    TWavStream s;
    const std::string path = Dir.Path("long.wav");
    WriteSparse(path, 2, 44100, 16, 44100 * 4 * 200);
    s.Open(path);
    const TWavFmt view = Format(1, 11025, 8);
    Bytes out(200);
    const uint64_t before = BytesRead();
    if (before == 0) GTEST_SKIP() << "the kernel counts no bytes read here";
    for (int i = 0; i < 100; ++i)
        ASSERT_GT(s.ReadSpan(out.data(), view, i * 1.9L, 0.01L), 0);
    const uint64_t bytes = BytesRead() - before;
    EXPECT_LE(bytes, 100u * 1764 + 4096) << "the count itself reads a little";
}
