// The document's edit commands over real WAV files: what each leaves on the tracks, in the
// history and on the clipboard, undo and redo of their groups, the selection and options
// dialogs driven as a user would, and errors that stop a command half way.
#include "BoxWatcher.h"
#include "EditCommandsFixture.h"
#include "edit/EditTexts.h"
#include "output/LowLVPCM.h"
#include <QAction>
#include <QApplication>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace editcmd;

namespace {

using TLayout = std::vector<std::string>;

// The first three fields of a history line ("0,DEL,1"), or a whole group mark.
std::vector<std::string> Heads(const TEditForm& Doc) {
    // Cuts each line at its third comma: the first find gives comma one, and the inner loop steps
    // to commas two and three. "0,DEL,0,Nil,x" becomes "0,DEL,0". A line with fewer commas ends
    // the search at npos, and substr then returns it whole, which is how group marks come through
    // uncut.
    std::vector<std::string> heads;
    for (const std::string& line : Doc.History.Lines) {
        size_t end = line.find(',');
        for (int field = 1; field < 3 && end != std::string::npos; ++field)
            end = line.find(',', end + 1);
        heads.push_back(line.substr(0, end));
    }
    return heads;
}

// Adds shorthands to the document fixture. The fixture owns the documents until TearDown, so the
// references handed out here stay valid for the whole test, also when a test makes several
// documents.
class EditCommands : public TDocuments {
protected:
    // A document whose tracks 0..Count-1 each hold the whole of Source.
    TEditForm& DocumentWith(TWavStream* Source, int32_t Count) {
        // The tracks share one stream. Laying leaves lines in the history that no command has put
        // into effect, so a test that compares the history has to reckon with them until its first
        // command drops them.
        TEditForm& doc = NewDocument();
        for (int32_t i = 0; i < Count; ++i)
            Lay(doc, i, Source);
        return doc;
    }
    // Writes the fields as given, without ordering the two times, so a test can set up a reversed
    // range or the state a drag leaves behind.
    static void SetRange(TEditForm& Doc, uint8_t Mode, Extended Start, Extended End) {
        Doc.SelectionMode = Mode;
        Doc.SelStart = Start;
        Doc.SelEnd = End;
    }
    // The index is not checked here, so the clipboard must hold that entry; where the number of
    // entries is in question, tests assert Count() first.
    static TLayout Entry(int32_t Index) { return Layout(*Clipboard->Items(Index)); }
};

// Deletes 2 to 5 s from two 10 s tracks. Each keeps 0 to 2 and 5 to 10, so 7 s remain, and the
// sound is compared with the source's bytes as well as the layout.
TEST_F(EditCommands, DeleteOnTwoTracksIsOneGroupThatOneUndoRestores) {
    TWavStream* a = Source("a.wav", 10);
    TEditForm& doc = DocumentWith(a, 2);
    Select(doc, {0, 1});
    SetRange(doc, SelHeaders, 2, 5);

    doc.DeleteSelection();

    for (int32_t t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        TPart& track = *doc.Tracks[size_t(t)];
        EXPECT_EQ(Layout(track), (TLayout{"a.wav@0+2000", "a.wav@5000+5000"}));
        EXPECT_EQ(track.Length, 7);
        EXPECT_EQ(Sound(track), Join({Span("a.wav", 0, 2), Span("a.wav", 5, 10)}));
    }
    EXPECT_EQ(doc.DocLength, 7);
    // The deleted range no longer exists, so the selection closes up to a point at its start.
    EXPECT_EQ(doc.SelStart, 2);
    EXPECT_EQ(doc.SelEnd, 2);
    EXPECT_TRUE(doc.Modified);
    // One track's share of the group. DEL,0 INS,0 INS,1 split the clip at 2 s; DEL,1 INS,1 INS,2
    // split the second half at 5 s; the last DEL,1 takes out the middle piece.
    const std::vector<std::string> seven = {"DEL,0", "INS,0", "INS,1", "DEL,1",
                                            "INS,1", "INS,2", "DEL,1"};
    // A single mark stands before the lines of both tracks, fifteen lines in all. That one mark is
    // what makes one undo restore both tracks; a mark for each track would need two.
    std::vector<std::string> expected = {std::string(MarkDelete)};
    for (const char* track : {"0,", "1,"})
        for (const std::string& line : seven)
            expected.push_back(track + line);
    EXPECT_EQ(Heads(doc), expected);
    // The cursor counts the lines in effect. At Count() there is nothing to redo, at 0 nothing to
    // undo, and the two menu actions are expected to follow it.
    EXPECT_EQ(doc.History.Cursor, doc.History.Count());
    EXPECT_TRUE(doc.U1->isEnabled());
    EXPECT_FALSE(doc.Repeat1->isEnabled());

    doc.UndoGroup();
    for (int32_t t = 0; t < 2; ++t) {
        EXPECT_EQ(Layout(*doc.Tracks[size_t(t)]), TLayout{"a.wav@0+10000"});
        EXPECT_EQ(Sound(*doc.Tracks[size_t(t)]), Span("a.wav", 0, 10));
    }
    EXPECT_EQ(doc.DocLength, 10);
    EXPECT_EQ(doc.History.Cursor, 0);
    EXPECT_FALSE(doc.U1->isEnabled());
    EXPECT_TRUE(doc.Repeat1->isEnabled());

    // Redo has to reach the same clips from the recorded lines alone, and bring the document's
    // length along with them.
    doc.RedoGroup();
    EXPECT_EQ(Layout(*doc.Tracks[1]), (TLayout{"a.wav@0+2000", "a.wav@5000+5000"}));
    EXPECT_EQ(doc.DocLength, 7);
    EXPECT_EQ(doc.History.Cursor, doc.History.Count());
}

// The source lasts 4 s and the range runs from 2 to 5. Clearing keeps the first 2 s and lays 3 s
// of silence, so the track grows by a second instead of stopping at its old end.
TEST_F(EditCommands, ClearPastTheEndOfATrackFillsWithSilence) {
    TEditForm& doc = DocumentWith(Source("b.wav", 4), 1);
    Select(doc, {0});
    SetRange(doc, SelTrack, 2, 5);

    doc.ClearSelection();

    EXPECT_EQ(Layout(*doc.Tracks[0]), (TLayout{"b.wav@0+2000", "Nil+3000"}));
    EXPECT_EQ(Sound(*doc.Tracks[0]), Join({Span("b.wav", 0, 2), Silence(3)}));
    EXPECT_EQ(doc.DocLength, 5);
    EXPECT_EQ(doc.SelEnd, 5); // the range stays
    EXPECT_EQ(doc.History.Lines.front(), MarkClear);
    EXPECT_TRUE(doc.Modified);

    doc.UndoGroup();
    // The undo must take back the growth too: one whole clip again, and a length of 4 s, not 5.
    EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"b.wav@0+4000"});
    EXPECT_EQ(doc.DocLength, 4);
}

