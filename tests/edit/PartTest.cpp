// Track editing: the recorded primitives, locating, splitting, ranges, spans and ramps.
#include "EditTestWav.h"
#include "audio/Errors.h"
#include "edit/UPart.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <tuple>

using namespace edittest;

namespace {

// Supplies two opened sources and an empty history list for tests that edit a track and compare
// the outcome as text. Edits pass through the insert and remove primitives, which keep the clip
// list, the length, the locate cache and, when asked, the history in step; splits, ranges and
// ramps show up in the history as sequences of those two. Tests read the clips back with Records
// and the history with Heads or whole lines.
class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePatternWav(Dir.Path("four.wav"), 1, 11025, 8, 4 * 11025);
        WritePatternWav(Dir.Path("ten.wav"), 2, 22050, 16, 10 * 22050);
        Four = OpenSource(Dir.Path("four.wav"));
        Ten = OpenSource(Dir.Path("ten.wav"));
        // The expected records below are written with whole seconds, so the lengths must be exact.
        // A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(Four->Length, 4);
        ASSERT_EQ(Ten->Length, 10);
    }

    // "track,kind,index" of each history line from From on.
    std::vector<std::string> Heads(size_t From = 0) const {
        std::vector<std::string> out;
        for (size_t i = From; i < History.size(); ++i) {
            const std::string& l = History[i];
            // The third comma ends the head: "0,DEL,1,name,..." becomes "0,DEL,1". The line must
            // therefore hold at least three commas.
            const size_t third = l.find(',', l.find(',', l.find(',') + 1) + 1);
            out.push_back(l.substr(0, third));
        }
        return out;
    }
    // Rest is start in the source, length, volume at start and end, then balance at start and end,
    // with a closing comma. Balance is written with 128 added, so 128 is the centre and -100 reads
    // 28.
    std::string FourRec(const std::string& Rest) const { return Four->FileName + "," + Rest; }

    // Members are destroyed in reverse order, so the unit scope outlives the directory and the
    // history.
    TClipUnitScope Unit;
    TempDir Dir;
    THistoryList History;
    TWavStream* Four = nullptr;
    TWavStream* Ten = nullptr;
};

// A product of 0 or more means the two ends don't lean to opposite sides; an end at the centre
// counts for either side.
void ExpectNoSignChange(const TPart& Track) {
    for (int32_t i = 0; i < Track.Count(); ++i) {
        SCOPED_TRACE("clip " + std::to_string(i) + ": " + Track.Clips[i]->ToText());
        EXPECT_GE(Track.Clips[i]->BalanceStart * Track.Clips[i]->BalanceEnd, 0);
    }
}

TEST_F(TrackTest, NewTrackIsEmptyAndEveryOperationOnItIsANoOp) {
    TPart track(0, &History);
    EXPECT_EQ(track.Length, 0);
    EXPECT_EQ(track.Locate(1).Index, -1);
    EXPECT_EQ(track.SplitAt(1), -1);
    track.DeleteRange(0, 5);
    track.SetVolumeRamp(0, 255, 0, 3);
    track.SetBalanceRamp(-100, 100, 0, 3);
    EXPECT_EQ(track.Count(), 0);
    EXPECT_TRUE(History.empty());

    // Filled with a value other than zero, so that even written silence would be noticed.
    std::vector<uint8_t> buffer(4096, 0xAB);
    TWavFmt fmt;
    EXPECT_EQ(track.RenderSpan(buffer.data(), fmt, 0, 0.1L), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(4096, 0xAB));
}

TEST_F(TrackTest, LaySourceRecordsOneInsertionOfTheWholeSource) {
    TPart track(3, &History);
    track.LaySource(Four);
    ASSERT_EQ(track.Count(), 1);
    EXPECT_EQ(track.Clips[0]->Start, 0);
    EXPECT_EQ(track.Length, 4);
    // The line carries the whole clip, not just its index, and the removal below does the same.
    // That is what lets UndoLine rebuild a removed clip from its DEL line.
    EXPECT_EQ(History, THistoryList{"3,INS,0," + FourRec("0,4,255,255,128,128,")});

    track.LaySource(nullptr);
    EXPECT_EQ(track.Count(), 0);
    EXPECT_EQ(History.back(), "3,DEL,0," + FourRec("0,4,255,255,128,128,"));
}

