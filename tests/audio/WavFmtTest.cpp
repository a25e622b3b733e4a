/*
 * Checks the wave format record, the conversions between seconds, bytes and the time grid, the
 * cutting of comma-separated text and the clamping of rectangles. The tests share no state: each
 * builds its own values and compares plain results, mostly from tables of inputs and expected
 * outputs. Where a format is needed, Format takes channels, sample rate and bits per sample, in
 * that order.
 */
#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UWavFmt.h"
#include <array>
#include <cmath>
#include <gtest/gtest.h>

using testwav::Format;

TEST(WavFmt, NewFormatWritesDefaultHeader) {
    TWavFmt f;
    EXPECT_EQ(f.nChannels(), 1);
    EXPECT_EQ(f.nSamplesPerSec(), 22050u);
    EXPECT_EQ(f.wBitsPerSample(), 8);
    EXPECT_EQ(f.nBlockAlign(), 1);

    std::array<uint8_t, 46> h{};
    // The returned 42 is 12 bytes of RIFF and WAVE tags, 8 of fmt chunk header, 18 of format
    // record and 4 of the data tag. The buffer has 4 bytes more for the data size, which stays
    // untouched.
    ASSERT_EQ(WriteWaveHeader(f, h.data(), 0), 42u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    // With no sound bytes the RIFF size is the whole 46-byte header less its first 8 bytes.
    EXPECT_EQ(GetLE32(&h[4]), 38u);
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(GetLE32(&h[16]), 18u);
    // Little-endian fields: 0x5622 is 22050 and appears twice, because frames of one byte make the
    // byte rate equal the sample rate.
    const std::array<uint8_t, 18> rec = {0x01, 0x00, 0x01, 0x00, 0x22, 0x56, 0x00, 0x00, 0x22,
                                         0x56, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), h.begin() + 20));
    EXPECT_EQ(std::string(h.begin() + 38, h.begin() + 42), "data");
    EXPECT_EQ(h[42], 0) << "the data size is the caller's";
}

TEST(WavFmt, DerivedFieldsFollowSettersInAnyOrder) {
    // Each setter has to recompute the derived fields from whatever the others hold at that
    // moment. 2 channels of 16 bits give 4-byte frames, whichever value comes last.
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}};
    for (const auto& order : orders) {
        TWavFmt f;
        for (int step : order) {
            if (step == 0) f.SetSamplesPerSec(44100);
            if (step == 1) f.SetBitsPerSample(16);
            if (step == 2) f.SetChannels(2);
        }
        EXPECT_EQ(f.nBlockAlign(), 4);
        EXPECT_EQ(f.nAvgBytesPerSec(), 4u * 44100);
        EXPECT_EQ(f.Record().wFormatTag, 1);
        EXPECT_EQ(f.Record().cbSize, 0);
    }
    TWavFmt twelve;
    // 12 / 8 is 1 in whole bytes, so one channel gives a 1-byte frame.
    twelve.SetBitsPerSample(12);
    EXPECT_EQ(twelve.nBlockAlign(), 1) << "the remainder of a width is lost";

    TWavFmt copy;
    TWavFmt src;
    src.SetChannels(2);
    src.SetSamplesPerSec(11025);
    src.SetBitsPerSample(16);
    copy.Assign(src);
    EXPECT_EQ(copy.nAvgBytesPerSec(), 44100u);
}

namespace {} // namespace

