// The edit history: recording frames, the undo and redo walks, availability, odd lines.
#include "EditTestWav.h"
#include "audio/Errors.h"
#include "edit/EditHistory.h"
#include <gtest/gtest.h>
#include <stdexcept>

using namespace edittest;

namespace {

using TState = std::vector<std::vector<std::string>>;

class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePatternWav(Dir.Path("ten.wav"), 1, 11025, 8, 10 * 11025);
        Ten = OpenSource(Dir.Path("ten.wav"));
        // The index given to a track is the number that starts its history lines, and the walks
        // use it to find the track again.
        for (int32_t i = 0; i < 4; ++i)
            Tracks.push_back(std::make_unique<TPart>(i, &H.Lines));
        // As a document does when it opens a file: one recorded insertion, cursor left at 0.
        Tracks[0]->LaySource(Ten);
    }

    TState State() const {
        TState out;
        for (const auto& t : Tracks)
            out.push_back(Records(*t));
        return out;
    }
    // Going through RecordGroup puts a mark in front of the lines; changes made directly on a
    // track add lines without one.
    void Delete(int32_t Track, Extended Start, Extended Len) {
        H.RecordGroup(MarkDelete, [&] { Tracks[Track]->DeleteRange(Start, Len); });
    }
    void Split(int32_t Track, Extended Time) {
        H.RecordGroup(MarkSplit, [&] { Tracks[Track]->SplitAt(Time); });
    }

    TClipUnitScope Unit;
    TempDir Dir;
    TWavStream* Ten = nullptr;
    TEditHistory H; // declared before the tracks, which record into it as they go
    std::vector<std::unique_ptr<TPart>> Tracks;
};

TEST_F(HistoryTest, TheOpeningLineIsNotUndoableAndGoesWithTheFirstCommand) {
    EXPECT_EQ(H.Count(), 1);
    EXPECT_EQ(H.Cursor, 0);
    EXPECT_FALSE(H.CanUndo());
    // One line after the cursor is not enough for a redo, and with the cursor at 0 there is
    // nothing to undo.
    EXPECT_FALSE(H.CanRedo());
    Split(0, 4);
    // The group is written at cursor 0, so the opening insertion is dropped and the mark becomes
    // the first line. The count of 4 is the mark plus the three lines of a split.
    EXPECT_EQ(H.Lines.front(), MarkSplit);
    EXPECT_EQ(H.Count(), 4);
    EXPECT_EQ(H.Cursor, 4);
    EXPECT_TRUE(H.CanUndo());
    EXPECT_FALSE(H.CanRedo());
}

TEST_F(HistoryTest, UndoAndRedoOfADeleteOnTwoTracks) {
    Tracks[1]->CopyFrom(Tracks[0].get());
    // The cursor is still at 0, so this drops the setup lines and leaves the history empty.
    H.TruncateHistory();
    const TState before = State();
    H.RecordGroup(MarkDelete, [&] {
        Tracks[0]->DeleteRange(2, 3);
        Tracks[1]->DeleteRange(2, 3);
    });
    const TState after = State();
    // Each track records 7 lines: three for the split at 2, three for the split at 5, and one for
    // removing the clip between them. The single mark covers both tracks.
    EXPECT_EQ(H.Count(), 1 + 7 + 7);
    EXPECT_EQ(Tracks[1]->Length, 7);

    H.UndoGroup(Tracks);
    EXPECT_EQ(State(), before);
    // Undo moves the cursor back onto the group's mark but keeps the lines, which redo needs.
    EXPECT_EQ(H.Cursor, 0);
    EXPECT_EQ(H.Lines[H.Cursor], MarkDelete);
    EXPECT_FALSE(H.CanUndo());
    EXPECT_TRUE(H.CanRedo());

    H.RedoGroup(Tracks);
    EXPECT_EQ(State(), after);
    EXPECT_EQ(H.Cursor, H.Count());
}