// Inserting at Count() appends and is allowed, while anything beyond it throws and leaves the list
// as it was. Removing at Count() is already outside the list and is ignored without a history
// line.
TEST_F(TrackTest, PrimitivesRefuseOrIgnoreIndicesOutsideTheList) {
    TPart track(0, &History);
    track.InsertClip(SilenceClip(1), 0, true);
    track.InsertClip(SilenceClip(1), 1, true);
    EXPECT_THROW(track.InsertClip(SilenceClip(1), 3, true), EListError);
    EXPECT_THROW(track.InsertClip(SilenceClip(1), -1, true), EListError);
    EXPECT_EQ(track.Count(), 2);

    // Moves the cache off its initial state, so that the reset checked below can be seen. The pair
    // is the start time of the clip found and its index.
    track.Locate(1.5L);
    EXPECT_EQ(track.LocateCache(), std::make_pair(Extended(1), 1));
    track.RemoveClip(2, true);
    track.RemoveClip(-1, true);
    EXPECT_EQ(track.Count(), 2);
    EXPECT_EQ(History.size(), 2u);
    EXPECT_EQ(track.LocateCache(), std::make_pair(Extended(0), 0)); // reset all the same
}

// The clips cover 0 to 1, 1 to 3 and 3 to 3.4 seconds. Times before the track are taken as 0 and
// times after it as its end, so 10 gives the last clip with its full length, 0.4, as offset.
TEST_F(TrackTest, LocateFindsTheClipUnderATimeWalkingFromTheCache) {
    TPart track(0, nullptr);
    track.InsertClip(SilenceClip(1), 0, false);
    track.InsertClip(SourceClip(Four, 0.4L, 2), 1, false);
    track.InsertClip(SilenceClip(0.4L), 2, false);
    ASSERT_EQ(track.Length, 3.4L);

    // In an order that walks the cache forwards and backwards.
    const std::tuple<Extended, int32_t, Extended> cases[] = {
        {3.4L, 2, 0.4L}, // the end of the track: last clip, offset its length
        {0.4L, 0, 0.4L},
        {3, 2, 0},
        {1, 1, 0}, // a boundary belongs to the later clip
        {2.999L, 1, QuantizeSec(2.999L) - 1},
        {0, 0, 0},
        {10, 2, 0.4L},
        {-3, 0, 0},
        {1.2L, 1, 0.2L},
    };
    // One track serves all the cases, so each search starts from the cache the previous one left.
    // A fresh track per case would test the walk from the first clip alone.
    for (const auto& [time, index, offset] : cases) {
        SCOPED_TRACE(static_cast<double>(time));
        const TLocation at = track.Locate(time);
        EXPECT_EQ(at.Index, index);
        // Taking the clip's start from the time can round in the last bits. The tolerance is far
        // below a grid step of 1 / 11025 second.
        EXPECT_NEAR(static_cast<double>(at.Offset), static_cast<double>(offset), 1e-12);
    }
    // The last case, 1.2, lies in the clip that starts at 1. An insertion resets the cache even
    // when it appends, so a remembered start can't go stale.
    EXPECT_EQ(track.LocateCache(), std::make_pair(Extended(1), 1));
    track.InsertClip(SilenceClip(1), 3, false);
    EXPECT_EQ(track.LocateCache(), std::make_pair(Extended(0), 0));
}

