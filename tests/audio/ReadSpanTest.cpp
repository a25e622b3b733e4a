#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <gtest/gtest.h>

using namespace testwav;

namespace {
// A frame's samples as plain integers (8-bit unsigned, 16-bit signed).
std::vector<int32_t> Frame(const Bytes& b, const TWavFmt& f, size_t i) {
    std::vector<int32_t> out;
    for (int c = 0; c < f.nChannels(); ++c) {
        const size_t at = i * f.nBlockAlign() + c * (f.wBitsPerSample() / 8);
        out.push_back(f.wBitsPerSample() == 8 ? b[at] : int16_t(GetLE16(&b[at])));
    }
    return out;
}

// What one source frame becomes in the target format.
std::vector<int32_t> Expected(const std::vector<int32_t>& s, int srcBits, int dstCh, int dstBits) {
    int32_t v;
    std::vector<int32_t> out;
    if (s.size() == 1) {
        if (srcBits == dstBits)
            v = s[0];
        else if (dstBits == 16)
            v = (s[0] - 128) * 256;
        else
            v = s[0] / 256 + 128;
        out.assign(dstCh, v);
        return out;
    }
    if (dstCh == 2) {
        for (int32_t x : s)
            out.push_back(srcBits == dstBits ? x : dstBits == 16 ? (x - 128) * 256 : x / 256 + 128);
        return out;
    }
    if (srcBits == 8)
        v = dstBits == 8 ? (s[0] + s[1]) / 2 : (s[0] + s[1]) * 128 - 32768;
    else
        v = dstBits == 8 ? (s[0] + s[1]) / 512 + 128 : (s[0] + s[1]) / 2;
    return {v};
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

TEST_F(ReadSpanTest, LongReadGrowsTheBufferOnce) {
    const TWavFmt cd = Format(2, 44100, 16);
    TWavStream& s = Source(2, 44100, 16, Pattern(2, 16, 44100 * 12));
    EXPECT_EQ(s.ReadBufferSize, InitialReadBufferSize);
    Bytes out(44100 * 4 * 12);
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
