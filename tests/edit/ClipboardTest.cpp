// The clipboard: ranges of tracks taken as scratch tracks, shared across documents.
#include "EditTestWav.h"
#include "edit/UClip.h"
#include <gtest/gtest.h>

using namespace edittest;

namespace {

// Members are built top to bottom and destroyed in reverse, so Board ends before Unit. The source
// is ten seconds at 11025 Hz, so times in whole seconds fall on exact frames.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePatternWav(Dir.Path("ten.wav"), 1, 11025, 8, 10 * 11025);
        Ten = OpenSource(Dir.Path("ten.wav"));
    }
    // Rest carries start, length, start and end volume, then start and end balance, with the
    // balances written 128 higher than they are set.
    std::string TenRec(const std::string& Rest) const { return Ten->FileName + "," + Rest; }

    TClipUnitScope Unit;
    TClipboardScope Board;
    TempDir Dir;
    TWavStream* Ten = nullptr;
};

TEST_F(ClipboardTest, ANewClipboardIsEmpty) {
    ASSERT_NE(Clipboard, nullptr);
    EXPECT_EQ(Clipboard->Count(), 0);
    EXPECT_EQ(Clipboard->MaxLength, 0);
    EXPECT_EQ(Clipboard->Items(0), nullptr);
    EXPECT_EQ(Clipboard->Items(-1), nullptr);
}

TEST_F(ClipboardTest, AddRangeTakesThePartOfTheTrackBetweenTheTimes) {
    THistoryList history;
    TPart track(2, &history);
    track.InsertClip(SourceClip(Ten, 0, 10), 0, false);
    struct Case {
        const char* Name;
        Extended Start, End;
        std::vector<std::string> Entry;
        Extended Length;
    };
    const Case cases[] = {
        {"inside one clip", 2, 5, {TenRec("2,3,255,255,128,128,")}, 3},
        {"running past the end", 8, 12, {TenRec("8,2,255,255,128,128,")}, 2},
        {"wholly past the end", 11, 14, {}, 0},
        {"the whole track", 0, 10, {TenRec("0,10,255,255,128,128,")}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Emptying the clipboard first makes each case's entry number 0, the index AddRange must
        // return.
        Clipboard->Clear();
        EXPECT_EQ(Clipboard->AddRange(track, c.Start, c.End), 0);
        // A range wholly past the end still makes an entry: a track without clips and of length 0.
        ASSERT_NE(Clipboard->Items(0), nullptr);
        EXPECT_EQ(Records(*Clipboard->Items(0)), c.Entry);
        EXPECT_EQ(Clipboard->Items(0)->Length, c.Length);
        EXPECT_EQ(Clipboard->Items(0)->History, nullptr);
    }
    // Taking a range leaves the source track whole and adds no lines to its history.
    EXPECT_EQ(Records(track), std::vector<std::string>{TenRec("0,10,255,255,128,128,")});
    EXPECT_TRUE(history.empty());
}

TEST_F(ClipboardTest, CutClipsKeepTheirShareOfTheRamps) {
    TPart track(0, nullptr);
    track.InsertClip(SourceClip(Ten, 0, 4, 255, 55, -100, -20), 0, false);
    track.InsertClip(SilenceClip(2), 1, false);
    // The cut is a quarter into the first clip: volume 255 - 200/4 = 205, balance -100 + 80/4 =
    // -80, written as 48. The range ends at 5, one second into the silence that starts at 4.
    Clipboard->AddRange(track, 1, 5);
    EXPECT_EQ(Records(*Clipboard->Items(0)),
              (std::vector<std::string>{TenRec("1,3,205,55,48,108,"), "Nil,0,1,255,255,128,128,"}));
}

TEST_F(ClipboardTest, MaxLengthIsTheLongestEntryUntilCleared) {
    TPart a(0, nullptr), b(1, nullptr);
    a.InsertClip(SourceClip(Ten, 0, 2), 0, false);
    b.InsertClip(SourceClip(Ten, 0, 3), 0, false);
    // The longer track goes in first, so MaxLength cannot pass by just taking the latest entry.
    // The second range also asks for 3 seconds but yields 2.
    EXPECT_EQ(Clipboard->AddRange(b, 0, 3), 0);
    EXPECT_EQ(Clipboard->AddRange(a, 0, 3), 1);
    EXPECT_EQ(Clipboard->Count(), 2);
    EXPECT_EQ(Clipboard->MaxLength, 3);
    Clipboard->Clear();
    EXPECT_EQ(Clipboard->Count(), 0);
    EXPECT_EQ(Clipboard->MaxLength, 0);
}

TEST_F(ClipboardTest, AnEntryOutlivesItsTrackAndPastesTheSameMaterialEachTime) {
    {
        THistoryList history;
        TPart copied(0, &history);
        copied.InsertClip(SourceClip(Ten, 0, 10, 200, 100), 0, false);
        // Seconds 2 to 4 of a ramp from 200 to 100 over ten seconds run from 180 to 160.
        Clipboard->AddRange(copied, 2, 4);
    } // the document that it came from is closed

    TPart target(0, nullptr);
    target.InsertClip(SilenceClip(1), 0, false);
    // One paste goes behind the silence and the next in front of it; the entry must come through
    // both unchanged.
    target.InsertSpan(Clipboard->Items(0), 1, 2);
    target.InsertSpan(Clipboard->Items(0), 0, 2);
    const std::string pasted = TenRec("2,2,180,160,128,128,");
    EXPECT_EQ(Records(target),
              (std::vector<std::string>{pasted, "Nil,0,1,255,255,128,128,", pasted}));
    EXPECT_EQ(Records(*Clipboard->Items(0)), std::vector<std::string>{pasted});

    // The pasted material still plays from the source file.
    TWavFmt fmt;
    fmt.SetSamplesPerSec(11025);
    std::vector<uint8_t> sound(11025 * 5);
    EXPECT_EQ(target.RenderSpan(sound.data(), fmt, 0, 5), 5);
    // In 8-bit sound 128 is silence, so the first two seconds, the front paste, must hold
    // something else.
    EXPECT_NE(std::count(sound.begin(), sound.begin() + 2 * 11025, 128), 2 * 11025);
}

} // namespace