TEST_F(HistoryTest, ACommandThatChangesNothingLeavesNoGroupButDropsUndoneOnes) {
    Split(0, 1);
    Split(0, 2);
    H.UndoGroup(Tracks);
    const int32_t kept = H.Cursor;
    Delete(0, 20, 1); // beyond the end of the track
    EXPECT_EQ(H.Count(), kept);
    EXPECT_EQ(H.Cursor, kept);
    EXPECT_FALSE(H.CanRedo());
}

TEST_F(HistoryTest, ANewCommandAfterTwoUndosDropsBothGroups) {
    Split(0, 1);
    Split(0, 2);
    H.UndoGroup(Tracks);
    H.UndoGroup(Tracks);
    EXPECT_EQ(H.Cursor, 0);
    Split(0, 3);
    EXPECT_EQ(H.Count(), 4);
    EXPECT_FALSE(H.CanRedo());
    EXPECT_EQ(Tracks[0]->Count(), 2);
}

TEST_F(HistoryTest, RedoAppliesOneGroupAndStopsOnTheNextMark) {
    std::vector<TState> states{State()};
    for (int t = 1; t <= 3; ++t) {
        Split(0, t);
        states.push_back(State());
    }
    for (int g = 3; g >= 1; --g) {
        H.UndoGroup(Tracks);
        // states[g] is the state after g splits, so undoing split g must give states[g - 1].
        EXPECT_EQ(State(), states[g - 1]);
    }
    EXPECT_EQ(H.Cursor, 0);
    H.UndoGroup(Tracks); // nothing left: no change
    EXPECT_EQ(H.Cursor, 0);

    H.RedoGroup(Tracks);
    EXPECT_EQ(State(), states[1]);
    // Each split takes 4 lines, so the first group fills 0 to 3 and the walk halts on the mark at
    // 4 without applying that group.
    EXPECT_EQ(H.Cursor, 4);
    EXPECT_EQ(H.Lines[H.Cursor], MarkSplit);
    EXPECT_TRUE(H.CanRedo());
    H.RedoGroup(Tracks);
    H.RedoGroup(Tracks);
    EXPECT_EQ(State(), states[3]);
    EXPECT_EQ(H.Cursor, H.Count());
    H.RedoGroup(Tracks); // nothing left
    EXPECT_EQ(H.Cursor, H.Count());
}

TEST_F(HistoryTest, Availability) {
    H.Lines = {"-,a", "0,INS,0,Nil,0,1,255,255,128,128,", "-,b",
               "0,DEL,0,Nil,0,1,255,255,128,128,"};
    // Positions outside 0 to 4 are clamped: 9 becomes 4 and -2 becomes 0. In each case redo is
    // available only with at least two lines from the cursor on, so position 2 allows it and
    // position 3, with one line left, does not.
    const std::tuple<int64_t, int32_t, bool, bool> cases[] = {
        {0, 0, false, true}, {2, 2, true, true},  {3, 3, true, false},
        {4, 4, true, false}, {9, 4, true, false}, {-2, 0, false, true},
    };
    for (const auto& [position, cursor, undo, redo] : cases) {
        SCOPED_TRACE(position);
        H.SetHistoryCursor(position);
        EXPECT_EQ(H.Cursor, cursor);
        EXPECT_EQ(H.CanUndo(), undo);
        EXPECT_EQ(H.CanRedo(), redo);
    }
}

TEST_F(HistoryTest, ASplitIsThreeLinesAndItsUndoPutsTheOldClipBack) {
    H.TruncateHistory();
    const TState before = State();
    Split(0, 2.5L);
    ASSERT_EQ(H.Count(), 4);
    // The whole clip goes out at index 0, then its left part comes in at 0 and its right part at
    // 1. Undo reads these lines backwards, turning insertions into removals and the deletion into
    // an insertion, so the DEL line must hold the full clip record.
    EXPECT_EQ(H.Lines[1].substr(0, 8), "0,DEL,0,");
    EXPECT_EQ(H.Lines[2].substr(0, 8), "0,INS,0,");
    EXPECT_EQ(H.Lines[3].substr(0, 8), "0,INS,1,");
    H.UndoGroup(Tracks);
    EXPECT_EQ(State(), before);
}

