// Undo and redo bring back the selection of the group they walk over: undo the one its
// command ran with, redo the one the command left. The history keeps the selections beside its
// group marks, the project file and the recovery journal keep them in records of their own, so
// they come back after a reopen and after a crash too. Real WAV files, real files on disk.
#include "EditCommandsFixture.h"
#include "FirstVersionProject.h"
#include "document/JournalReplay.h"
#include "edit/EditTexts.h"
#include "files/FilesTexts.h"
#include "files/ProjectFile.h"
#include "files/RecoveryJournal.h"
#include <QLabel>
#include <gtest/gtest.h>

using namespace editcmd;

namespace {

class SelectionHistory : public TDocuments {
protected:
    // A document of 3 s of sound on tracks 0 and 1.
    TEditForm& ThreeSeconds() {
        TEditForm& doc = NewDocument();
        doc.SetSource(Source("a.wav", 3));
        Lay(doc, 1, Source("b.wav", 3));
        return doc;
    }
    static void SelectOn(TEditForm& Doc, int32_t Track, Extended From, Extended To) {
        Doc.CurrentTrack = Track;
        Doc.SelectionMode = SelTrack;
        Doc.SelStart = From;
        Doc.SelEnd = To;
        Select(Doc, {Track});
    }
    static TSelectionRecord Record(uint8_t Mode, int32_t Track, Extended From, Extended To,
                                   std::vector<int32_t> Tracks) {
        return {Mode, Track, From, To, std::move(Tracks)};
    }
    static void ExpectSelection(const TEditForm& Doc, const TSelectionRecord& Expected) {
        EXPECT_EQ(Doc.SelectionRecord(), Expected)
            << "mode " << int(Doc.SelectionMode) << " track " << Doc.CurrentTrack << " from "
            << double(Doc.SelStart) << " to " << double(Doc.SelEnd);
    }
};

TEST_F(SelectionHistory, UndoBringsBackTheSelectionACommandRanWithAndRedoTheOneItLeft) {
    TEditForm& doc = ThreeSeconds();
    SelectOn(doc, 0, 1.0L, 2.0L);
    doc.DeleteSelection();
    // All tracks, 0.5 s to 0.7 s.
    doc.CurrentTrack = -1;
    doc.SelectionMode = SelAll;
    doc.SelStart = 0.5L;
    doc.SelEnd = 0.7L;
    Select(doc, {0, 1});
    doc.ClearSelection();
    // Elsewhere meanwhile: a click on track 1.
    SelectOn(doc, 1, 2.5L, 2.5L);

    doc.UndoGroup();
    ExpectSelection(doc, Record(SelAll, -1, 0.5L, 0.7L, {0, 1}));
    EXPECT_EQ(doc.Position.Get(), 0.5L);
    // Shown: the status bar's selection panel and the shape over the view.
    EXPECT_EQ(doc.StatusPanels[6]->text(), "(0.500 - 0.700)");
    EXPECT_GT(doc.Select.width(), 0);
    doc.UndoGroup();
    ExpectSelection(doc, Record(SelTrack, 0, 1.0L, 2.0L, {0}));
    EXPECT_EQ(doc.StatusPanels[6]->text(), "(1.000 - 2.000)");
    // Redo: the delete left a cursor where its range began; the clear kept its range.
    doc.RedoGroup();
    ExpectSelection(doc, Record(SelTrack, 0, 1.0L, 1.0L, {0}));
    doc.RedoGroup();
    ExpectSelection(doc, Record(SelAll, -1, 0.5L, 0.7L, {0, 1}));
    EXPECT_EQ(doc.History.Selections.size(), 2u);
}

TEST_F(SelectionHistory, AGroupThatRecordsNothingKeepsNoSelectionAndANewCommandDropsTheUndone) {
    TEditForm& doc = ThreeSeconds();
    SelectOn(doc, 0, 1.0L, 2.0L);
    doc.DeleteSelection();
    // Beyond every track's end: nothing deleted, no group.
    SelectOn(doc, 0, 2.5L, 2.9L);
    doc.DeleteSelection();
    EXPECT_EQ(doc.History.Selections.size(), 1u);
    EXPECT_EQ(doc.History.LastGroup, -1);
    doc.UndoGroup();
    // A new command drops the undone group, its selections too.
    SelectOn(doc, 1, 0.1L, 0.2L);
    doc.ClearSelection();
    ASSERT_EQ(doc.History.Selections.size(), 1u);
    EXPECT_EQ(doc.History.Selections.begin()->second.Before, Record(SelTrack, 1, 0.1L, 0.2L, {1}));
}

// A volume ramp is dragged, not selected: its undo brings back its range on its track, as a
// selection there.
TEST_F(SelectionHistory, ARampsUndoSelectsItsRangeOnItsTrack) {
    TEditForm& doc = ThreeSeconds();
    doc.CurrentTrack = 1;
    doc.SelectionMode = SelVolumeDrag;
    doc.SelStart = 2.0L; // dragged to the left
    doc.SelEnd = 1.0L;
    doc.DragStartValue = 255;
    doc.DragEndValue = 0;
    Select(doc, {1});
    doc.ApplyVolume();
    doc.SetSelectionMode(SelNone);
    doc.UndoGroup();
    ExpectSelection(doc, Record(SelTrack, 1, 1.0L, 2.0L, {1}));
}

TEST_F(SelectionHistory, AProjectKeepsTheSelectionsOfItsGroups) {
    TEditForm& doc = ThreeSeconds();
    SelectOn(doc, 0, 1.0L, 2.0L);
    doc.DeleteSelection();
    SelectOn(doc, 1, 0.25L, 0.75L);
    doc.ClearSelection();
    const std::string path = Dir.Path("p.sorvane");
    ASSERT_TRUE(doc.SaveProjectTo(path));
    const auto kept = doc.History.Selections;
    const Bytes text = testwav::ReadFile(path);
    EXPECT_NE(std::string(text.begin(), text.end()).find("\nundoselection 0 2 0 "),
              std::string::npos);

    const TProjectData data = ReadProjectText(std::string(text.begin(), text.end()));
    EXPECT_EQ(data.GroupSelections, kept);
    TEditForm& again = NewDocument();
    again.LoadProject(data, {Dir.Path("a.wav"), Dir.Path("b.wav")});
    EXPECT_EQ(again.History.Selections, kept);
    again.UndoGroup();
    again.UndoGroup();
    ExpectSelection(again, Record(SelTrack, 0, 1.0L, 2.0L, {0}));

    // A project written before the records opens, and its undo leaves the selection alone.
    std::string old = AsFirstVersionProject(std::string(text.begin(), text.end()));
    while (old.find("undoselection") != std::string::npos) {
        const size_t at = old.find("undoselection");
        old.erase(at, old.find("end\n") - at);
    }
    TEditForm& older = NewDocument();
    older.LoadProject(ReadProjectText(old), {Dir.Path("a.wav"), Dir.Path("b.wav")});
    EXPECT_TRUE(older.History.Selections.empty());
    SelectOn(older, 1, 2.9L, 2.9L);
    older.UndoGroup();
    ExpectSelection(older, Record(SelTrack, 1, 2.9L, 2.9L, {1}));
}

TEST_F(SelectionHistory, TheJournalKeepsThemAndARecoveredDocumentUndoesAsTheLostOneWould) {
    SetJournalFolder(Dir.Path("journals"));
    struct TNoFolder {
        ~TNoFolder() { SetJournalFolder({}); }
    } noFolder;
    TEditForm& doc = ThreeSeconds();
    doc.BeginJournal();
    SelectOn(doc, 0, 1.0L, 2.0L);
    doc.DeleteSelection();
    SelectOn(doc, 1, 0.25L, 0.75L);
    doc.ClearSelection();
    doc.UndoGroup();
    const TJournalContent content = ReadJournal(doc.Journal->Path());
    ASSERT_EQ(content.StopLine, 0) << content.StopReason;

    TEditForm& back = NewDocument();
    std::vector<std::string> names;
    for (const TProjectSource& source : content.Snapshot.Sources)
        names.push_back(source.AbsolutePath);
    back.LoadProject(content.Snapshot, names);
    ApplyJournal(back, content);
    EXPECT_EQ(back.History.Selections, doc.History.Selections);
    ExpectSelection(back, doc.SelectionRecord());
    back.UndoGroup();
    ExpectSelection(back, Record(SelTrack, 0, 1.0L, 2.0L, {0}));
    back.RedoGroup();
    back.RedoGroup();
    ExpectSelection(back, Record(SelTrack, 1, 0.25L, 0.75L, {1}));
}

// A group's selection record that names a line that is no group's mark is refused with its
// line, and the journal is read up to the block before.
TEST_F(SelectionHistory, AJournalsGroupSelectionOnAnotherLineIsRefused) {
    SetJournalFolder(Dir.Path("journals"));
    struct TNoFolder {
        ~TNoFolder() { SetJournalFolder({}); }
    } noFolder;
    TEditForm& doc = ThreeSeconds();
    doc.BeginJournal();
    SelectOn(doc, 0, 1.0L, 2.0L);
    doc.DeleteSelection();
    SelectOn(doc, 0, 0.5L, 0.6L);
    doc.DeleteSelection();
    const Bytes bytes = testwav::ReadFile(doc.Journal->Path());
    std::string text(bytes.begin(), bytes.end());
    // The second block's record names the mark of its group; the line after it is a clip's.
    const size_t second = text.find("\nb ", text.find("\nb ") + 1);
    ASSERT_NE(second, std::string::npos) << text;
    const size_t number = second + 3;
    const size_t end = text.find(' ', number);
    const int mark = std::stoi(text.substr(number, end - number));
    text.replace(number, end - number, std::to_string(mark + 1));
    const TJournalContent content = ReadJournalText(text);
    EXPECT_EQ(content.Blocks.size(), 1u);
    EXPECT_EQ(content.StopReason, NotAMark);
    EXPECT_EQ(
        content.StopLine,
        1 + std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(second) + 1, '\n'));
}

} // namespace