// The result is the index of the clip that ends at the cut, or of the last clip for a time past
// the end, and -1 when nothing lies to the left. Result + 1 is thus where an insertion at that
// time belongs: 0 for time 0, 1 for time 1, 2 for time 3.
TEST_F(TrackTest, SplitAtBoundariesSplitsNothing) {
    TPart track(0, &History);
    track.InsertClip(SourceClip(Four, 0, 1), 0, false);
    track.InsertClip(SourceClip(Four, 1, 2), 1, false);
    const std::pair<Extended, int32_t> cases[] = {{0, -1}, {1, 0}, {3, 1}, {7, 1}, {-1, -1}};
    for (const auto& [time, result] : cases) {
        SCOPED_TRACE(static_cast<double>(time));
        EXPECT_EQ(track.SplitAt(time), result);
    }
    EXPECT_EQ(track.Count(), 2);
    EXPECT_TRUE(History.empty());
}

// The cut lies a quarter of the way in: volume 255 - 200 / 4 = 205, balance -100 + 80 / 4 = -80,
// written as 48. Both halves get the same value at the cut, so the ramp has no jump.
TEST_F(TrackTest, SplittingARampedClipDividesBothRampsAtTheCut) {
    TPart track(0, &History);
    track.InsertClip(SourceClip(Four, 0, 4, 255, 55, -100, -20), 0, false);
    EXPECT_EQ(track.SplitAt(1), 0);
    ASSERT_EQ(track.Count(), 2);
    EXPECT_EQ(Records(track), (std::vector<std::string>{FourRec("0,1,255,205,28,48,"),
                                                        FourRec("1,3,205,55,48,108,")}));
    // A split is recorded as the removal of the old clip and two insertions, so undo needs no
    // record kind of its own for it.
    EXPECT_EQ(History, (THistoryList{"0,DEL,0," + FourRec("0,4,255,55,28,108,"),
                                     "0,INS,0," + FourRec("0,1,255,205,28,48,"),
                                     "0,INS,1," + FourRec("1,3,205,55,48,108,")}));
    EXPECT_EQ(track.Length, 4);
}

TEST_F(TrackTest, DeleteRangeRecordsTwoSplitsAndTheRemoval) {
    TPart track(0, &History);
    track.InsertClip(SourceClip(Four, 0, 4), 0, false);
    track.DeleteRange(1, 2);
    EXPECT_EQ(Records(track), (std::vector<std::string>{FourRec("0,1,255,255,128,128,"),
                                                        FourRec("3,1,255,255,128,128,")}));
    EXPECT_EQ(track.Length, 2);
    // Three lines come from the split at 1 and three from the split at 3, which divides the clip
    // then at index 1. The last line removes the piece between the cuts.
    EXPECT_EQ(Heads(), (std::vector<std::string>{"0,DEL,0", "0,INS,0", "0,INS,1", "0,DEL,1",
                                                 "0,INS,1", "0,INS,2", "0,DEL,1"}));
    EXPECT_EQ(History.back(), "0,DEL,1," + FourRec("1,2,255,255,128,128,"));
}

