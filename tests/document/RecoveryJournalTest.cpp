// The recovery journal: a child process runs a seeded command sequence over three documents
// that share sources and the clipboard, each with its journal, and is killed with SIGKILL at
// a random point; the documents rebuilt from the journals left behind mix byte for byte as the
// same sequence's documents do after the same completed commands, with the same history. A
// block cut short by the kill is left out; a clean close removes the journal.
#include "files/RecoveryJournal.h"
#include "RandomCommands.h"
#include "document/JournalReplay.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <thread>

using namespace editcmd;

namespace {

constexpr const char* ChildFolderVariable = "SORVANE_RECOVERY_CHILD_FOLDER";
constexpr const char* ChildSeedVariable = "SORVANE_RECOVERY_CHILD_SEED";

// The sources every run uses, written once by the parent into Folder.
void WriteSources(const std::string& Folder) {
    testwav::WriteFile(Folder + "/a.wav",
                       testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 3 * 11025, 1)));
    testwav::WriteFile(Folder + "/b.wav",
                       testwav::Canonical(2, 22050, 16, testwav::Pattern(2, 16, 45334, 99)));
    testwav::WriteFile(Folder + "/c.wav",
                       testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 4 * 11025, 3)));
}

// Three documents over the sources of Folder, each journaled into Journals, driven by the
// seeded commands.
class TSession : public TRandomCommands {
public:
    TSession(const std::string& Folder, const std::string& Journals, uint32_t Seed) {
        SetJournalFolder(Journals);
        Clipboard->Clear();
        Rng.seed(Seed);
        for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
            Docs.push_back(std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>()));
            Docs.back()->SetSource(FindOrOpenSource(Folder + "/" + name));
            Docs.back()->BeginJournal();
        }
    }
    ~TSession() {
        Docs.clear();
        Clipboard->Clear();
        SetJournalFolder({});
    }
    void Step() {
        TEditForm& doc = *Docs[static_cast<size_t>(Pick(0, 2))];
        RandomSelection(doc);
        RandomCommand(doc);
    }
    std::vector<std::unique_ptr<TEditForm>> Docs;
};

// The document a journal holds, rebuilt as the frame does, its sources where they were.
std::unique_ptr<TEditForm> Rebuild(const std::string& Path) {
    const TJournalContent content = ReadJournal(Path);
    std::vector<std::string> names;
    for (const TProjectSource& source : content.Snapshot.Sources)
        names.push_back(source.AbsolutePath);
    auto doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    doc->LoadProject(content.Snapshot, names);
    ApplyJournal(*doc, content);
    return doc;
}

int64_t FolderSize(const std::string& Folder) {
    int64_t size = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error))
        size += static_cast<int64_t>(entry.file_size(error));
    return size;
}

// Not a test of its own: the child that the test below starts, and kills.
TEST(RecoveryChild, RunsCommandsUntilKilled) {
    const char* folder = std::getenv(ChildFolderVariable);
    if (folder == nullptr) GTEST_SKIP() << "started by RecoveryJournal.KilledMidWork...";
    const TSettingsScope settings(std::string(folder) + "/sorvane.ini");
    TSession session(folder, std::string(folder) + "/journals",
                     uint32_t(std::strtoul(std::getenv(ChildSeedVariable), nullptr, 10)));
    for (int step = 0; step < 100000; ++step)
        session.Step();
    std::this_thread::sleep_for(std::chrono::minutes(5));
}

class RecoveryJournal : public testing::Test {
protected:
    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
};