TEST_F(EditCommands, PastesGiveTheKthSelectedTrackTheKthEntryAndTheRestSilence) {
    // One row is a copy from a two-track document and a paste into three tracks of 10 s. Start
    // equal to End pastes at a point, using the full copied length; a longer range limits the
    // paste to its own length.
    struct Case {
        const char* What;
        std::vector<int32_t> Copied; // tracks of the copy: 0 holds 2 s, 1 holds 10 s
        std::vector<int32_t> Targets;
        Extended Start, End;
        bool Overwrite;
        TLayout Track0, Track1, Track2;
    };
    // The state of a target track before the paste. It also serves as the expected layout of
    // unselected tracks and of each track after the undo.
    const TLayout whole = {"d.wav@0+10000"};
    const Case cases[] = {
        {"overwrite at a point with two entries into three tracks",
         {0, 1},
         {0, 1, 2},
         1,
         1,
         true,
         {"d.wav@0+1000", "c.wav@0+2000", "Nil+1000", "d.wav@4000+6000"},
         {"d.wav@0+1000", "a.wav@0+3000", "d.wav@4000+6000"},
         {"d.wav@0+1000", "Nil+3000", "d.wav@4000+6000"}},
        {"insert at a point with two entries into three tracks",
         {0, 1},
         {0, 1, 2},
         1,
         1,
         false,
         {"d.wav@0+1000", "c.wav@0+2000", "Nil+1000", "d.wav@1000+9000"},
         {"d.wav@0+1000", "a.wav@0+3000", "d.wav@1000+9000"},
         {"d.wav@0+1000", "Nil+3000", "d.wav@1000+9000"}},
        {"overwrite of a shorter range takes the entry's beginning",
         {1},
         {1},
         1,
         2,
         true,
         whole,
         {"d.wav@0+1000", "a.wav@0+1000", "d.wav@2000+8000"},
         whole},
        {"insert of a shorter range takes the entry's beginning",
         {1},
         {2},
         1,
         2,
         false,
         whole,
         whole,
         {"d.wav@0+1000", "a.wav@0+1000", "d.wav@1000+9000"}},
        {"overwrite past the end puts silence before the material",
         {1},
         {0},
         12,
         12,
         true,
         {"d.wav@0+10000", "Nil+2000", "a.wav@0+3000"},
         whole,
         whole},
    };
    // The streams are opened once and shared by the cases, while each case gets fresh documents,
    // so no edit carries over from one row to the next.
    TWavStream* c2 = Source("c.wav", 2);
    TWavStream* a10 = Source("a.wav", 10);
    TWavStream* d10 = Source("d.wav", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TEditForm& from = NewDocument();
        Lay(from, 0, c2);
        Lay(from, 1, a10);
        Select(from, c.Copied);
        // The copied range is 3 s, but track 0 holds only 2 s. Its entry is therefore shorter than
        // the clipboard's length, and a paste at a point fills the missing second with silence,
        // the Nil+1000 of the first two rows.
        SetRange(from, SelHeaders, 0, 3);
        from.CopySelection();
        ASSERT_EQ(Clipboard->Count(), int32_t(c.Copied.size()));

        TEditForm& doc = DocumentWith(d10, 3);
        Select(doc, c.Targets);
        SetRange(doc, SelTrack, c.Start, c.End);
        // The modes differ in what follows the pasted 3 s at 1 s: overwriting resumes the old clip
        // at 4 s (d.wav@4000+6000), inserting resumes it at 1 s (d.wav@1000+9000) and lengthens
        // the track.
        if (c.Overwrite)
            doc.PasteOverwrite();
        else
            doc.PasteInsert();

        EXPECT_EQ(Layout(*doc.Tracks[0]), c.Track0);
        EXPECT_EQ(Layout(*doc.Tracks[1]), c.Track1);
        EXPECT_EQ(Layout(*doc.Tracks[2]), c.Track2);
        // The expected length is worked out from the tracks, because it changes by row: 10 s for
        // an overwrite inside the track, 13 s for the insert at a point, 15 s for the paste at 12
        // s.
        Extended longest = 0;
        for (const auto& track : doc.Tracks)
            longest = std::max(longest, track->Length);
        EXPECT_EQ(doc.DocLength, longest);
        EXPECT_EQ(doc.History.Lines.front(), c.Overwrite ? MarkOverwrite : MarkInsert);
        EXPECT_EQ(doc.History.Cursor, doc.History.Count());
        EXPECT_TRUE(doc.Modified);
        EXPECT_EQ(Clipboard->Count(), int32_t(c.Copied.size())); // pasting leaves it

        doc.UndoGroup();
        for (size_t t = 0; t < 3; ++t)
            EXPECT_EQ(Layout(*doc.Tracks[t]), whole);
    }
}

