// Rendering a track of several clips over real WAV files, checked sample by sample.
#include "EditTestWav.h"
#include <gtest/gtest.h>

using namespace edittest;

namespace {

struct ClipSpec {
    int Source; // index into the sources, -1 for silence
    // In grid steps of 1/11025 second; StartSteps counts from the start of the source, not of the
    // track.
    int64_t StartSteps, LenSteps;
    uint8_t Volume;
    int8_t Balance;
};

struct SourceSpec {
    const char* Name;
    uint16_t Channels, Bits;
    uint32_t Frames;
};

// Every source at 44,100 Hz: four frames per grid step.
const SourceSpec Sources[] = {
    {"stereo16.wav", 2, 16, 3 * 44100},
    {"mono16.wav", 1, 16, 2 * 44100},
    {"stereo8.wav", 2, 8, 1 * 44100},
};

// The clips add up to 22335 steps. The sixth ends exactly at the end of its source (16538 + 5512 =
// 22050 steps, or 2 seconds), and its balance of 127 silences the left channel.
const ClipSpec Clips[] = {
    {0, 5512, 3300, 200, 0},     {-1, 0, 1100, 255, 0},   {1, 2205, 4410, 255, 64},
    {0, 11025, 2200, 128, -100}, {2, 2756, 5512, 255, 0}, {1, 16538, 5512, 90, 127},
    {-1, 0, 301, 255, 0},
};

class RenderSpanTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const SourceSpec& s : Sources) {
            WritePatternWav(Dir.Path(s.Name), s.Channels, 44100, s.Bits, s.Frames);
            Opened.push_back(OpenSource(Dir.Path(s.Name)));
        }
        for (const ClipSpec& c : Clips) {
            auto clip = c.Source < 0
                            ? SilenceClip(Steps(c.LenSteps))
                            : SourceClip(Opened[c.Source], Steps(c.StartSteps), Steps(c.LenSteps),
                                         c.Volume, c.Volume, c.Balance, c.Balance);
            // SilenceClip takes no volume, so it is set here for silence as well.
            clip->VolumeStart = clip->VolumeEnd = c.Volume;
            // Inserting at Count() appends, so the clips lie in the order of the table, which
            // Expected relies on.
            Track.InsertClip(std::move(clip), Track.Count(), false);
            TotalSteps += c.LenSteps;
        }
    }

    // What the track must sound like in Fmt (44,100 Hz stereo 16-bit or 22,050 Hz mono
    // 8-bit), worked out from the pattern in the files and the clips' volume and balance.
    std::vector<uint8_t> Expected(const TWavFmt& Fmt) const {
        // Output frames per grid step: 4 at 44,100 Hz and 2 at 22,050 Hz.
        const uint32_t perStep = Fmt.nSamplesPerSec() / 11025;
        const uint32_t step = 44100 / Fmt.nSamplesPerSec(); // source frames per output frame
        std::vector<uint8_t> out;
        for (const ClipSpec& c : Clips) {
            for (int64_t i = 0; i < c.LenSteps * perStep; ++i) {
                if (c.Source < 0) {
                    if (Fmt.wBitsPerSample() == 8) {
                        // Unsigned 8-bit samples rest at 128, not 0. In the 16-bit case below,
                        // four zero bytes make one stereo frame.
                        out.push_back(128);
                    } else {
                        out.insert(out.end(), 4, 0);
                    }
                    continue;
                }
                const SourceSpec& s = Sources[c.Source];
                // The source has four frames a step, and a 22,050 Hz output takes every second
                // one. For the clip starting at step 2205, output frame 10 there is source frame
                // 8820 + 20 = 8840.
                const auto j = static_cast<uint32_t>(c.StartSteps * 4 + i * step);
                const int32_t a = PatternSample(s.Bits, j, 0);
                const int32_t b = s.Channels == 2 ? PatternSample(s.Bits, j, 1) : a;
                const Extended g = static_cast<Extended>(c.Volume) / 255;
                if (Fmt.wBitsPerSample() == 8) {
                    // Stereo is averaged, and 16-bit values are brought down to 8 bits in the same
                    // division: 1000 and 2000 give 3000 / 512 = 5, so 133. Balance plays no part
                    // in mono.
                    int32_t u = s.Bits == 8       ? (a + b) / 2
                                : s.Channels == 2 ? (a + b) / 512 + 128
                                                  : a / 256 + 128;
                    // Volume scales the distance from 128 and is cut toward zero, after the
                    // reduction to 8 bits. At volume 200, a sample of 178 becomes 50 * 200 / 255 =
                    // 39, so 167.
                    u = static_cast<int32_t>(Trunc(g * (u - 128))) + 128;
                    out.push_back(static_cast<uint8_t>(u));
                } else {
                    const int32_t left = s.Bits == 8 ? (a - 128) * 256 : a;
                    const int32_t right = s.Bits == 8 ? (b - 128) * 256 : b;
                    // Balance only ever lowers the opposite side: 64 leaves the left at about
                    // 0.496 and the right at 1, while -100 leaves the right at 0.21875. The
                    // divisors differ so that both 127 and -128 reach exactly 0.
                    const Extended L =
                        c.Balance >= 0 ? 1 - static_cast<Extended>(c.Balance) / 127 : 1;
                    const Extended R =
                        c.Balance < 0 ? 1 + static_cast<Extended>(c.Balance) / 128 : 1;
                    // Volume and balance are multiplied before the single Trunc; cutting after
                    // each would give other values. The bytes go out left channel first, low byte
                    // first.
                    for (const int64_t v : {Trunc(g * left * L), Trunc(g * right * R)}) {
                        out.push_back(static_cast<uint8_t>(v & 0xFF));
                        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
                    }
                }
            }
        }
        return out;
    }

    static TWavFmt Format(uint16_t Channels, uint32_t Rate, uint16_t Bits) {
        return MakeWavFmt(Channels, Rate, Bits);
    }

    // Stops at the first difference, since one shift would otherwise report thousands. From is a
    // byte offset into both buffers; bytes before it, and those in Got beyond the size of Want,
    // are not compared.
    static void ExpectSameBytes(const std::vector<uint8_t>& Got, const std::vector<uint8_t>& Want,
                                size_t From = 0) {
        ASSERT_GE(Got.size(), From + Want.size() - From);
        for (size_t i = From; i < Want.size(); ++i) {
            if (Got[i] != Want[i]) {
                ADD_FAILURE() << "first difference at byte " << i << ": " << int(Got[i])
                              << " instead of " << int(Want[i]);
                return;
            }
        }
    }

    TClipUnitScope Unit;
    TempDir Dir;
    std::vector<TWavStream*> Opened;
    // Has no history lines, as nothing here is undone.
    TPart Track{0, nullptr};
    int64_t TotalSteps = 0;
};