TEST(TimeBase, TruncGoesTowardZeroAndSaturates) {
    // The rows near 2^62 need more mantissa than a 53-bit double has: 4611686018427387903.5 would
    // round up to 2^62 there and the fraction would be lost.
    struct Case {
        Extended In;
        int64_t Out;
    } cases[] = {
        {0, 0},
        {0.5L, 0},
        {0.9999999999L, 0},
        {1, 1},
        {2.5L, 2},
        {3.5L, 3},
        {-0.5L, 0},
        {-1.5L, -1},
        {-2.5L, -2},
        {-3, -3},
        {-127.5L, -127},
        {1e15L + 0.5L, 1000000000000000},
        {4611686018427387903.5L, 4611686018427387903},
        {4611686018427387904.0L, 4611686018427387904},
        {-4611686018427387905.0L, -4611686018427387905},
        {1e30L, INT64_MAX},
        {-1e30L, INT64_MIN},
        {std::numeric_limits<Extended>::quiet_NaN(), 0},
        {std::numeric_limits<Extended>::infinity(), INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trunc(c.In), c.Out) << static_cast<double>(c.In);
    // Just below and above every integer around zero and at sample scale.
    for (int64_t n : {-32768, -129, -1, 0, 1, 127, 255, 32767}) {
        // For n = -129 the next value up is about -128.99, which truncates to -128, so negative n
        // expects n + 1.
        EXPECT_EQ(Trunc(std::nextafter(static_cast<Extended>(n), 1e9L)), n >= 0 ? n : n + 1);
        // For n = 1 the next value down truncates to 0. At n = 0 the tiny negative also gives 0,
        // so only positive n expects n - 1.
        EXPECT_EQ(Trunc(std::nextafter(static_cast<Extended>(n), -1e9L)), n > 0 ? n - 1 : n);
    }
}

TEST(TimeBase, SecToByteRoundsToWholeFrames) {
    const TWavFmt cd = Format(2, 44100, 16);
    EXPECT_EQ(SecToByte(cd, 1), 44100u * 4);
    // Half a frame rounds up to one frame of 4 bytes, while 0.49 of a frame rounds down to none.
    EXPECT_EQ(SecToByte(cd, 0.5L / 44100), 4u);
    EXPECT_EQ(SecToByte(cd, 0.49L / 44100), 0u);
    EXPECT_EQ(SecToByte(Format(1, 22050, 8), 2.5L), 55125u);
}

TEST(TimeBase, ByteToSecDropsPartialFrame) {
    // 7 bytes hold one whole 4-byte frame; the other 3 are ignored.
    EXPECT_EQ(ByteToSec(7, Format(2, 44100, 16)), 1.0L / 44100);
    EXPECT_EQ(ByteToSec(44100, Format(1, 44100, 8)), 1.0L);
    EXPECT_EQ(ByteToSec(1000, Format(0, 44100, 8)), 0.0L) << "no frames, no division by zero";
    // 4 bits come to 0 whole bytes, so the frame size is zero here as well, although there is a
    // channel.
    EXPECT_EQ(ByteToSec(1000, Format(1, 44100, 4)), 0.0L);
}

// Times are cut down to a multiple of 1/11025 s, not rounded: 0.5 s is 5512.5 steps and becomes
// 5512. A time only 1e-12 s short of step 3 still counts as step 3, so small floating-point errors
// do not lose a step.
TEST(TimeBase, QuantizeSecPutsTimesOnTheGrid) {
    struct Case {
        Extended In, Out;
    } cases[] = {
        {0.00015L, 1.0L / 11025}, {3.0L / 11025 - 1e-12L, 3.0L / 11025}, {-0.00005L, 0},
        {0.5L, 5512.0L / 11025},  {7.0L / 11025, 7.0L / 11025},          {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.In));
        EXPECT_EQ(QuantizeSec(c.In), c.Out);
        EXPECT_EQ(QuantizeSec(c.Out), c.Out) << "a grid time quantizes to itself";
    }
}

TEST(CutToken, CutsTrimmedFieldsAndKeepsTextWithoutComma) {
    std::string text = "a, b,", token = "x";
    CutToken(text, token);
    EXPECT_EQ(token, "a");
    EXPECT_EQ(text, " b,");
    CutToken(text, token);
    EXPECT_EQ(token, "b");
    EXPECT_EQ(text, "");
    CutToken(text, token);
    EXPECT_EQ(token, "");

    // Without a comma the token is emptied and the text is kept, so the last field of a list is
    // cut only if a comma follows it.
    text = "no comma here";
    token = "x";
    CutToken(text, token);
    EXPECT_EQ(token, "");
    EXPECT_EQ(text, "no comma here");

    // Trimming removes control characters such as \x01 as well as blanks and tabs.
    text = "\t  spaced \x01,,tail";
    CutToken(text, token);
    EXPECT_EQ(token, "spaced");
    CutToken(text, token);
    EXPECT_EQ(token, "") << "an empty field between commas";
    EXPECT_EQ(text, "tail");
}

// In the last row the lower bound 100 lies above the upper bound 0: -5 is raised to 100, then cut
// to 0, so every edge ends at 0.
TEST(ClampRect, ClampsEachEdgeAndLetsTheUpperBoundWin) {
    struct Case {
        TRect R, Bounds, Out;
    } cases[] = {
        {{-5, 10, 900, 40}, {0, 0, 640, 30}, {0, 10, 640, 30}},
        {{10, 5, 20, 8}, {0, 0, 640, 30}, {10, 5, 20, 8}},
        {{-5, -5, 50, 50}, {100, 100, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClampRect(c.R, c.Bounds), c.Out);
}