TEST_F(EditCommands, PasteWithAnEmptyClipboardChangesNothing) {
    TEditForm& doc = DocumentWith(Source("a.wav", 10), 1);
    Select(doc, {0});
    SetRange(doc, SelTrack, 1, 2);
    // These are the lines left by laying the source. A command that began a group would drop them,
    // so finding them unchanged shows that the paste gave up before touching the history.
    const auto lines = doc.History.Lines;
    for (void (TEditForm::*paste)() : {&TEditForm::PasteOverwrite, &TEditForm::PasteInsert}) {
        (doc.*paste)();
        EXPECT_FALSE(doc.Modified);
        EXPECT_EQ(doc.History.Lines, lines); // not even truncated
        EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"a.wav@0+10000"});
    }
}

// Modified says whether the document differs from what was last opened or saved, wherever
// undo and redo lead, so closing asks only when there is something to lose.
TEST_F(EditCommands, ModifiedFollowsTheHistoryAgainstTheLastSaveOrOpen) {
    // SetSource opens the file as the document's own, which makes this the unmodified state that
    // later steps are measured against.
    TEditForm& doc = NewDocument();
    doc.SetSource(Source("a.wav", 10));
    Select(doc, {0});
    // The times are captured by value because the returned function runs after this call has
    // ended; references to the parameters would dangle.
    const auto deleteRange = [](Extended Start, Extended End) {
        return [Start, End](TEditForm& D) {
            SetRange(D, SelTrack, Start, End);
            D.DeleteSelection();
        };
    };
    const std::string saved = Dir.Path("saved.wav");
    // The steps run in order on one document, each starting where the last one ended, so moving or
    // dropping a row changes what the rows after it mean.
    const struct {
        const char* Step;
        std::function<void(TEditForm&)> Run;
        bool Modified;
    } steps[] = {
        {"opened", [](TEditForm&) {}, false},
        {"delete", deleteRange(1, 2), true},
        {"undo to what was opened", [](TEditForm& D) { D.UndoGroup(); }, false},
        {"redo", [](TEditForm& D) { D.RedoGroup(); }, true},
        {"save", [&](TEditForm& D) { ASSERT_TRUE(D.SaveToFile(saved)); }, false},
        {"undo past the save", [](TEditForm& D) { D.UndoGroup(); }, true},
        {"redo to what was saved", [](TEditForm& D) { D.RedoGroup(); }, false},
        {"paste of an empty clipboard", [](TEditForm& D) { D.PasteInsert(); }, false},
        {"undo", [](TEditForm& D) { D.UndoGroup(); }, true},
        // The same place in the history with other lines: what was saved is out of reach.
        {"another delete instead", deleteRange(3, 4), true},
        {"undo of that", [](TEditForm& D) { D.UndoGroup(); }, true},
    };
    // A failing ASSERT inside a step leaves only that step's lambda, so the loop still goes on to
    // compare Modified.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Step);
        step.Run(doc);
        EXPECT_EQ(doc.Modified, step.Modified);
    }
    doc.UndoGroup(); // back where it was opened, but that is not what was saved last
    EXPECT_TRUE(doc.Modified);
}

