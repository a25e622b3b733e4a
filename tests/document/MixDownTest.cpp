// The mixdown of a document's tracks over real WAV files: pre-fill, track selection, the
// result, and sums that saturate instead of wrapping.
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Each test lays constant or patterned sources on tracks with Lay, runs Mix and reads the result
// from the start of the document's MixBuffer. Mix returns the length mixed in seconds, 0 when no
// track contributed.
class MixDown : public testing::Test {
protected:
    void SetUp() override {
        Doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    }
    void TearDown() override { Doc.reset(); }

    // A constant-valued source on track Track, in the document's format.
    void Lay(int Track, const testwav::Bytes& Samples, uint16_t Bits, uint32_t Rate = 11025) {
        const std::string path = Dir.Write("t" + std::to_string(++Files) + ".wav",
                                           testwav::Canonical(1, Rate, Bits, Samples));
        Doc->LaySourceOn(Track, FindOrOpenSource(path));
        // The output format is replaced on every call, so tracks laid in one test should share
        // bits and rate, or the last one laid decides.
        Doc->OutputFormat.Assign(MakeWavFmt(1, Rate, Bits));
        Doc->UpdateLength();
    }
    static testwav::Bytes Fill8(size_t Count, uint8_t Value) {
        return testwav::Bytes(Count, Value);
    }
    static testwav::Bytes Fill16(size_t Count, int16_t Value) {
        return testwav::Pcm16(std::vector<int16_t>(Count, Value));
    }
    Extended Mix(Extended Start, Extended Length, bool AllTracks = true) {
        return Doc->MixDown(Doc->MixBuffer.data(), Doc->OutputFormat, Start, Length, AllTracks);
    }
    int16_t Sample16(size_t i) const {
        // Samples are little-endian, low byte first: bytes 0x14, 0x05 give 0x0514 = 1300. The cast
        // brings the sign back, so 0x8000 reads as -32768.
        return static_cast<int16_t>(Doc->MixBuffer[2 * i] | (Doc->MixBuffer[2 * i + 1] << 8));
    }

    // The order of these members matters: Settings is built from Dir, and destruction runs
    // backwards, so the folder outlives both the settings and the document.
    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
    int Files = 0; // sources are found by name: every file gets a new one
    std::unique_ptr<TEditForm> Doc;
};

TEST_F(MixDown, SumsSaturateAtBothEndsAndStayExactInRange) {
    struct Case {
        const char* What;
        uint16_t Bits;
        int A, B;     // sample values of the two tracks (unsigned bytes for 8 bits)
        int Expected; // the mixed sample
    };
    // 8-bit samples are unsigned with silence at 128, so they are summed as distances from it. 200
    // and 200 are +72 each, and +144 is held at +127, giving 255. 10 and 20 are -118 and -108,
    // held at -128, giving 0. 150 and 100 are +22 and -28, so -6 gives 122.
    const Case cases[] = {
        {"16-bit above full scale", 16, 30000, 10000, 32767},
        {"16-bit below full scale", 16, -30000, -10000, -32768},
        {"16-bit in range", 16, 20000, -5000, 15000},
        {"8-bit above full scale", 8, 200, 200, 255},
        {"8-bit below full scale", 8, 10, 20, 0},
        {"8-bit in range", 8, 150, 100, 122},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // A fresh document for each case, so that neither the tracks nor the format of the case
        // before takes part in the sum.
        Doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
        if (c.Bits == 16) {
            Lay(0, Fill16(1000, static_cast<int16_t>(c.A)), 16);
            Lay(1, Fill16(1000, static_cast<int16_t>(c.B)), 16);
        } else {
            Lay(0, Fill8(1000, static_cast<uint8_t>(c.A)), 8);
            Lay(1, Fill8(1000, static_cast<uint8_t>(c.B)), 8);
        }
        const Extended got = Mix(0, 100.0L / 11025);
        EXPECT_EQ(got, 100.0L / 11025);
        // The first and the last frame of the 100 mixed.
        for (size_t i : {size_t{0}, size_t{99}})
            EXPECT_EQ(c.Bits == 16 ? Sample16(i) : Doc->MixBuffer[i], c.Expected);
    }
}

TEST_F(MixDown, OneEightBitTrackReproducesItsBytes) {
    // The pattern must survive being taken relative to 128 and put back, so a rounding or offset
    // slip in the 8-bit path shows up here.
    const testwav::Bytes samples = testwav::Pattern(1, 8, 2000);
    Lay(0, samples, 8);
    ASSERT_EQ(Mix(0, 2000.0L / 11025), 2000.0L / 11025);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), Doc->MixBuffer.begin()));
}

