/*
 * Checks the samples a clip renders into a caller's buffer: silence, volume and balance ramps,
 * rounding, infinities and offsets. Most tests write known samples to a WAV file, open it as a
 * clip's source, set gains and compare the output with values worked out by hand. Render returns
 * the seconds it wrote and stops at the clip's end, so several tests ask for 1 s with a buffer
 * just large enough for a shorter clip.
 */
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace testwav;

namespace {
std::vector<int16_t> Samples16(const Bytes& b) {
    std::vector<int16_t> out;
    // Writing the bound as i + 1 keeps an empty buffer from wrapping the unsigned size and leaves
    // out an odd last byte.
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        out.push_back(int16_t(GetLE16(&b[i])));
    return out;
}

class RenderTest : public ::testing::Test {
protected:
    // Each clip gets its own file name because FindOrOpenSource reuses a registered source; a
    // repeated name could bring back earlier samples.
    TOnsetu Clip(uint16_t ch, uint16_t bits, const Bytes& samples, uint32_t rate = 11025) {
        TOnsetu c;
        c.SetSource(FindOrOpenSource(
            Dir.Write("s" + std::to_string(++Count) + ".wav", Canonical(ch, rate, bits, samples))));
        return c;
    }
    TClipUnitScope Unit;
    TempDir Dir;
    int Count = 0;
};
} // namespace

TEST_F(RenderTest, SilenceClipWritesSilenceInTheTargetWidth) {
    TOnsetu c;
    c.SetLength(1);
    // The four extra bytes are a guard: they must still hold 0x11 after one second of 4-byte
    // frames.
    Bytes out(44100 * 4 + 4, 0x11);
    EXPECT_EQ(c.Render(out.data(), Format(2, 44100, 16), 0, 1), 1.0L);
    EXPECT_EQ(Bytes(out.begin(), out.end() - 4), Bytes(44100 * 4, 0));
    EXPECT_EQ(out.back(), 0x11);

    Bytes eight(100, 0x11);
    // Just 0.005 s of the clip is left, about 55 frames, so 100 bytes are enough although 1 s is
    // asked for. Silence in 8 bits is 128, not 0.
    EXPECT_EQ(c.Render(eight.data(), Format(1, 11025, 8), 0.995L, 1), 1 - 0.995L);
    EXPECT_EQ(eight[0], 128);
    EXPECT_EQ(c.Render(eight.data(), Format(1, 11025, 8), 1, 1), 0) << "offset at the end";
}

TEST_F(RenderTest, FullVolumeCentredBalancePassesSamplesUnchanged) {
    const Bytes src = Pattern(2, 16, 11025, 3);
    TOnsetu c = Clip(2, 16, src);
    Bytes out(src.size());
    EXPECT_EQ(c.Render(out.data(), Format(2, 11025, 16), 0, 1), 1.0L);
    // At full volume and balance 0 the result must be exact to the byte, with no rounding from the
    // gain.
    EXPECT_EQ(out, src);
}

TEST_F(RenderTest, VolumeZeroSilencesBothWidths) {
    TOnsetu c8 = Clip(1, 8, Pattern(1, 8, 1000));
    c8.VolumeStart = c8.VolumeEnd = 0;
    Bytes out(1000);
    c8.Render(out.data(), Format(1, 11025, 8), 0, 1);
    EXPECT_EQ(out, Bytes(1000, 128));

    TOnsetu c16 = Clip(2, 16, Pattern(2, 16, 1000));
    c16.VolumeStart = c16.VolumeEnd = 0;
    Bytes wide(4000);
    c16.Render(wide.data(), Format(2, 11025, 16), 0, 1);
    EXPECT_EQ(wide, Bytes(4000, 0));
}

TEST_F(RenderTest, TruncationTowardZero) {
    // Gain 128/255 is just above one half.
    TOnsetu c16 = Clip(1, 16, Pcm16({-3, 3, -32768, 32767}));
    c16.VolumeStart = c16.VolumeEnd = 128;
    Bytes out(8);
    c16.Render(out.data(), Format(1, 11025, 16), 0, 1);
    // -3 becomes -1.506 and is cut to -1, where rounding down would give -2; 32767 becomes 16447.7
    // and is cut to 16447.
    EXPECT_EQ(Samples16(out), (std::vector<int16_t>{-1, 1, -16448, 16447}));

    TOnsetu c8 = Clip(1, 8, Bytes{125, 131, 0, 255});
    c8.VolumeStart = c8.VolumeEnd = 128;
    Bytes eight(4);
    c8.Render(eight.data(), Format(1, 11025, 8), 0, 1);
    // 8-bit samples are scaled around 128: 125 is -3, cut to -1, stored as 127; 255 is 127, scaled
    // to 63.7, stored as 191.
    EXPECT_EQ(eight, (Bytes{127, 129, 64, 191}));
}

TEST_F(RenderTest, VolumeRampOverTheFirstHalfOfTheClip) {
    const int frames = 11025 * 2;
    TOnsetu c = Clip(1, 16, Pcm16(std::vector<int16_t>(frames, 10000)));
    c.VolumeStart = 255;
    c.VolumeEnd = 0;
    // The buffer holds 1 s of a 2 s clip, so the ramp must stop halfway, not run down to volume 0.
    Bytes out(11025 * 2);
    ASSERT_EQ(c.Render(out.data(), Format(1, 11025, 16), 0, 1), 1.0L);
    const auto s = Samples16(out);
    // vA 255, vB 255 + Trunc(-127.5) = 128: the gain falls from 1 to just above 128/255.
    EXPECT_EQ(s[0], 10000);
    // The step divides by frames + 1, so frame 11024 falls just short of the end gain: about
    // 0.50205, which gives 5020 against 5019 for 128/255.
    const Extended last = 1 + (128.0L - 255) / 11026 / 255 * 11024;
    EXPECT_EQ(s[11024], static_cast<int16_t>(last * 10000));
    EXPECT_GT(s[11024], 128 * 10000 / 255);
    for (size_t k = 1; k < s.size(); ++k)
        ASSERT_LE(s[k], s[k - 1]);
}