TEST_F(RecoveryJournal, KilledMidWorkRebuildsEachDocumentAsAfterItsLastCompletedCommand) {
    WriteSources(Dir.Path(""));
    std::mt19937 kills(20261216u);
    for (const uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const std::string child = Dir.Path("child" + std::to_string(seed));
        std::filesystem::create_directories(child + "/journals");
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            std::filesystem::copy_file(Dir.Path(name), child + "/" + name);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildFolderVariable, QString::fromStdString(child));
        environment.insert(ChildSeedVariable, QString::number(seed));
        process.setProcessEnvironment(environment);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=RecoveryChild.*")});
        ASSERT_TRUE(process.waitForStarted());
        // Killed once its journals hold a random amount of work.
        const int64_t enough = std::uniform_int_distribution<int64_t>(20'000, 120'000)(kills);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (FolderSize(child + "/journals") < enough && process.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(1, 20)(kills)));
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished();

        SetJournalFolder(child + "/journals");
        const std::vector<TLeftJournal> left = TakeLeftJournals();
        SetJournalFolder({});
        ASSERT_EQ(left.size(), 3u);
        std::map<std::string, std::unique_ptr<TEditForm>> recovered;
        std::map<std::string, int64_t> blocks;
        for (const TLeftJournal& journal : left) {
            const std::string& path = journal.Path();
            auto doc = Rebuild(path);
            const std::string name = doc->FileName.substr(doc->FileName.rfind('/') + 1);
            blocks[name] = static_cast<int64_t>(ReadJournal(path).Blocks.size());
            recovered[name] = std::move(doc);
        }

        // The same sequence here, up to the commands the journals completed.
        const std::string own = Dir.Path("own" + std::to_string(seed));
        TSession session(Dir.Path(""), own, seed);
        const auto reached = [&] {
            for (const auto& doc : session.Docs) {
                const std::string name = doc->FileName.substr(doc->FileName.rfind('/') + 1);
                if (doc->Journal->Blocks() < blocks[name]) return false;
            }
            return true;
        };
        int64_t total = 0;
        for (const auto& [name, count] : blocks)
            total += count;
        EXPECT_GT(total, 0);
        for (int step = 0; step < 100000 && !reached(); ++step)
            session.Step();
        for (const auto& doc : session.Docs) {
            const std::string name = doc->FileName.substr(doc->FileName.rfind('/') + 1);
            SCOPED_TRACE(name);
            ASSERT_EQ(doc->Journal->Blocks(), blocks[name]);
            TEditForm& back = *recovered.at(name);
            // Recovered sources are the child's copies: compare the sound, not the names.
            EXPECT_EQ(back.History.Count(), doc->History.Count());
            EXPECT_EQ(back.History.Cursor, doc->History.Cursor);
            ASSERT_EQ(back.TrackCount(), doc->TrackCount());
            for (int32_t t = 0; t < doc->TrackCount(); ++t)
                EXPECT_EQ(Layout(*back.Tracks[size_t(t)]), Layout(*doc->Tracks[size_t(t)]));
            EXPECT_TRUE(MixAll(back) == MixAll(*doc));
        }
    }
}

TEST_F(RecoveryJournal, ABlockCutShortIsLeftOutAndACleanCloseLeavesNothing) {
    WriteSources(Dir.Path(""));
    const std::string journals = Dir.Path("journals");
    std::string path;
    Bytes afterOne;
    {
        TSession session(Dir.Path(""), journals, 5);
        TEditForm& doc = *session.Docs[0];
        doc.SelectionMode = SelAll;
        doc.SelStart = 0.5L;
        doc.SelEnd = 1.5L;
        doc.Tracks[0]->Selected = true;
        doc.DeleteSelection();
        afterOne = MixAll(doc);
        path = doc.Journal->Path();
        const Bytes whole = testwav::ReadFile(path);
        doc.UndoGroup();
        // Another program's journals are held: none is offered while this one runs.
        SetJournalFolder(journals);
        EXPECT_TRUE(TakeLeftJournals().empty());
        // The undo's block as a kill mid-write would leave it: without its last bytes.
        const Bytes withUndo = testwav::ReadFile(path);
        testwav::WriteFile(Dir.Path("cut.sorvane-journal"),
                           Bytes(withUndo.begin(), withUndo.end() - 3));
        EXPECT_GT(withUndo.size(), whole.size());
    }
    // Closed cleanly: their journals are gone.
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto doc = Rebuild(Dir.Path("cut.sorvane-journal"));
    EXPECT_TRUE(MixAll(*doc) == afterOne);
    EXPECT_TRUE(doc->Modified);
}

} // namespace
