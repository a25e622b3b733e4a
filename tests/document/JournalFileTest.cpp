// A document's recovery journal has a file only once the document has something to lose: one
// opened or made and not changed leaves nothing behind to be offered after a crash, while the
// file, once made, holds the document as it was opened and every command since. A program
// that ends without asking leaves the journals of modified documents for the next start.
#include "EditCommandsFixture.h"
#include "document/JournalReplay.h"
#include "files/RecoveryJournal.h"
#include <filesystem>
#include <gtest/gtest.h>

using namespace editcmd;

namespace {

class JournalFile : public TDocuments {
protected:
    void SetUp() override {
        TDocuments::SetUp();
        SetJournalFolder(Journals);
    }
    void TearDown() override {
        TDocuments::TearDown();
        SetJournalFolder({});
    }
    size_t Files() const {
        std::error_code error;
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(Journals, error))
            ++n;
        return n;
    }
    static void DeleteOnFirstTrack(TEditForm& Doc, Extended From, Extended To) {
        Doc.SelectionMode = SelAll;
        Doc.SelStart = From;
        Doc.SelEnd = To;
        Select(Doc, {0});
        Doc.DeleteSelection();
    }
    const std::string Journals = Dir.Path("journals");
};

TEST_F(JournalFile, IsMadeOnlyOnceTheDocumentHasSomethingToLose) {
    TEditForm& doc = NewDocument();
    doc.SetSource(Source("a.wav", 3));
    const Bytes opened = MixAll(doc);
    doc.BeginJournal();
    ASSERT_NE(doc.Journal, nullptr);
    EXPECT_TRUE(doc.Journal->Held());
    EXPECT_EQ(Files(), 0u);
    // A command that changes nothing: still nothing to lose.
    DeleteOnFirstTrack(doc, 3.5L, 4);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(Files(), 0u);
    // The first edit: the file, with the document as opened and both commands.
    DeleteOnFirstTrack(doc, 1, 2);
    ASSERT_EQ(Files(), 1u);
    EXPECT_FALSE(doc.Journal->Held());
    const TJournalContent content = ReadJournal(doc.Journal->Path());
    EXPECT_EQ(content.Blocks.size(), 2u);
    EXPECT_EQ(doc.Journal->Blocks(), 2);
    TEditForm& back = NewDocument();
    back.LoadProject(content.Snapshot, {Dir.Path("a.wav")});
    EXPECT_TRUE(MixAll(back) == opened);
    ApplyJournal(back, content);
    EXPECT_TRUE(MixAll(back) == MixAll(doc));
    // Back where it was opened, the file stays while the document lives, and goes with it.
    doc.UndoGroup();
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(Files(), 1u);
    Docs.clear();
    EXPECT_EQ(Files(), 0u);
}

TEST_F(JournalFile, AnEndWithoutQuestionsLeavesTheWorkOfModifiedDocumentsOnly) {
    TEditForm& kept = NewDocument();
    kept.SetSource(Source("a.wav", 2));
    kept.BeginJournal();
    DeleteOnFirstTrack(kept, 0.5L, 1);
    TEditForm& saved = NewDocument();
    saved.SetSource(Source("b.wav", 2));
    saved.BeginJournal();
    DeleteOnFirstTrack(saved, 0.5L, 1);
    saved.UndoGroup(); // nothing to lose any more, though its file was made
    TEditForm& untouched = NewDocument();
    untouched.SetSource(Source("c.wav", 2));
    untouched.BeginJournal();
    const Bytes mix = MixAll(kept);
    for (TEditForm* doc : {&kept, &saved, &untouched})
        doc->LeaveJournal();
    Docs.clear();

    std::vector<TLeftJournal> left = TakeLeftJournals();
    ASSERT_EQ(left.size(), 1u);
    const TJournalContent content = left[0].Read();
    EXPECT_EQ(content.Snapshot.FileName, Dir.Path("a.wav"));
    TEditForm& back = NewDocument();
    back.LoadProject(content.Snapshot, {Dir.Path("a.wav")});
    ApplyJournal(back, content);
    EXPECT_TRUE(MixAll(back) == mix);
    left[0].Remove();
}

} // namespace