TEST_F(RenderTest, BalanceAttenuatesOnlyTheFarSide) {
    struct Case {
        int8_t From, To;
        Extended LeftGain, RightGain; // at the first frame
    } cases[] = {
        {-128, -128, 1, 0},
        {127, 127, 0, 1},
        {64, 64, 1 - 64.0L / 127, 1},
        {-100, -100, 1, 1 - 100.0L / 128},
        {-100, 0, 1, 1 - 100.0L / 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.From) << ".." << int(c.To));
        TOnsetu clip = Clip(2, 16, Pcm16(std::vector<int16_t>(2 * 11025, 20000)));
        clip.BalanceStart = c.From;
        clip.BalanceEnd = c.To;
        Bytes out(11025 * 4);
        clip.Render(out.data(), Format(2, 11025, 16), 0, 1);
        const auto s = Samples16(out);
        // For balance 64 the left gain is 63/127, so 20000 gives 9921; for -100 the right gain is
        // 28/128, giving 4375.
        EXPECT_EQ(s[0], static_cast<int16_t>(Trunc(20000 * c.LeftGain)));
        EXPECT_EQ(s[1], static_cast<int16_t>(Trunc(20000 * c.RightGain)));
        if (c.From != c.To) {
            EXPECT_GT(s.back(), s[1]) << "the right side rises toward the centre";
            EXPECT_GT(s.back(), 19900);
            EXPECT_EQ(s[s.size() - 2], 20000);
        }
    }
    // Balance leaves a mono target alone.
    TOnsetu mono = Clip(1, 8, Bytes(100, 200));
    // There is no far side in one channel, so even the extreme balance must leave 200 as it is.
    mono.BalanceStart = mono.BalanceEnd = 127;
    Bytes out(100);
    mono.Render(out.data(), Format(1, 11025, 8), 0, 1);
    EXPECT_EQ(out, Bytes(100, 200));
}

// Float sources may hold infinities: a gain of 0, of the volume or of the silenced side of
// the balance, makes them silence, never NaN; any other gain keeps them.
TEST_F(RenderTest, InfinitiesAtAGainOfZeroAreSilence) {
    // Zero times infinity is NaN in floating point, so a gain of 0 has to write 0 without
    // multiplying.
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> frames = {inf, -inf, -inf, inf, 0.5f, inf};
    Bytes floats(frames.size() * 4);
    std::memcpy(floats.data(), frames.data(), floats.size());
    const struct {
        const char* What;
        uint8_t VolumeStart, VolumeEnd;
        int8_t Balance;
        std::vector<float> Out;
    } cases[] = {
        {"volume 0", 0, 0, 0, {0, 0, 0, 0, 0, 0}},
        {"balance to the right", 255, 255, 127, {0, -inf, 0, inf, 0, inf}},
        {"balance to the left", 255, 255, -128, {inf, 0, -inf, 0, 0.5f, 0}},
        // Gains k / 7 over the 6 samples: the first frame's are 0.
        {"volume rising from 0", 0, 255, 0, {0, 0, -inf, inf, 0.5f * 4 / 7, inf}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TOnsetu clip;
        clip.SetSource(FindOrOpenSource(Dir.Write("inf" + std::to_string(++Count) + ".wav",
                                                  Canonical(2, 11025, 32, floats, 3))));
        clip.VolumeStart = c.VolumeStart;
        clip.VolumeEnd = c.VolumeEnd;
        clip.BalanceStart = clip.BalanceEnd = c.Balance;
        Bytes out(floats.size());
        clip.Render(out.data(), MakeWavFmt(2, 11025, 32, true), 0, 3.0L / 11025);
        std::vector<float> got(frames.size());
        std::memcpy(got.data(), out.data(), out.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            // NaN compares unequal to everything, so a stray one fails here, while infinities must
            // match in sign. In the rising case both samples of a frame share a gain: the third
            // frame has 4/7, turning 0.5 into about 0.286.
            EXPECT_FLOAT_EQ(got[i], c.Out[i]);
        }
    }
}

TEST_F(RenderTest, EightBitStereoBalance) {
    TOnsetu c = Clip(2, 8, Bytes{228, 28, 228, 28});
    c.BalanceStart = c.BalanceEnd = 127;
    Bytes out(4);
    c.Render(out.data(), Format(2, 11025, 8), 0, 1);
    // 228 and 28 lie 100 above and below the 128 midpoint; the left side falls to 128 and the
    // right stays 28.
    EXPECT_EQ(out, (Bytes{128, 28, 128, 28}));
}

TEST_F(RenderTest, OffsetRendersFromInsideTheClip) {
    const Bytes src = Pattern(1, 8, 11025, 5);
    TOnsetu c = Clip(1, 8, src);
    c.SetSpan(0.5L, 0.25L);
    Bytes out(11025);
    // The offset counts from the clip's start, so reading begins 0.625 s into the source. The
    // 0.125 s left in the clip is 1378.125 frames, of which 1378 whole ones are written.
    const Extended got = c.Render(out.data(), Format(1, 11025, 8), 0.125L, 1);
    EXPECT_EQ(got, 1378.0L / 11025) << "the read is put on the grid";
    const size_t from = SecToByte(Format(1, 11025, 8), QuantizeSec(0.5L + 0.125L));
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 1378, src.begin() + from));
}
