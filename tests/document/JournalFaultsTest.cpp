// Journals and projects as a damaged disk, a hostile user or a second program leave them: a
// journal or project that is a link to a device, a named pipe or a folder is refused at once;
// a journal whose blocks are damaged reads up to the last good block, with the line and the
// reason; a left journal is held by one taker only; and a journal that cannot be written is
// told once per document, begun again at the next command, and said to be back.
#include "BoxWatcher.h"
#include "HostileFiles.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "document/DocumentTexts.h"
#include "document/UEditForm.h"
#include "files/FilesTexts.h"
#include "files/RecoveryJournal.h"
#include "files/RegularFile.h"
#include <QLabel>
#include <QStatusBar>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using testwav::Bytes;

class JournalFaults : public testing::Test {
protected:
    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
};

TEST_F(JournalFaults, FilesThatAreNotRegularAreRefusedAtOnceAndUnread) {
    for (const std::string& path : HostileFiles(Dir.Path("hostile"), ".sorvane-journal")) {
        SCOPED_TRACE(path);
        const TPipeRescue rescue(path);
        const TFileRead read = ReadRegularFile(path, MaxJournalFileSize);
        EXPECT_EQ(read.Status, TFileReadStatus::NotRegular);
        EXPECT_TRUE(read.Bytes.empty());
        try {
            ReadJournal(path);
            ADD_FAILURE() << "read as a journal";
        } catch (const EProjectLineError& e) {
            EXPECT_EQ(e.Line, 0);
            EXPECT_EQ(std::string(e.what()), JournalNotRegular);
        }
        EXPECT_FALSE(rescue.Rescued) << "blocked on the pipe";
    }
    // None of them is offered, and the offer does not wait on the pipe.
    SetJournalFolder(Dir.Path("hostile"));
    {
        const TPipeRescue rescue(Dir.Path("hostile/pipe.sorvane-journal"));
        EXPECT_TRUE(TakeLeftJournals().empty());
        EXPECT_FALSE(rescue.Rescued);
    }
    SetJournalFolder({});
}

// A regular file that reports a size of 0 and holds more (a file of /proc), and one that
// grows past the cap: the cap holds for what is read.
TEST_F(JournalFaults, TheSizeCapHoldsWhileReadingNotOnlyBefore) {
    ASSERT_EQ(std::filesystem::file_size("/proc/self/maps"), 0u);
    EXPECT_EQ(ReadRegularFile("/proc/self/maps", 64).Status, TFileReadStatus::TooLarge);
    EXPECT_EQ(ReadRegularFile("/proc/self/maps", 1 << 24).Status, TFileReadStatus::Read);

    const std::string path = Dir.Write("exact", Bytes(1000, 'a'));
    EXPECT_EQ(ReadRegularFile(path, 1000).Status, TFileReadStatus::Read);
    EXPECT_EQ(ReadRegularFile(path, 1000).Bytes, std::string(1000, 'a'));
    EXPECT_EQ(ReadRegularFile(path, 999).Status, TFileReadStatus::TooLarge);
    EXPECT_EQ(ReadRegularFile(Dir.Path("none"), 999).Status, TFileReadStatus::Missing);
}

// The beginning of every journal below: a snapshot of a document of two tracks, and one good
// block.
std::string JournalHead() {
    TProjectData data;
    data.Options.TrackCount = 2;
    return "sorvane-journal 1\n" + WriteProjectText(data) + "u\ns 0 0 0 0\n. 0 0\n";
}

int64_t LineCount(const std::string& Text) {
    return static_cast<int64_t>(SplitLines(Text).size());
}

