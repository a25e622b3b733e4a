// Under the thread and address sanitizers: the tracks change only while the view's worker is
// held. A shown document of many tracks, drawn at a far-out scale with each column's whole
// time read (so that lanes and overview bands are still being worked out when the next command
// comes), takes random commands; and a journal holding an options block followed by edits is
// replayed, again and again, into documents whose view is drawing.
#include "RandomCommands.h"
#include "document/JournalReplay.h"
#include "files/RecoveryJournal.h"
#include <QApplication>
#include <gtest/gtest.h>

using namespace editcmd;

namespace {

constexpr int32_t Tracks = 16;

class ViewChanges : public TDocuments {
protected:
    // A shown document of Tracks tracks over sources of their own, drawn whole column by
    // whole column at a scale that puts the document across the view: each redraw reads
    // every sample of the document, and keeps the worker busy for a while.
    TEditForm& DrawingDocument() {
        TEditForm& doc = NewDocument();
        doc.show();
        doc.resize(700, 500);
        QApplication::processEvents();
        doc.SetTrackCount(Tracks);
        for (int32_t t = 0; t < Tracks; ++t)
            Lay(doc, t,
                Source("s" + std::to_string(t) + ".wav", 30 + static_cast<uint32_t>(t % 5)));
        FarOut(doc);
        return doc;
    }
    static void FarOut(TEditForm& Doc) {
        Doc.SetWholeColumnPeaks(true);
        Doc.SetScale(Doc.DocLength / 600);
    }
    // Starts a redraw whose jobs run on while the caller goes on; whether some were left.
    static bool DrawingOn(TEditForm& Doc) {
        Doc.RedrawView();
        return Doc.ViewBusy();
    }
    static void ExpectSameDocument(TEditForm& Back, TEditForm& Doc) {
        ASSERT_EQ(Back.TrackCount(), Doc.TrackCount());
        for (int32_t t = 0; t < Doc.TrackCount(); ++t)
            EXPECT_EQ(Layout(*Back.Tracks[size_t(t)]), Layout(*Doc.Tracks[size_t(t)]));
        EXPECT_EQ(Back.History.Lines, Doc.History.Lines);
        EXPECT_EQ(Back.History.Cursor, Doc.History.Cursor);
        EXPECT_EQ(Back.SecPerPixel, Doc.SecPerPixel);
        EXPECT_TRUE(MixAll(Back) == MixAll(Doc));
    }
};

TEST_F(ViewChanges, RandomCommandsWhileTheLanesAndTheOverviewAreBeingDrawn) {
    TEditForm& doc = DrawingDocument();
    TRandomCommands commands;
    commands.Rng.seed(20261218u);
    int overlapping = 0;
    for (int step = 0; step < 200; ++step) {
        if (DrawingOn(doc)) ++overlapping;
        commands.RandomSelection(doc);
        commands.RandomCommand(doc);
        TRandomCommands::CheckInvariants(doc);
        if (HasFatalFailure()) return;
    }
    doc.FinishView();
    // Most commands met a worker still drawing: the test says nothing otherwise.
    EXPECT_GT(overlapping, 100);
}

TEST_F(ViewChanges, AJournalWithOptionsThenEditsIsReplayedWhileTheViewDraws) {
    const testwav::TempDir journals;
    SetJournalFolder(journals.Path(""));
    TEditForm& doc = DrawingDocument();
    doc.BeginJournal();
    ASSERT_TRUE(doc.Journal && doc.Journal->Healthy());
    // The options block first (another scale, more tracks), then edits over the tracks.
    DocumentSettings options = doc.Options();
    options.TrackCount = Tracks + 2;
    options.SecPerPixel = doc.SecPerPixel * 2;
    doc.TakeOptions(options);
    doc.JournalCommand(TJournalBlock::TKind::Options);
    TRandomCommands commands;
    commands.Rng.seed(7u);
    for (int step = 0; step < 40; ++step) {
        commands.RandomSelection(doc);
        commands.RandomCommand(doc);
    }
    const TJournalContent content = ReadJournal(doc.Journal->Path());
    SetJournalFolder({});
    ASSERT_EQ(content.StopLine, 0) << content.StopReason;
    ASSERT_GT(content.Blocks.size(), 20u);
    ASSERT_EQ(content.Blocks[0].Kind, TJournalBlock::TKind::Options);

    std::vector<std::string> names;
    for (const TProjectSource& source : content.Snapshot.Sources)
        names.push_back(source.AbsolutePath);
    int overlapping = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TEditForm& back = NewDocument();
        back.show();
        back.resize(700, 500);
        QApplication::processEvents();
        back.LoadProject(content.Snapshot, names);
        // At the snapshot's far-out scale, each column read whole.
        back.SetWholeColumnPeaks(true);
        if (DrawingOn(back)) ++overlapping;
        ApplyJournal(back, content);
        if (round % 25 == 0) ExpectSameDocument(back, doc);
        // Closed with the view still drawing the replayed document.
        Docs.pop_back();
        if (HasFailure()) return;
    }
    EXPECT_GT(overlapping, 50);
}

} // namespace