TEST_F(RenderSpanTest, ConsecutiveBlocksGiveEveryClipItsVolumeAndBalance) {
    struct Case {
        const char* Name;
        TWavFmt Fmt;
        // 0 stands for the whole buffer in one call.
        uint32_t BlockBytes;
    };
    // In stereo, 17,600 bytes are 1100 steps, so the first two clips end exactly on block edges,
    // at 3300 and 4400. Blocks of 2048 bytes are 128 steps, and clip boundaries fall inside them.
    const Case cases[] = {
        {"stereo 16-bit, 2048-byte blocks", Format(2, 44100, 16), 2048},
        {"stereo 16-bit, 17,600-byte blocks", Format(2, 44100, 16), 17600},
        {"stereo 16-bit, in one piece", Format(2, 44100, 16), 0},
        {"mono 8-bit at 22,050 Hz, 2048-byte blocks", Format(1, 22050, 8), 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> want = Expected(c.Fmt);
        std::vector<uint8_t> got(want.size() + 4096, 0xEE);
        const uint32_t block = c.BlockBytes ? c.BlockBytes : static_cast<uint32_t>(got.size());
        Extended total = 0;
        for (uint32_t at = 0; at < want.size(); at += block) {
            // The last block usually asks for more than is left: with 17,600-byte blocks it starts
            // at byte 352000 of 357360. The returned seconds have to count only the part inside
            // the track.
            const Extended secs = Track.RenderSpan(got.data() + at, c.Fmt, ByteToSec(at, c.Fmt),
                                                   ByteToSec(block, c.Fmt));
            total += secs;
            EXPECT_NEAR(
                static_cast<double>(total),
                static_cast<double>(ByteToSec(std::min<size_t>(at + block, want.size()), c.Fmt)),
                1e-9);
        }
        ExpectSameBytes(got, want);
        // Nothing is written after the end of the track.
        EXPECT_EQ(std::vector<uint8_t>(got.begin() + want.size(), got.end()),
                  std::vector<uint8_t>(4096, 0xEE));
    }
}

TEST_F(RenderSpanTest, ASpanStartingInsideAClipMatchesTheSameStretchOfTheWhole) {
    const TWavFmt fmt = Format(2, 44100, 16);
    const std::vector<uint8_t> want = Expected(fmt);
    // One step into the first clip, exactly on the boundary to the silence, inside the third clip,
    // and seven steps before the end.
    for (const int64_t startSteps : {int64_t(1), int64_t(3300), int64_t(5000), TotalSteps - 7}) {
        SCOPED_TRACE(startSteps);
        // A step is four frames of four bytes.
        const size_t from = static_cast<size_t>(startSteps) * 16;
        std::vector<uint8_t> got(want.size(), 0xEE);
        // Asks for the length of the whole track from a later start, so the span has to be cut at
        // the track's end.
        Track.RenderSpan(got.data() + from, fmt, Steps(startSteps), Steps(TotalSteps));
        ExpectSameBytes(got, want, from);
    }
}

TEST_F(RenderSpanTest, NothingIsWrittenOutsideTheTrack) {
    const TWavFmt fmt = Format(2, 44100, 16);
    const std::tuple<Extended, Extended, Extended> cases[] = {
        {Steps(TotalSteps), 1, 0},     // at the end
        {Steps(TotalSteps) + 1, 1, 0}, // past the end
        {1, -1, 0},                    // a negative length counts as none
        {1, 0, 0},
    };
    // Time 1 lies inside the fifth clip, so in those two cases the result of 0 comes from the
    // length alone.
    for (const auto& [time, len, result] : cases) {
        SCOPED_TRACE(static_cast<double>(time));
        std::vector<uint8_t> buffer(1024, 0xEE);
        EXPECT_EQ(Track.RenderSpan(buffer.data(), fmt, time, len), result);
        EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0xEE));
    }
}

} // namespace