TEST_F(JournalFaults, DamagedBlocksStopTheReadingAtTheirLineWithTheReason) {
    const std::string head = JournalHead();
    const int64_t first = LineCount(head) + 1; // the damaged block's first line
    const struct {
        const char* What;
        std::string Block;
        int64_t Line; // from the block's first line; -1: read to the end
        std::string Reason;
    } cases[] = {
        {"0 channels in the options record",
         "o\nformat 0 44100 16\ntracks 2\nview 0.01 1 0 0\ns 0 0 0 0\n. 0 0\n", 1,
         OutOfRange + "0"},
        {"0 channels in the old one-line options record", "o 0 44100 16 2 0.01 1 0 0\n", 0,
         OutOfRange + "0"},
        {"12 bits", "o\nformat 2 44100 12\ntracks 2\nview 0.01 1 0 0\n", 1, OutOfRange + "12"},
        {"a rate above the highest", "o\nformat 2 4000001 16\ntracks 2\nview 0.01 1 0 0\n", 1,
         OutOfRange + "4000001"},
        {"no tracks", "o\nformat 2 44100 16\ntracks 0\nview 0.01 1 0 0\n", 2, OutOfRange + "0"},
        {"a selection mode out of range", "u\ns 9 0 0 0\n. 0 0\n", 1, OutOfRange + "9"},
        {"a current track out of range", "u\ns 0 300 0 0\n. 0 0\n", 1, OutOfRange + "300"},
        {"a selection time past any document", "u\ns 0 0 0 1e12\n. 0 0\n", 1, OutOfRange + "1e12"},
        {"selected tracks out of order", "u\ns 0 0 0 0 1 0\n. 0 0\n", 1, TracksOutOfOrder},
        {"a cursor past the history", "u\ns 0 0 0 0\n. 2 3\n", 2, OutOfRange + "3"},
        {"a negative history cut", "g -1\n", 0, OutOfRange + "-1"},
        {"a history line of another kind", "g 0\nl 0,XYZ,0,a,\n", 1, HistoryLineKindWrong},
        {"a history line of a track out of range", "g 0\nl 300,DEL,0,a,\n", 1,
         OutOfRange + "300,DEL,0,a,"},
        {"a history line with a NUL escape", "g 0\nl -,a%00\n", 1, BadPath},
        {"a clip's times out of range", "g 0\nl -,a\nx 0 0 0 -1\n", 2, OutOfRange + "-1"},
        {"a selection before the block's kind", "s 0 0 0 0\n. 0 0\n", 0, JournalRecordOutOfPlace},
        {"two kinds in one block", "u\nr\n", 1, JournalRecordOutOfPlace},
        {"an end without a selection", "u\n. 0 0\n", 1, JournalRecordOutOfPlace},
        {"a history line after the selection", "g 0\ns 0 0 0 0\nl -,a\n", 2,
         JournalRecordOutOfPlace},
        {"a NUL byte", std::string("u\n\0\n", 4), 1, ControlCharacter},
        {"a control byte", "u\ns 0 0 0 0\x07\n", 1, ControlCharacter},
        {"an unknown record", "z\n", 0, JournalUnknownRecord},
        {"a record run on", "uu\n", 0, JournalUnknownRecord},
        {"a field too many", "u 1\n", 0, FieldCountWrong},
        {"a block cut short at the end", "u\ns 0 0 0 0\n", -1, ""},
        {"its last line cut short", "u\ns 0 0 0 0\n. 0 0", -1, ""},
        {"options cut short at the end", "o\nformat 2 44100 16\n", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TJournalContent content = ReadJournalText(head + c.Block);
        ASSERT_EQ(content.Blocks.size(), 1u);
        EXPECT_EQ(content.Blocks[0].Kind, TJournalBlock::TKind::Undone);
        EXPECT_EQ(content.StopLine, c.Line < 0 ? 0 : first + c.Line);
        EXPECT_EQ(content.StopReason, c.Reason);
    }
}

TEST_F(JournalFaults, ALeftJournalIsHeldByOneTakerAtATime) {
    SetJournalFolder(Dir.Path("journals"));
    std::filesystem::create_directories(Dir.Path("journals"));
    const std::string text = JournalHead();
    testwav::WriteFile(Dir.Path("journals/left.sorvane-journal"), Bytes(text.begin(), text.end()));
    {
        const std::vector<TLeftJournal> first = TakeLeftJournals();
        ASSERT_EQ(first.size(), 1u);
        EXPECT_TRUE(TakeLeftJournals().empty()) << "taken twice while the first holds it";
        EXPECT_EQ(first[0].Read().Blocks.size(), 1u);
    }
    // Let go: the next start may take it.
    std::vector<TLeftJournal> again = TakeLeftJournals();
    ASSERT_EQ(again.size(), 1u);
    again[0].Remove();
    again.clear();
    EXPECT_TRUE(TakeLeftJournals().empty());
    SetJournalFolder({});
}

// A document whose journal cannot be written: made in a folder that cannot be, then a write
// that fails with the disk's error (a file size limit stands for a full disk: root writes
// anywhere else).
class BrokenJournal : public JournalFaults {
protected:
    void SetUp() override {
        const std::string take = Dir.Write(
            "take.wav", testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 2 * 11025, 1)));
        Doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
        Doc->SetSource(FindOrOpenSource(take));
    }
    void TearDown() override {
        Doc.reset();
        SetJournalFolder({});
    }
    void Delete(Extended From, Extended To) {
        Doc->SelectionMode = SelAll;
        Doc->SelStart = From;
        Doc->SelEnd = To;
        Doc->Tracks[0]->Selected = true;
        Doc->DeleteSelection();
    }
    QLabel& Note() const {
        return *Doc->StatusBar1->findChild<QLabel*>(QStringLiteral("JournalNote"));
    }
    std::unique_ptr<TEditForm> Doc;
};