TEST_F(HistoryTest, LinesOfRemovedTracksAreSkippedUntilTheTrackComesBack) {
    Tracks[3]->CopyFrom(Tracks[0].get());
    H.TruncateHistory();
    Split(3, 4);
    Split(0, 5);
    const TState afterSplits = State();
    const int32_t cursor = H.Cursor;

    // The options take track 3 away: its clips go as DEL lines after the cursor, no mark.
    Tracks.back()->Clear();
    Tracks.pop_back();
    EXPECT_EQ(H.Cursor, cursor);
    EXPECT_EQ(H.Count(), cursor + 2);
    EXPECT_EQ(H.Lines.back().substr(0, 8), "3,DEL,0,");
    EXPECT_TRUE(H.CanRedo());
    // The two DEL lines name track 3, which is gone, so the walk passes over them and track 0
    // keeps its two clips.
    H.RedoGroup(Tracks);
    EXPECT_EQ(H.Cursor, H.Count());
    EXPECT_EQ(Tracks[0]->Count(), 2);

    // The track comes back empty with the old index: the walk applies the lines to it.
    Tracks.push_back(std::make_unique<TPart>(3, &H.Lines));
    // From cursor 10 the walk puts both clips back into track 3. No mark precedes those DEL lines,
    // so it goes on through the split of track 0 to the mark at 4.
    H.UndoGroup(Tracks); // the DEL lines, then the split of track 0
    EXPECT_EQ(Records(*Tracks[3]), afterSplits[3]);
    EXPECT_EQ(Tracks[0]->Count(), 1);
    Tracks.back()->Clear();
    Tracks.pop_back();
    H.UndoGroup(Tracks); // the split of track 3, skipped while the track is gone
    // Skipped lines still move the cursor, so the walk reaches the mark at 0 although nothing was
    // changed.
    EXPECT_EQ(H.Cursor, 0);
    EXPECT_EQ(Tracks[0]->Count(), 1);
}

TEST_F(HistoryTest, AMalformedLineStopsTheWalkWithTheLinesAfterItReplayed) {
    H.Lines = {"-,x", "0,INS,oops,Nil,0,1,255,255,128,128,", "1,INS,0,Nil,0,1,255,255,128,128,"};
    // This clip gives the last line, an insertion on track 1, something to remove when it is
    // undone.
    Tracks[1]->InsertClip(SilenceClip(1), 0, false);
    H.SetHistoryCursor(3);
    EXPECT_THROW(H.UndoGroup(Tracks), EConvertError);
    EXPECT_EQ(H.Cursor, 1);
    EXPECT_EQ(Tracks[1]->Count(), 0);

    H.Lines[1] = "zero,INS,0,Nil,0,1,255,255,128,128,";
    H.SetHistoryCursor(0);
    EXPECT_THROW(H.RedoGroup(Tracks), EConvertError);
    // Going forward, the cursor passes the mark and again stops on the line that failed, this time
    // over its track number.
    EXPECT_EQ(H.Cursor, 1);
}

TEST_F(HistoryTest, AFailingCommandKeepsWhatItDidUndoable) {
    H.TruncateHistory();
    const TState before = State();
    EXPECT_THROW(H.RecordGroup(MarkDelete,
                               [&] {
                                   Tracks[0]->DeleteRange(1, 1);
                                   throw std::runtime_error("failed half-way");
                               }),
                 std::runtime_error);
    // RecordGroup lets the exception through but keeps the mark and the lines recorded before it.
    // The finished deletion is therefore an ordinary group that undo can take back.
    EXPECT_EQ(H.Cursor, H.Count());
    EXPECT_EQ(H.Lines.front(), MarkDelete);
    H.UndoGroup(Tracks);
    EXPECT_EQ(State(), before);
}

} // namespace