// A start inside the clip splits it even when the length is zero or negative, and then nothing is
// removed. A range that runs past the end removes what there is: 3 to 8 on a 4 second track takes
// the last second.
TEST_F(TrackTest, DeleteRangeEdges) {
    struct Case {
        const char* Name;
        Extended Start, Len;
        std::vector<std::string> Left;
    };
    const Case cases[] = {
        {"start past the end", 5, 1, {FourRec("0,4,255,255,128,128,")}},
        {"no length", 1, 0, {FourRec("0,1,255,255,128,128,"), FourRec("1,3,255,255,128,128,")}},
        {"negative length",
         1,
         -1,
         {FourRec("0,1,255,255,128,128,"), FourRec("1,3,255,255,128,128,")}},
        {"past the end", 3, 5, {FourRec("0,3,255,255,128,128,")}},
        {"everything", 0, 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPart track(0, nullptr);
        track.InsertClip(SourceClip(Four, 0, 4), 0, false);
        track.DeleteRange(c.Start, c.Len);
        EXPECT_EQ(Records(track), c.Left);
    }
}

// The track ends at 3, so 2 seconds of silence fill the gap up to 5 before the requested second is
// laid. Padding and span remain separate clips with a history line each.
TEST_F(TrackTest, InsertSpanOfSilencePastTheEndPadsTheGapFirst) {
    TPart track(0, &History);
    track.InsertClip(SourceClip(Four, 0, 3), 0, false);
    track.InsertSpan(nullptr, 5, 1);
    EXPECT_EQ(Records(track),
              (std::vector<std::string>{FourRec("0,3,255,255,128,128,"), "Nil,0,2,255,255,128,128,",
                                        "Nil,0,1,255,255,128,128,"}));
    EXPECT_EQ(track.Length, 6);
    EXPECT_EQ(Heads(), (std::vector<std::string>{"0,INS,1", "0,INS,2"}));
}

TEST_F(TrackTest, InsertSpanOfNoLengthOnlySplits) {
    TPart track(0, &History);
    track.InsertClip(SourceClip(Four, 0, 4), 0, false);
    // 1.2 seconds are exactly 13230 grid steps, so the cut stays at 1.2 in the records.
    track.InsertSpan(nullptr, 1.2L, 0);
    EXPECT_EQ(Records(track), (std::vector<std::string>{FourRec("0,1.2,255,255,128,128,"),
                                                        FourRec("1.2,2.8,255,255,128,128,")}));
    EXPECT_EQ(Heads(), (std::vector<std::string>{"0,DEL,0", "0,INS,0", "0,INS,1"}));
}

// The source track holds 3 seconds. A length of 2 keeps the first clip and half of the second,
// whose fade from 255 to 55 stops at 155; a length of 4.2 adds 1.2 seconds of silence.
TEST_F(TrackTest, InsertSpanCutsOrPadsTheSourceTrackToTheLength) {
    TPart source(0, nullptr);
    source.InsertClip(SourceClip(Ten, 2, 1, 200, 200), 0, false);
    source.InsertClip(SourceClip(Four, 0, 2, 255, 55), 1, false);
    const std::string tenA = Ten->FileName + ",2,1,200,200,128,128,";
    struct Case {
        const char* Name;
        Extended Len;
        std::vector<std::string> Inserted;
    };
    const Case cases[] = {
        {"cut inside the second clip", 2, {tenA, FourRec("0,1,255,155,128,128,")}},
        {"exact", 3, {tenA, FourRec("0,2,255,55,128,128,")}},
        {"padded", 4.2L, {tenA, FourRec("0,2,255,55,128,128,"), "Nil,0,1.2,255,255,128,128,"}},
        {"nothing", -2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPart track(1, nullptr);
        track.InsertClip(SilenceClip(2), 0, false);
        track.InsertSpan(&source, 1, c.Len);
        std::vector<std::string> expected{"Nil,0,1,255,255,128,128,"};
        expected.insert(expected.end(), c.Inserted.begin(), c.Inserted.end());
        expected.push_back("Nil,0,1,255,255,128,128,"); // the split happens in every case
        EXPECT_EQ(Records(track), expected);
        // Cutting inside the second clip has to work on a copy, or the source would come out
        // shortened.
        EXPECT_EQ(Records(source).size(), 2u); // the source track is not touched
    }
}

// A ramp is laid over the whole range and each clip gets its share: at 1 of 2 seconds 255 / 2 is
// cut to 127, and with the range ending at 4 the two clips end at 63 and 127.
TEST_F(TrackTest, VolumeRampsOverSeveralClipsAndPastTheEnd) {
    struct Case {
        const char* Name;
        int32_t A, B;
        Extended T1, T2;
        std::vector<std::string> Volumes; // fields 4 and 5 of each clip
    };
    const Case cases[] = {
        {"over two clips", 0, 255, 0, 2, {"0,127", "127,255"}},
        {"given right to left", 255, 0, 2, 0, {"0,127", "127,255"}},
        {"past the end keeps the slope", 0, 255, 0, 4, {"0,63", "63,127"}},
        {"inside the first clip",
         100,
         200,
         0.2L,
         0.8L,
         {"255,255", "100,200", "255,255", "255,255"}},
        {"empty range", 0, 255, 1, 1, {"255,255", "255,255"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPart track(0, nullptr);
        track.InsertClip(SourceClip(Four, 0, 1), 0, false);
        track.InsertClip(SilenceClip(1), 1, false);
        // The range ends are split first, which is why the range from 0.2 to 0.8 turns two clips
        // into four. An empty range returns without splitting, so both clips are unchanged.
        track.SetVolumeRamp(c.A, c.B, c.T1, c.T2);
        std::vector<std::string> volumes;
        for (const auto& clip : track.Clips)
            volumes.push_back(std::to_string(clip->VolumeStart) + "," +
                              std::to_string(clip->VolumeEnd));
        EXPECT_EQ(volumes, c.Volumes);
        EXPECT_EQ(track.Length, 2);
    }
}

// A share that should be whole but is calculated a hair too low would be cut to the next lower
// value, leaving a fade at 254 or 1 instead of 255 or 0. These ranges and cuts check the exact
// values at both ends.
TEST_F(TrackTest, RampsAndSplitsReachWholeValuesOnAnyGridTimes) {
    // Grid times whose sums miss the grid in the last bits; each share here is a whole number.
    struct Case {
        const char* Name;
        bool Balance;
        int32_t A, B;
        int64_t From, To;                // grid steps
        std::vector<std::string> Values; // start and end of each clip
    };
    const Case cases[] = {
        {"fade out over 79 steps", false, 255, 0, 1, 80, {"255,255", "255,0", "255,255"}},
        {"fade out over 183 steps", false, 255, 0, 1, 184, {"255,255", "255,0", "255,255"}},
        {"fade in", false, 0, 255, 1, 80, {"255,255", "0,255", "255,255"}},
        {"balance across the centre", true, -100, 100, 1, 81, {"0,0", "-100,0", "0,100", "0,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPart track(0, nullptr);
        track.InsertClip(SilenceClip(Steps(5000)), 0, false);
        if (c.Balance)
            track.SetBalanceRamp(c.A, c.B, Steps(c.From), Steps(c.To));
        else
            track.SetVolumeRamp(c.A, c.B, Steps(c.From), Steps(c.To));
        std::vector<std::string> values;
        for (const auto& clip : track.Clips)
            values.push_back(
                c.Balance
                    ? std::to_string(clip->BalanceStart) + "," + std::to_string(clip->BalanceEnd)
                    : std::to_string(clip->VolumeStart) + "," + std::to_string(clip->VolumeEnd));
        EXPECT_EQ(values, c.Values);
    }

    // A clip ending half a grid step past the range is not split there; its end value is still
    // the ramp's end, not 382 wrapped into a byte.
    {
        TPart track(0, nullptr);
        // The second clip starts at step 10 and is 1.5 steps long, so the ramp carried on to its
        // end would give 255 * 1.5.
        track.InsertClip(SilenceClip(Steps(10)), 0, false);
        track.InsertClip(SilenceClip(Steps(3) / 2), 1, false);
        track.SetVolumeRamp(0, 255, Steps(10), Steps(11));
        ASSERT_EQ(track.Count(), 2);
        EXPECT_EQ(track.Clips[1]->VolumeStart, 0);
        EXPECT_EQ(track.Clips[1]->VolumeEnd, 255);
    }

    // A third of the way into a clip ramping 255 to 0 is 170 (and -126 to 127 gives -42).
    for (const int64_t n : {15, 21, 30, 3000}) {
        SCOPED_TRACE(n);
        TPart track(0, nullptr);
        track.InsertClip(SilenceClip(Steps(n)), 0, false);
        track.Clips[0]->VolumeEnd = 0;
        track.Clips[0]->BalanceStart = -126;
        track.Clips[0]->BalanceEnd = 127;
        ASSERT_EQ(track.SplitAt(Steps(n / 3)), 0);
        EXPECT_EQ(track.Clips[0]->VolumeEnd, 170);
        EXPECT_EQ(track.Clips[1]->VolumeStart, 170);
        EXPECT_EQ(track.Clips[0]->BalanceEnd, -42);
    }
}

// Zero is reached half-way, at 1 second, and becomes a cut with balance 0 (written 128) on both
// sides. Neither clip then leans both ways.
TEST_F(TrackTest, BalanceRampSplitsAtTheZeroCrossing) {
    TPart track(0, &History);
    track.InsertClip(SourceClip(Four, 0, 2), 0, false);
    track.SetBalanceRamp(-100, 100, 0, 2);
    EXPECT_EQ(Records(track), (std::vector<std::string>{FourRec("0,1,255,255,28,128,"),
                                                        FourRec("1,1,255,255,128,228,")}));
    ExpectNoSignChange(track);
}

// Two cuts at the ends of the range, 0.4 and 1.6, are all that is expected. The middle clip holds
// 50 + 128 = 178 throughout and its neighbours keep the centre.
TEST_F(TrackTest, BalanceRampOfOneSideDoesNotSplitAtZero) {
    TPart track(0, nullptr);
    track.InsertClip(SourceClip(Four, 0, 2), 0, false);
    track.SetBalanceRamp(50, 50, 0.4L, 1.6L);
    EXPECT_EQ(Records(track), (std::vector<std::string>{FourRec("0,0.4,255,255,128,128,"),
                                                        FourRec("0.4,1.2,255,255,178,178,"),
                                                        FourRec("1.6,0.4,255,255,128,128,")}));
}

// From -1 to 127 over 55 steps the zero lies at 55 / 128 = 0.43 of a step, and from 1 to -128 over
// 83 steps at 0.64. No grid time falls on such a crossing, so the test asks for the signs and the
// total length and leaves the exact cuts open.
TEST_F(TrackTest, BalanceRampCrossingWithinOneGridStepStillLeansOneWayPerClip) {
    struct Case {
        const char* Name;
        int32_t A, B;
        Extended T1, T2;
    };
    const Case cases[] = {
        {"crossing in the first step", -1, 127, 0, Steps(55)},
        {"crossing in the first step, given right to left", 127, -1, Steps(55), 0},
        {"crossing in the first step, leaning right first", 1, -128, Steps(7), Steps(90)},
        {"a range of one step", -1, 127, Steps(10), Steps(11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPart track(0, nullptr);
        track.InsertClip(SourceClip(Four, 0, 1), 0, false);
        track.SetBalanceRamp(c.A, c.B, c.T1, c.T2);
        ExpectNoSignChange(track);
        EXPECT_NEAR(static_cast<double>(track.Length), 1, 1e-15);
    }
}

// Clearing records each clip's removal, last first; a track that is destroyed (its document
// closing) records nothing.
TEST_F(TrackTest, ClearingRecordsTheClipsLastFirstDestroyingRecordsNothing) {
    {
        // The clips go in unrecorded, so the history shows what Clear alone writes.
        TPart track(5, &History);
        for (int i = 0; i < 3; ++i)
            track.InsertClip(SilenceClip(1), i, false);
        track.Clear();
        EXPECT_EQ(track.Count(), 0);
        EXPECT_EQ(track.Length, 0);
        // Each index is the clip's position at the moment of removal. Undone from the last line
        // back, the clips return at 0, 1 and 2, each a valid position in the list as it then
        // stands.
        EXPECT_EQ(Heads(), (std::vector<std::string>{"5,DEL,2", "5,DEL,1", "5,DEL,0"}));
        // Emptied and the track filled again, so the destructor has three clips to dispose of and
        // any line it wrote would be found. The history belongs to the fixture and outlives the
        // track.
        History.clear();
        for (int i = 0; i < 3; ++i)
            track.InsertClip(SilenceClip(1), i, false);
    }
    EXPECT_TRUE(History.empty());
}

// A track's length is its clips' lengths added in order, as one sum from the first clip after
// every insertion and removal anywhere, on lengths off the grid whose sums round; also after
// clips changed directly and summed again, and after clips added behind the primitives' back.
TEST_F(TrackTest, LengthIsTheInOrderSumAfterEveryPrimitive) {
    // Adds in the same order and type as the track must. Adding or subtracting one length from a
    // kept total would round differently, and the comparisons below allow no difference.
    const auto inOrder = [](const TPart& Track) {
        Extended sum = 0;
        for (const auto& clip : Track.Clips)
            sum += clip->Length;
        return sum;
    };
    std::mt19937 random(11);
    // Dividing by 3 and then by 1 to 7 gives mostly fractions that binary numbers can't hold, so
    // the sums have something to round.
    const auto length = [&random] {
        return static_cast<Extended>(random() % 100000 + 1) / 3 / (random() % 7 + 1);
    };
    TPart track(0, nullptr);
    for (int step = 0; step < 600; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        // Any position from 0 to Count() is drawn, the last one meaning append. A removal has no
        // clip there, so it is held to Count() - 1.
        const auto at = static_cast<int32_t>(random() % static_cast<uint32_t>(track.Count() + 1));
        // Below five clips it always inserts, otherwise two times in three. That grows the list by
        // about one clip in three steps, enough to pass the 100 demanded below after 600 steps.
        if (track.Count() < 5 || random() % 3 != 0)
            track.InsertClip(SilenceClip(length()), at, false);
        else
            track.RemoveClip(std::min(at, track.Count() - 1), false);
        ASSERT_EQ(track.Length, inOrder(track));
    }
    ASSERT_GT(track.Count(), 100);
    EXPECT_NE(track.Length, [&track] { // the sum in another order differs: the test can tell
        Extended sum = 0;
        for (auto i = track.Clips.rbegin(); i != track.Clips.rend(); ++i)
            sum += (*i)->Length;
        return sum;
    }());

    // SetLength changes the clip without telling the track, so UpdateLength has to follow before
    // Length is read.
    track.Clips[3]->SetLength(length());
    track.UpdateLength();
    EXPECT_EQ(track.Length, inOrder(track));
    track.InsertClip(SilenceClip(length()), 50, false);
    EXPECT_EQ(track.Length, inOrder(track));

    // The clip put at the front changes every partial sum. The insertion at 7 must therefore add
    // up the whole list; going on from a sum remembered for position 7 would miss it.
    track.Clips.push_back(SilenceClip(length())); // as a project's clips are laid, then summed
    track.Clips.insert(track.Clips.begin(), SilenceClip(length()));
    track.InsertClip(SilenceClip(length()), 7, false);
    EXPECT_EQ(track.Length, inOrder(track));
    // The same for removal: the clip missing at 2 lies well before the one removed at the end, so
    // the earlier sums are out of date.
    track.Clips.erase(track.Clips.begin() + 2);
    track.RemoveClip(track.Count() - 1, false);
    EXPECT_EQ(track.Length, inOrder(track));
}

// The old content is removed and the copies inserted through the recorded primitives, so undo can
// bring the old clips back. The clips are new objects that share the source stream, and they take
// the scale of the receiving track, here 0.05.
TEST_F(TrackTest, CopyFromReplacesTheContentWithCopies) {
    TPart other(1, nullptr);
    other.InsertClip(SourceClip(Ten, 1, 2, 10, 20, 30, 40), 0, false);
    other.InsertClip(SilenceClip(0.5L), 1, false);
    TPart track(0, &History);
    track.SetScale(0.05L);
    track.InsertClip(SourceClip(Four, 0, 4), 0, false);

    track.CopyFrom(&other);
    EXPECT_EQ(Records(track), Records(other));
    EXPECT_NE(track.Clips[0].get(), other.Clips[0].get());
    EXPECT_EQ(track.Clips[0]->Source, other.Clips[0]->Source);
    EXPECT_EQ(track.Clips[1]->SecPerPixel, 0.05L);
    EXPECT_EQ(Heads(), (std::vector<std::string>{"0,DEL,0", "0,INS,0", "0,INS,1"}));

    History.clear();
    // Copying a track onto itself must stop before the clearing step, which would destroy the
    // clips about to be copied.
    track.CopyFrom(&track);
    EXPECT_EQ(Records(track), Records(other));
    EXPECT_TRUE(History.empty());

    track.CopyFrom(nullptr);
    EXPECT_EQ(track.Count(), 0);
}

TEST_F(TrackTest, UsesFileComparesTheExactName) {
    TPart track(0, nullptr);
    track.InsertClip(SilenceClip(1), 0, false);
    EXPECT_FALSE(track.UsesFile(Four->FileName));
    track.InsertClip(SourceClip(Four, 0, 1), 1, false);
    EXPECT_TRUE(track.UsesFile(Four->FileName));
    EXPECT_FALSE(track.UsesFile(Four->FileName + "x"));
    // Silence is written as "Nil" in records, but that is no file name, so the silent clip doesn't
    // count as using one.
    EXPECT_FALSE(track.UsesFile("Nil"));
}

// The scale has to arrive by three routes: the clip already there, the one inserted later and the
// two halves that the split creates.
TEST_F(TrackTest, SetScaleReachesEveryClipAndNewOnes) {
    TPart track(0, nullptr);
    track.InsertClip(SilenceClip(1), 0, false);
    track.SetScale(0.2L);
    track.InsertClip(SilenceClip(1), 1, false);
    track.SplitAt(0.5L);
    for (const auto& clip : track.Clips)
        EXPECT_EQ(clip->SecPerPixel, 0.2L);
}

// The lines lack the track number that history lines begin with. Redoing INS and undoing DEL
// insert a clip; undoing INS and redoing DEL remove one, for which the index is enough.
TEST_F(TrackTest, ReplayingLinesInsertsAndRemovesWithoutRecording) {
    TPart track(0, &History);
    track.RedoLine("INS,0,Nil,0,2,255,255,128,128,");
    track.UndoLine("DEL,1," + FourRec("1,2,10,20,0,255,"));
    EXPECT_EQ(Records(track),
              (std::vector<std::string>{"Nil,0,2,255,255,128,128,", FourRec("1,2,10,20,0,255,")}));
    EXPECT_EQ(track.Length, 4);

    track.UndoLine("XYZ,0,Nil,0,2,255,255,128,128,"); // an unknown kind does nothing
    track.RedoLine("DEL,9,");                         // nor an index outside the list
    EXPECT_EQ(track.Count(), 2);
    track.UndoLine("INS,0,Nil,0,2,255,255,128,128,");
    track.RedoLine("DEL,0,");
    EXPECT_EQ(track.Count(), 0);
    EXPECT_TRUE(History.empty());

    // Number errors and position errors are told apart: "x" and "zwei" can't be converted, while 3
    // is a number but lies beyond the end of an empty list. Either way the track stays empty.
    EXPECT_THROW(track.UndoLine("DEL,x,Nil,0,2,255,255,128,128,"), EConvertError);
    EXPECT_THROW(track.UndoLine("DEL,3,Nil,0,2,255,255,128,128,"), EListError);
    EXPECT_THROW(track.RedoLine("INS,0,Nil,0,zwei,255,255,128,128,"), EConvertError);
    EXPECT_EQ(track.Count(), 0);
}

// The silence keeps the length, volumes and balances, so clips behind it would keep their times.
// The start of 1 becomes 0, as there is no source left to start in.
TEST_F(TrackTest, AClipWhoseFileVanishedComesBackAsSilence) {
    TPart track(0, nullptr);
    track.UndoLine("DEL,0," + Dir.Path("gone.wav") + ",1,2.5,10,20,0,255,");
    EXPECT_EQ(Records(track), std::vector<std::string>{"Nil,0,2.5,10,20,0,255,"});
}

} // namespace