TEST_F(BrokenJournal, AFolderThatCannotBeMadeIsToldOnceAndTriedAgainAtEachCommand) {
    // A file where the folder's parent should be: not even root makes the folder.
    testwav::WriteFile(Dir.Path("data"), Bytes(1, 'x'));
    const std::string folder = Dir.Path("data/recovery");
    SetJournalFolder(folder);
    TBoxWatcher watcher;
    Doc->BeginJournal();
    ASSERT_NE(Doc->Journal, nullptr);
    // Nothing to lose yet: no file is needed, nothing is told.
    EXPECT_TRUE(Doc->Journal->Healthy());
    EXPECT_TRUE(watcher.Shown.empty());

    Delete(0.1L, 0.2L); // the first change needs the file, which cannot be made
    EXPECT_FALSE(Doc->Journal->Healthy());
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(watcher.Shown[0].Text, JournalBrokenText.arg(QString::fromStdString(folder)));
    EXPECT_TRUE(watcher.Shown[0].Detail.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    EXPECT_EQ(Note().text(), JournalBrokenStatus);
    EXPECT_FALSE(Note().isHidden());

    Delete(0.1L, 0.2L); // still no folder: no second box
    EXPECT_FALSE(Doc->Journal->Healthy());
    EXPECT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(Note().text(), JournalBrokenStatus);

    std::filesystem::remove(Dir.Path("data"));
    Delete(0.1L, 0.2L);
    ASSERT_TRUE(Doc->Journal->Healthy());
    EXPECT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(Note().text(), JournalBackStatus);
    EXPECT_FALSE(Note().isHidden());
    // Begun again from the document as it is: every delete is in its snapshot.
    const TJournalContent content = ReadJournal(Doc->Journal->Path());
    EXPECT_EQ(content.Snapshot.Cursor, Doc->History.Cursor);
    EXPECT_EQ(content.Snapshot.Clips.size(), Doc->Tracks[0]->Clips.size());
}

TEST_F(BrokenJournal, AWriteThatFailsIsToldOnceAndTheJournalBeginsAgain) {
    SetJournalFolder(Dir.Path("journals"));
    Doc->BeginJournal();
    ASSERT_TRUE(Doc->Journal->Healthy());
    const std::string before = Doc->Journal->Path();
    TBoxWatcher watcher;
    {
        // Every write past a few bytes fails with EFBIG, as on a full disk with ENOSPC.
        struct TSizeLimit {
            TSizeLimit() {
                ::getrlimit(RLIMIT_FSIZE, &Old);
                Handler = std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{16, Old.rlim_max};
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            ~TSizeLimit() {
                ::setrlimit(RLIMIT_FSIZE, &Old);
                std::signal(SIGXFSZ, Handler);
            }
            rlimit Old{};
            void (*Handler)(int) = nullptr;
        } limit;
        Delete(0.1L, 0.2L);
        EXPECT_FALSE(Doc->Journal->Healthy());
        Delete(0.1L, 0.2L); // begun again, and failed again: told once
        EXPECT_FALSE(Doc->Journal->Healthy());
    }
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(watcher.Shown[0].Text,
              JournalBrokenText.arg(QString::fromStdString(Dir.Path("journals"))));
    EXPECT_TRUE(watcher.Shown[0].Detail.contains(QString::fromLocal8Bit(std::strerror(EFBIG))));
    EXPECT_EQ(Note().text(), JournalBrokenStatus);

    Delete(0.1L, 0.2L);
    ASSERT_TRUE(Doc->Journal->Healthy());
    EXPECT_EQ(Note().text(), JournalBackStatus);
    EXPECT_EQ(watcher.Shown.size(), 1u);
    // The new journal holds the work; the broken one is gone.
    EXPECT_NE(Doc->Journal->Path(), before);
    EXPECT_FALSE(std::filesystem::exists(before));
    EXPECT_EQ(ReadJournal(Doc->Journal->Path()).Snapshot.Cursor, Doc->History.Cursor);
}

} // namespace