TEST_F(MixDown, ATrackEndingInsideTheSpanAddsOnlyWhatItRendered) {
    Lay(0, Fill16(1000, 1000), 16);
    Lay(1, Fill16(500, 300), 16);
    EXPECT_EQ(Mix(0, 1000.0L / 11025), 1000.0L / 11025);
    // Frame 499 is the last one both tracks have: 1000 + 300 = 1300. From frame 500 on, the
    // shorter track must add nothing, leaving 1000.
    EXPECT_EQ(Sample16(0), 1300);
    EXPECT_EQ(Sample16(499), 1300);
    EXPECT_EQ(Sample16(500), 1000);
    EXPECT_EQ(Sample16(999), 1000);
}

TEST_F(MixDown, PreFillAndTheBytesBeyondIt) {
    Lay(0, Fill8(1000, 200), 8);
    // The pre-fill covers OutBufferSize bytes, not just the span asked for: 0.01 s is about 110
    // bytes here, yet byte 599 must become silence. The 7s laid over the buffer differ from both
    // silence (128) and the track (200), so an untouched byte can be told from a written one.
    Doc->OutBufferSize = 600;
    std::fill(Doc->MixBuffer.begin(), Doc->MixBuffer.end(), uint8_t{7});
    struct Case {
        const char* What;
        Extended Start, Length;
        bool AllTracks;
    };
    // In each case no track is rendered, but the silence is still written. The track lasts 1000 /
    // 11025, about 0.09 s, so a start at 2 s lies well past it.
    const Case nothing[] = {
        {"a span of 0 s", 0, 0, true},
        {"after the end of every track", 2, 0.01L, true},
        {"no track selected", 0, 0.01L, false},
    };
    for (const Case& c : nothing) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Mix(c.Start, c.Length, c.AllTracks), 0);
        EXPECT_EQ(Doc->MixBuffer[0], 128);
        EXPECT_EQ(Doc->MixBuffer[599], 128);
        EXPECT_EQ(Doc->MixBuffer[600], 7) << "beyond the pre-fill nothing is touched";
    }
    // A selected track contributes when only the selected ones mix.
    Doc->Tracks[0]->Selected = true;
    EXPECT_EQ(Mix(0, 100.0L / 11025, false), 100.0L / 11025);
    EXPECT_EQ(Doc->MixBuffer[99], 200);
    // The track goes on past frame 100, but the span ends there, so the pre-filled silence stays.
    EXPECT_EQ(Doc->MixBuffer[100], 128);
}

TEST_F(MixDown, SixteenBitSilenceTrackLeavesTheMixUnchanged) {
    const testwav::Bytes samples = testwav::Pattern(1, 16, 800);
    Lay(0, samples, 16);
    Lay(1, Fill16(800, 0), 16);
    ASSERT_EQ(Mix(0, 800.0L / 11025), 800.0L / 11025);
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), Doc->MixBuffer.begin()));
}

// Float tracks are summed as floats: infinities stay, but +inf and -inf at one frame sum to 0
// as their mean does, never to NaN.
TEST_F(MixDown, FloatInfinitiesOfOppositeSignsSumToSilence) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const auto floats = [](const std::vector<float>& Values) {
        testwav::Bytes bytes(Values.size() * 4);
        std::memcpy(bytes.data(), Values.data(), bytes.size());
        return bytes;
    };
    const std::vector<float> a = {inf, -inf, inf, 0.25f, -inf};
    const std::vector<float> b = {-inf, inf, 0.5f, 0.5f, -inf};
    // Lay is not used here because it sets an integer output format; these tracks and the mix must
    // all be 32-bit float.
    for (int t = 0; t < 2; ++t) {
        const std::string path =
            Dir.Write("f" + std::to_string(t) + ".wav",
                      testwav::Canonical(1, 11025, 32, floats(t == 0 ? a : b), 3));
        Doc->LaySourceOn(t, FindOrOpenSource(path));
    }
    Doc->OutputFormat.Assign(MakeWavFmt(1, 11025, 32, true));
    Doc->UpdateLength();
    ASSERT_EQ(Mix(0, 5.0L / 11025), 5.0L / 11025);
    std::vector<float> mixed(5);
    std::memcpy(mixed.data(), Doc->MixBuffer.data(), 20);
    // Frame by frame: the first two pair opposite infinities and give 0, inf + 0.5 stays inf, 0.25
    // + 0.5 is exactly 0.75, and two negative infinities stay -inf. A NaN anywhere would fail the
    // comparison, as it equals nothing, itself included.
    EXPECT_EQ(mixed, (std::vector<float>{0, 0, inf, 0.75f, -inf}));
}

} // namespace