// The range is given backwards, 5 to 2. Copying puts it in order in the document itself, not just
// for its own use, and leaves tracks and history alone.
TEST_F(EditCommands, CopyOrdersTheRangeAndRecordsNothing) {
    TEditForm& doc = DocumentWith(Source("a.wav", 10), 1);
    Select(doc, {0});
    SetRange(doc, SelTrack, 5, 2);
    const auto lines = doc.History.Lines;

    doc.CopySelection();

    EXPECT_EQ(doc.SelStart, 2);
    EXPECT_EQ(doc.SelEnd, 5);
    ASSERT_EQ(Clipboard->Count(), 1);
    EXPECT_EQ(Entry(0), TLayout{"a.wav@2000+3000"});
    EXPECT_EQ(Clipboard->MaxLength, 3);
    EXPECT_EQ(doc.History.Lines, lines);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"a.wav@0+10000"});
}

// Tracks 0 and 1 are selected, but only track 1 has clips, so the clipboard gets one entry and not
// an empty one for track 0. Entries go by order of selection, not by track number: target 3
// receives the sound of track 1.
TEST_F(EditCommands, CopySkipsEmptyTracksAndThePasteFillsTheSecondTargetWithSilence) {
    TWavStream* a = Source("a.wav", 10);
    TEditForm& from = NewDocument();
    Lay(from, 1, a);
    Select(from, {0, 1});
    SetRange(from, SelHeaders, 2, 5);
    from.CopySelection();
    ASSERT_EQ(Clipboard->Count(), 1);
    EXPECT_EQ(Entry(0), TLayout{"a.wav@2000+3000"});

    TEditForm& to = NewDocument();
    Select(to, {3, 4});
    SetRange(to, SelHeaders, 1, 1);
    to.PasteOverwrite();

    for (const auto& track : to.Tracks) {
        SCOPED_TRACE(track->TrackIndex);
        if (track->TrackIndex == 3) {
            EXPECT_EQ(Layout(*track), (TLayout{"Nil+1000", "a.wav@2000+3000"}));
            EXPECT_EQ(Sound(*track), Join({Silence(1), Span("a.wav", 2, 5)}));
        } else if (track->TrackIndex == 4) {
            // The lead-in up to the paste point and the fill for the missing entry stay two
            // separate silent clips; they are not merged into one of 4 s.
            EXPECT_EQ(Layout(*track), (TLayout{"Nil+1000", "Nil+3000"}));
        } else {
            EXPECT_EQ(track->Count(), 0);
        }
    }
    EXPECT_EQ(to.DocLength, 4);
}

TEST_F(EditCommands, CopyOutsideARangeModeOrWithAnEmptyRangeKeepsTheClipboard) {
    struct Case {
        const char* What;
        uint8_t Mode;
        Extended Start, End;
    };
    const Case cases[] = {{"volume drag", SelVolumeDrag, 2, 5},
                          {"balance drag", SelBalanceDrag, 2, 5},
                          {"no selection", SelNone, 2, 5},
                          {"empty range", SelTrack, 3, 3}};
    // Puts a known second of c.wav on the clipboard. Each refused copy below must leave this entry
    // and its length in place, and as the clipboard is not refilled between cases, a copy that got
    // through would show.
    TWavStream* c2 = Source("c.wav", 2);
    TEditForm& earlier = DocumentWith(c2, 1);
    Select(earlier, {0});
    SetRange(earlier, SelTrack, 0, 1);
    earlier.CopySelection();
    TEditForm& doc = DocumentWith(Source("a.wav", 10), 1);
    Select(doc, {0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetRange(doc, c.Mode, c.Start, c.End);
        doc.CopySelection();
        ASSERT_EQ(Clipboard->Count(), 1);
        EXPECT_EQ(Entry(0), TLayout{"c.wav@0+1000"});
        EXPECT_EQ(Clipboard->MaxLength, 1);
    }
}

// A cut is a copy and a delete, but only the delete enters the history. Undo therefore restores
// the track and leaves the clipboard as it was.
TEST_F(EditCommands, CutRecordsOneDeleteGroupAndUndoKeepsTheClipboard) {
    TEditForm& doc = DocumentWith(Source("a.wav", 10), 1);
    Select(doc, {0});
    SetRange(doc, SelTrack, 2, 5);

    doc.CutSelection();

    EXPECT_EQ(Layout(*doc.Tracks[0]), (TLayout{"a.wav@0+2000", "a.wav@5000+5000"}));
    EXPECT_EQ(Entry(0), TLayout{"a.wav@2000+3000"});
    EXPECT_TRUE(doc.Modified);
    const auto heads = Heads(doc);
    EXPECT_EQ(heads.front(), MarkDelete);
    // Group marks start with a dash and clip lines with a track number, so this counts groups. Two
    // would mean that one undo takes back only part of the cut.
    EXPECT_EQ(std::count_if(heads.begin(), heads.end(),
                            [](const std::string& h) { return h.front() == '-'; }),
              1);

    doc.UndoGroup();
    EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"a.wav@0+10000"});
    EXPECT_EQ(doc.History.Cursor, 0);
    ASSERT_EQ(Clipboard->Count(), 1);
    EXPECT_EQ(Entry(0), TLayout{"a.wav@2000+3000"});

    // The cut material goes back in where it came from.
    SetRange(doc, SelTrack, 2, 5);
    // The range is as long as the 3 s entry, so the paste replaces like with like. Sound is
    // compared, not layout, since the track need not become a single clip again.
    doc.PasteOverwrite();
    EXPECT_EQ(Sound(*doc.Tracks[0]), Span("a.wav", 0, 10));
}

TEST_F(EditCommands, UndoOfARampPutsBackTheClipItSplit) {
    // Press and release may come in either order in time. Dragging from 5 s at 110 to 2 s at 200
    // must give the same ramp as 2 s at 200 to 5 s at 110, so times and values have to be swapped
    // together.
    struct Case {
        const char* What;
        void (TEditForm::*Apply)();
        Extended Start, End; // the drag's press and release times
        int32_t From, To;    // the values at press and release
        std::string_view Mark;
        TLayout Ramped;
    };
    const Case cases[] = {
        {"volume",
         &TEditForm::ApplyVolume,
         2,
         5,
         200,
         110,
         MarkVolume,
         {"a.wav@0+2000", "a.wav@2000+3000 v200>110", "a.wav@5000+5000"}},
        {"volume dragged to the left",
         &TEditForm::ApplyVolume,
         5,
         2,
         110,
         200,
         MarkVolume,
         {"a.wav@0+2000", "a.wav@2000+3000 v200>110", "a.wav@5000+5000"}},
        {"balance through the centre",
         &TEditForm::ApplyBalance,
         2,
         6,
         -100,
         100,
         MarkBalance,
         {"a.wav@0+2000", "a.wav@2000+2000 b-100>0", "a.wav@4000+2000 b0>100", "a.wav@6000+4000"}},
    };
    TWavStream* a = Source("a.wav", 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TEditForm& doc = DocumentWith(a, 2);
        // A ramp goes to the current track and needs no selected tracks; track 0 holds the same
        // clip to show that it is left alone.
        doc.CurrentTrack = 1;
        SetRange(doc, SelNone, c.Start, c.End); // as a drag leaves it
        doc.DragStartValue = c.From;
        doc.DragEndValue = c.To;

        (doc.*c.Apply)();

        // A balance drag from -100 to 100 over 2 to 6 s crosses zero halfway, at 4 s, and is split
        // there into two clips: -100 to 0 and 0 to 100.
        EXPECT_EQ(Layout(*doc.Tracks[1]), c.Ramped);
        EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"a.wav@0+10000"});
        // A balance is heard only in stereo; the mono sound tells only the volume.
        if (c.Apply == &TEditForm::ApplyVolume) {
            EXPECT_NE(Sound(*doc.Tracks[1]), Span("a.wav", 0, 10));
        }
        EXPECT_EQ(doc.History.Lines.front(), c.Mark);
        EXPECT_TRUE(doc.Modified);

        doc.UndoGroup();
        EXPECT_EQ(Layout(*doc.Tracks[1]), TLayout{"a.wav@0+10000"});
        EXPECT_EQ(Sound(*doc.Tracks[1]), Span("a.wav", 0, 10));
        doc.RedoGroup();
        EXPECT_EQ(Layout(*doc.Tracks[1]), c.Ramped);
    }
}

TEST_F(EditCommands, RampOfADragThatDidNotMoveRecordsNothing) {
    TEditForm& doc = DocumentWith(Source("a.wav", 10), 1);
    doc.CurrentTrack = 0;
    SetRange(doc, SelNone, 3, 3);
    doc.DragStartValue = doc.DragEndValue = 100;
    doc.ApplyVolume();
    doc.ApplyBalance();
    // Nothing is recorded, not even a mark without lines, which would give undo a step that does
    // nothing. The lines of laying the source are gone all the same.
    EXPECT_TRUE(doc.History.Lines.empty());
    EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"a.wav@0+10000"});
    EXPECT_FALSE(doc.Modified) << "nothing changed";
}

TEST_F(EditCommands, SplitHappensOnlyInTrackSelectionMode) {
    TWavStream* a = Source("a.wav", 10);
    // Walks the modes by number from SelNone to SelHeaders, so a mode numbered outside that span
    // would not be covered.
    for (uint8_t mode = SelNone; mode <= SelHeaders; ++mode) {
        SCOPED_TRACE(int(mode));
        TEditForm& doc = DocumentWith(a, 2);
        doc.CurrentTrack = 1;
        // The split happens at the start of the range, 3 s; the end at 6 s plays no part, hence
        // two pieces and not three.
        SetRange(doc, mode, 3, 6);
        doc.N1Click();
        EXPECT_EQ(doc.Modified, mode == SelTrack) << "only a split changes the document";
        EXPECT_EQ(Layout(*doc.Tracks[0]), TLayout{"a.wav@0+10000"});
        if (mode == SelTrack) {
            EXPECT_EQ(Layout(*doc.Tracks[1]), (TLayout{"a.wav@0+3000", "a.wav@3000+7000"}));
            EXPECT_EQ(Heads(doc), (std::vector<std::string>{std::string(MarkSplit), "1,DEL,0",
                                                            "1,INS,0", "1,INS,1"}));
            // Only the split needs undoing; after it, the check below the branches holds for each
            // mode.
            doc.UndoGroup();
        } else {
            // The lines of laying the sources were never in effect; the split drops them.
            EXPECT_TRUE(doc.History.Lines.empty());
        }
        EXPECT_EQ(Layout(*doc.Tracks[1]), TLayout{"a.wav@0+10000"});
    }
}

TEST_F(EditCommands, ACommandDropsTheUndoneGroups) {
    TEditForm& doc = DocumentWith(Source("a.wav", 10), 1);
    Select(doc, {0});
    SetRange(doc, SelTrack, 1, 2);
    doc.DeleteSelection();
    SetRange(doc, SelTrack, 3, 4);
    doc.ClearSelection();
    doc.UndoGroup();
    // The first undo takes back the clear and this one the delete, so both groups now lie ahead of
    // the cursor, open to redo.
    doc.UndoGroup();
    EXPECT_TRUE(doc.Repeat1->isEnabled());

    SetRange(doc, SelTrack, 5, 6);
    doc.DeleteSelection();

    EXPECT_EQ(Heads(doc).front(), MarkDelete);
    // The old and the new group both begin with the delete mark, so the first line alone would not
    // show that the undone groups are gone. The missing clear mark does.
    EXPECT_EQ(std::count(doc.History.Lines.begin(), doc.History.Lines.end(), MarkClear), 0);
    EXPECT_FALSE(doc.Repeat1->isEnabled());
    EXPECT_EQ(Layout(*doc.Tracks[0]), (TLayout{"a.wav@0+5000", "a.wav@6000+4000"}));
}

TEST_F(EditCommands, EveryCommandThatChangesClipsStopsPlaybackFirst) {
    // Copy is in the list although it changes no clips: it is held to the same rule of stopping
    // playback.
    const std::pair<const char*, void (TEditForm::*)()> commands[] = {
        {"undo", &TEditForm::UndoGroup},         {"redo", &TEditForm::RedoGroup},
        {"copy", &TEditForm::CopySelection},     {"overwrite", &TEditForm::PasteOverwrite},
        {"insert", &TEditForm::PasteInsert},     {"cut", &TEditForm::CutSelection},
        {"delete", &TEditForm::DeleteSelection}, {"clear", &TEditForm::ClearSelection},
        {"split", &TEditForm::SplitAtCursor},    {"volume", &TEditForm::ApplyVolume},
        {"balance", &TEditForm::ApplyBalance},
    };
    TWavStream* a = Source("a.wav", 10);
    for (const auto& [what, command] : commands) {
        SCOPED_TRACE(what);
        TEditForm& doc = DocumentWith(a, 1);
        Select(doc, {0});
        SetRange(doc, SelTrack, 2, 5);
        // Fills the clipboard before playback starts, so that the two pastes have material. It has
        // to come first, as copying would itself stop the playback.
        doc.CopySelection();
        doc.PlayCommand(0);
        ASSERT_TRUE(doc.Playing);
        // A handle other than zero shows that the device is really open, so the zero after the
        // command means that it was closed.
        ASSERT_NE(doc.LowLVPCM1->lhWaveOut(), 0u);
        (doc.*command)();
        EXPECT_FALSE(doc.Playing);
        EXPECT_EQ(doc.LowLVPCM1->lhWaveOut(), 0u);
    }
}

TEST_F(EditCommands, AFailingUndoLeavesTheDocumentFollowingItsTracks) {
    TEditForm& from = DocumentWith(Source("a.wav", 10), 1);
    Select(from, {0});
    SetRange(from, SelTrack, 0, 3);
    from.CopySelection();
    TEditForm& doc = DocumentWith(Source("b.wav", 4), 1);
    Select(doc, {0});
    SetRange(doc, SelTrack, 1, 1);
    doc.PasteInsert();
    // 4 s of b.wav and the 3 s inserted at 1 s. The insert splits the clip, so its group holds the
    // DEL line that is damaged next.
    ASSERT_EQ(doc.DocLength, 7);

    // A line whose record no longer reads: the walk takes the pasted clip and both halves of
    // the split out, then fails on the line that would put the source's clip back.
    auto del = std::find_if(doc.History.Lines.begin(), doc.History.Lines.end(),
                            [](const std::string& Line) { return Line.starts_with("0,DEL,"); });
    ASSERT_NE(del, doc.History.Lines.end());
    *del = "0,DEL,0,Nil,x,1,255,255,128,128,";
    // Taken as an index, because the history's cursor, compared with it below, is a position in
    // the same list.
    const auto failing = static_cast<int32_t>(del - doc.History.Lines.begin());
    TBoxWatcher boxes;
    // Goes through the menu action instead of calling UndoGroup, since the error is expected to
    // reach the user as a message box.
    doc.U1->trigger();
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(doc.Tracks[0]->Count(), 0);
    // The walk stopped with no clips on the track, and the document's length must follow that
    // half-undone state instead of staying at 7 s.
    EXPECT_EQ(doc.DocLength, 0);
    EXPECT_EQ(doc.History.Cursor, failing); // on the failed line; the mark stays before it
    EXPECT_TRUE(doc.Modified);
    EXPECT_TRUE(doc.U1->isEnabled());
}

} // namespace
