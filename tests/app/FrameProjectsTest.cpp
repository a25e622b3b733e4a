// Projects through the frame: a project whose folder moved finds its sources by their
// relative paths; a missing source opens as silence, marked; a changed source is refused as
// the original and can be located; a bad file is named with its line and makes no document;
// the recent files; the close question of a project; and the work of a journal left behind
// offered back. Real windows on the offscreen platform, real files, the user's answers given
// to the real boxes and dialogs.
#include "BoxWatcher.h"
#include "DocumentMix.h"
#include "FileDialogAnswers.h"
#include "FirstVersionProject.h"
#include "HostileFiles.h"
#include "ModalDriver.h"
#include "RunCommand.h"
#include "WavFixture.h"
#include "app/AppTexts.h"
#include "app/main.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/DocumentTexts.h"
#include "document/UEditForm.h"
#include "files/FilesTexts.h"
#include "files/ProjectFile.h"
#include "files/RecoveryJournal.h"
#include "settings/RecentFiles.h"
#include "settings/SettingsFile.h"
#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using testwav::Bytes;

class FrameProjects : public testing::Test {
protected:
    void SetUp() override { Form.show(); }
    void TearDown() override { SetJournalFolder({}); }

    std::string WriteWav(const std::string& Path, uint32_t Seed = 1) {
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        testwav::WriteFile(
            Path, testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 2 * 11025, Seed)));
        return Path;
    }
    // A project in Folder over take.wav beside it, with one delete done; its mix.
    Bytes MakeProject(const std::string& Folder) {
        const std::string take = WriteWav(Folder + "/take.wav");
        Form.OpenNativeFiles({take});
        TEditForm& doc = *Form.Documents.back();
        Edit(doc);
        EXPECT_TRUE(doc.SaveProjectTo(Folder + "/p.sorvane"));
        Bytes mix = MixAll(doc);
        Close(doc);
        return mix;
    }
    static void Edit(TEditForm& Doc) {
        Doc.SelectionMode = SelAll;
        Doc.SelStart = 0.5L;
        Doc.SelEnd = 1.0L;
        Doc.Tracks[0]->Selected = true;
        Doc.DeleteSelection();
    }
    static void Close(TEditForm& Doc) {
        qobject_cast<QMdiSubWindow*>(Doc.parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testwav::TempDir Dir;
    TForm1 Form;
};

TEST_F(FrameProjects, AMovedProjectFindsItsSourcesByTheirRelativePaths) {
    const Bytes mix = MakeProject(Dir.Path("before"));
    std::filesystem::rename(Dir.Path("before"), Dir.Path("after"));
    TBoxWatcher watcher;
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("after/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Source->FileName, Dir.Path("after/take.wav"));
    EXPECT_TRUE(MixAll(*doc) == mix);
    EXPECT_EQ(doc->SilencedSources, 0);
    EXPECT_EQ(ReadRecentFiles().front(), Dir.Path("after/p.sorvane"));
}

TEST_F(FrameProjects, AMissingSourceOpensAsSilenceOfItsLengthAndIsMarked) {
    const Bytes mix = MakeProject(Dir.Path("p"));
    std::filesystem::remove(Dir.Path("p/take.wav"));
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Ignore};
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_TRUE(watcher.Shown[0].Text.contains(QString::fromStdString(Dir.Path("p/take.wav"))));
    EXPECT_TRUE(watcher.Shown[0].Text.contains(QStringLiteral("見つかりません")));
    EXPECT_EQ(doc->SilencedSources, 1);
    EXPECT_TRUE(MixAll(*doc) == Bytes(mix.size(), 128));
    for (const auto& clip : doc->Tracks[0]->Clips)
        EXPECT_EQ(clip->Source, nullptr);
    const auto* note = doc->StatusBar1->findChild<QLabel*>(QStringLiteral("SilencedNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), QStringLiteral("無音に置き換えた音源: 1"));
    // Undo brings back silence too: the history names no file that is not the original.
    doc->UndoGroup();
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Source, nullptr);
    EXPECT_EQ(doc->DocLength, 2.0L);
    EXPECT_TRUE(MixAll(*doc) == Bytes(2 * 11025, 128));
}

TEST_F(FrameProjects, AChangedSourceIsNeverTakenForTheOriginalButCanBeLocated) {
    const Bytes mix = MakeProject(Dir.Path("p"));
    std::filesystem::create_directories(Dir.Path("kept"));
    std::filesystem::copy_file(Dir.Path("p/take.wav"), Dir.Path("kept/take.wav"));
    WriteWav(Dir.Path("p/take.wav"), 2); // the same size, other sound

    {
        // Located on the changed file itself: refused again; then cancelled, nothing made.
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Open, QMessageBox::Cancel};
        TFileDialogAnswers files;
        files.Answers = {QString::fromStdString(Dir.Path("p/take.wav"))};
        EXPECT_EQ(Form.OpenProjectFile(Dir.Path("p/p.sorvane")), nullptr);
        ASSERT_EQ(watcher.Shown.size(), 2u);
        for (const TShownBox& box : watcher.Shown)
            EXPECT_TRUE(box.Text.contains(QStringLiteral("変更されています")));
        EXPECT_TRUE(Form.Documents.empty());
    }
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Open};
    TFileDialogAnswers files;
    files.Answers = {QString::fromStdString(Dir.Path("kept/take.wav"))};
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Source->FileName, Dir.Path("kept/take.wav"));
    EXPECT_TRUE(MixAll(*doc) == mix);
}

// Sources of any type come back: a FLAC on the first track and a range of an MP3 pasted on
// the second, from the journal a crash leaves and from the project; a FLAC moved since is
// located through the dialog that offers every type a source is read from.
TEST_F(FrameProjects, FlacAndMp3SourcesComeBackFromTheJournalAndTheProject) {
    SetJournalFolder(Dir.Path("journals"));
    std::filesystem::create_directories(Dir.Path("p"));
    std::string said;
    ASSERT_EQ(testwav::RunCommand("sox -n -r 44100 -c 2 -b 16 '" + Dir.Path("take.wav") +
                                      "' synth 2.5 sine 300-900 vol 0.5 && flac -s -o '" +
                                      Dir.Path("p/take.flac") + "' '" + Dir.Path("take.wav") +
                                      "' && lame --quiet -b 128 '" + Dir.Path("take.wav") + "' '" +
                                      Dir.Path("p/voice.mp3") + "'",
                                  said),
              0)
        << said;
    Form.OpenNativeFiles({Dir.Path("p/take.flac"), Dir.Path("p/voice.mp3")});
    ASSERT_EQ(Form.Documents.size(), 2u);
    TEditForm& music = *Form.Documents[0];
    TEditForm& voice = *Form.Documents[1];
    voice.SelectionMode = SelTrack;
    voice.Tracks[0]->Selected = true;
    voice.SelStart = 0.5L;
    voice.SelEnd = 1.5L;
    voice.CopySelection();
    music.SelectionMode = SelTrack;
    music.Tracks[0]->Selected = false;
    music.Tracks[1]->Selected = true;
    music.SelStart = music.SelEnd = 0.3L;
    music.PasteInsert();
    ASSERT_EQ(music.Tracks[1]->Clips.size(), 2u);
    const Bytes mix = MixAll(music);
    std::filesystem::copy_file(music.Journal->Path(), Dir.Path("journals/left.sorvane-journal"));
    ASSERT_TRUE(music.SaveProjectTo(Dir.Path("p/both.sorvane")));
    {
        TBoxWatcher watcher;
        Close(voice);
        Close(music);
        EXPECT_TRUE(watcher.Shown.empty());
    }
    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Yes};
        Form.OfferRecovery();
        ASSERT_EQ(Form.Documents.size(), 1u);
        EXPECT_TRUE(MixAll(*Form.Documents[0]) == mix);
        Form.Documents[0]->Modified = false;
        Close(*Form.Documents[0]);
    }
    TEditForm* project = Form.OpenProjectFile(Dir.Path("p/both.sorvane"));
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(MixAll(*project) == mix);
    Close(*project);

    std::filesystem::create_directories(Dir.Path("moved"));
    std::filesystem::rename(Dir.Path("p/take.flac"), Dir.Path("moved/take.flac"));
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Open};
    QStringList filters;
    TModalDriver<QFileDialog> locate([&](QFileDialog& Dialog) {
        filters = Dialog.nameFilters();
        Dialog.selectFile(QString::fromStdString(Dir.Path("moved/take.flac")));
        static_cast<QDialog&>(Dialog).accept();
    });
    project = Form.OpenProjectFile(Dir.Path("p/both.sorvane"));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(filters, OpenDialogFilters);
    EXPECT_TRUE(MixAll(*project) == mix);
}

TEST_F(FrameProjects, TheToolbarsProjectButtonKeepsTheActiveDocumentsProject) {
    MakeProject(Dir.Path("p"));
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    Edit(*doc);
    ASSERT_TRUE(doc->Modified);
    const Bytes mix = MixAll(*doc);
    ASSERT_TRUE(Form.ToolButton4->isEnabled());
    Form.ToolButton4->click();
    EXPECT_FALSE(doc->Modified);
    Close(*doc);
    TEditForm* again = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(MixAll(*again) == mix);
}

TEST_F(FrameProjects, ABadFileIsNamedWithItsLineAndMakesNoDocument) {
    MakeProject(Dir.Path("p"));
    Bytes text = testwav::ReadFile(Dir.Path("p/p.sorvane"));
    const std::string bad(text.begin(), text.end());
    const std::string edited = bad.substr(0, bad.find("tracks")) + "tracks 100000\n" +
                               bad.substr(bad.find('\n', bad.find("tracks")) + 1);
    testwav::WriteFile(Dir.Path("p/bad.sorvane"), Bytes(edited.begin(), edited.end()));
    TBoxWatcher watcher;
    EXPECT_EQ(Form.OpenProjectFile(Dir.Path("p/bad.sorvane")), nullptr);
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_TRUE(watcher.Shown[0].Text.startsWith(QString::fromStdString(Dir.Path("p/bad.sorvane")) +
                                                 QStringLiteral(" の 3 行目を読めません。")));
    EXPECT_TRUE(Form.Documents.empty());
}

TEST_F(FrameProjects, RecentFilesKeepTheLastEightNewestFirstAndOpenFromTheMenu) {
    // The run's settings file goes with the test: later tests start from the defaults.
    struct TRemove {
        ~TRemove() { QFile::remove(SettingsFilePath()); }
    } remove;
    DocumentSettings three;
    three.TrackCount = 3;
    WriteSettingsFile(three); // the file's other keys, which must stay
    std::vector<std::string> wavs;
    for (int i = 0; i < 9; ++i)
        wavs.push_back(WriteWav(Dir.Path("w" + std::to_string(i) + ".wav")));
    Form.OpenNativeFiles(wavs);
    Form.OpenNativeFiles({wavs[3]}); // again: moves to the front
    const std::vector<std::string> recent = ReadRecentFiles();
    EXPECT_EQ(recent, std::vector<std::string>({wavs[3], wavs[8], wavs[7], wavs[6], wavs[5],
                                                wavs[4], wavs[2], wavs[1]}));
    EXPECT_EQ(SettingsForNewDocument().TrackCount, 3);
    EXPECT_TRUE(std::filesystem::exists(SettingsFilePath().toStdString()));

    TEditForm& doc = *Form.Documents.front();
    ASSERT_TRUE(doc.SaveProjectTo(Dir.Path("proj.sorvane")));
    QMenu* menu = Form.Recent1->menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 8);
    EXPECT_TRUE(menu->actions()[0]->text().endsWith(QStringLiteral("proj.sorvane")));
    const size_t before = Form.Documents.size();
    menu->actions()[0]->trigger(); // a project
    menu->actions()[1]->trigger(); // a WAV file
    ASSERT_EQ(Form.Documents.size(), before + 2);
    EXPECT_EQ(Form.Documents[before]->ProjectFileName, Dir.Path("proj.sorvane"));
    EXPECT_EQ(Form.Documents[before + 1]->FileName, wavs[3]);
}

TEST_F(FrameProjects, YesToTheCloseQuestionKeepsTheProject) {
    MakeProject(Dir.Path("p"));
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    doc->SelStart = 0.1L;
    doc->SelEnd = 0.2L;
    doc->DeleteSelection();
    const Bytes mix = MixAll(*doc);
    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Yes};
        Close(*doc);
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(watcher.Shown[0].Text, QString::fromStdString(Dir.Path("p/p.sorvane")) +
                                             QStringLiteral("を保存しますか？"));
    }
    EXPECT_TRUE(Form.Documents.empty());
    TEditForm* again = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(MixAll(*again) == mix);
}

TEST_F(FrameProjects, WorkLeftInAJournalIsOfferedBackUntilTakenOrDiscarded) {
    SetJournalFolder(Dir.Path("journals"));
    const std::string take = WriteWav(Dir.Path("take.wav"));
    Form.OpenNativeFiles({take});
    TEditForm& doc = *Form.Documents.back();
    ASSERT_NE(doc.Journal, nullptr);
    Edit(doc);
    const Bytes mix = MixAll(doc);
    // What a crash leaves: the file, held by nobody.
    std::filesystem::copy_file(doc.Journal->Path(), Dir.Path("journals/left.sorvane-journal"));
    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::No};
        Close(doc);
    }
    EXPECT_TRUE(Form.Documents.empty());

    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        TBoxWatcher watcher;
        watcher.Answers = {answer};
        Form.OfferRecovery();
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(watcher.Shown[0].Text,
                  QStringLiteral("前回終了時に保存されていない編集内容があります。復元しますか？"));
    }
    ASSERT_EQ(Form.Documents.size(), 1u);
    TEditForm& back = *Form.Documents[0];
    EXPECT_TRUE(MixAll(back) == mix);
    EXPECT_TRUE(back.Modified);
    EXPECT_EQ(back.FileName, take);
    back.UndoGroup();
    EXPECT_EQ(back.DocLength, 2.0L);
    // Taken back: offered no more; the rebuilt document journals anew.
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("journals/left.sorvane-journal")));
    EXPECT_NE(back.Journal, nullptr);

    std::filesystem::copy_file(back.Journal->Path(), Dir.Path("journals/again.sorvane-journal"));
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Discard};
    Form.OfferRecovery();
    EXPECT_FALSE(std::filesystem::exists(Dir.Path("journals/again.sorvane-journal")));
    watcher.Answers.clear();
    Form.OfferRecovery(); // nothing left: nothing asked
    EXPECT_EQ(watcher.Shown.size(), 1u);
}

// Projects that are not regular files: refused at once with the reason, nothing read, nothing
// blocked.
TEST_F(FrameProjects, AProjectThatIsNotARegularFileIsRefusedAtOnce) {
    for (const std::string& path : HostileFiles(Dir.Path("hostile"), ".sorvane")) {
        SCOPED_TRACE(path);
        const TPipeRescue rescue(path);
        TBoxWatcher watcher;
        EXPECT_EQ(Form.OpenProjectFile(path), nullptr);
        EXPECT_FALSE(rescue.Rescued) << "blocked on the pipe";
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(watcher.Shown[0].Text, ProjectOpenFailed.arg(QString::fromStdString(path)) +
                                             QStringLiteral("\r\n") + NotARegularFile);
    }
    EXPECT_TRUE(Form.Documents.empty());
}

// The work of a document in a journal that stops short of its end: at a block that does not
// read, or that does not apply. The user is told the file, the line and why, and keeps the
// work up to the block before, leaves the journal for the next start, or discards it.
class RecoveryStops : public FrameProjects {
protected:
    void SetUp() override {
        FrameProjects::SetUp();
        SetJournalFolder(Dir.Path("journals"));
        Form.OpenNativeFiles({WriteWav(Dir.Path("take.wav"))});
        TEditForm& doc = *Form.Documents.back();
        Edit(doc);
        AfterOne = MixAll(doc);
        Edit(doc);
        const Bytes bytes = testwav::ReadFile(doc.Journal->Path());
        Journal.assign(bytes.begin(), bytes.end());
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::No};
        Close(doc);
    }
    // The journal left with its last block's end line replaced by End, or with Block added;
    // Line receives the first line of the block that stops the recovery.
    std::string Left(const std::string& End, const std::string& Block = {}) {
        std::string text = Journal;
        const size_t last = text.rfind("\n. ", text.size() - 2) + 1;
        const size_t before = text.rfind("\n. ", last - 2) + 1;
        Line = static_cast<int64_t>(
                   SplitLines(End.empty() ? Journal : text.substr(0, text.find('\n', before)))
                       .size()) +
               1;
        if (!End.empty()) text = text.substr(0, last) + End + "\n";
        text += Block;
        const std::string path = Dir.Path("journals/left.sorvane-journal");
        testwav::WriteFile(path, Bytes(text.begin(), text.end()));
        return path;
    }
    std::string Journal;
    Bytes AfterOne;
    int64_t Line = 0; // the stopping block's first line
};

TEST_F(RecoveryStops, ABlockThatDoesNotApplyIsOfferedUpToTheBlockBefore) {
    const struct {
        QMessageBox::StandardButton Answer;
        bool Made, Left;
    } cases[] = {
        {QMessageBox::Yes, true, false},
        {QMessageBox::No, false, true},
        {QMessageBox::Discard, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Answer);
        // The history the second delete leaves is not the one its block gives.
        const std::string path = Left(". 99 99");
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Yes, c.Answer};
        Form.OfferRecovery();
        ASSERT_EQ(watcher.Shown.size(), 2u);
        EXPECT_EQ(watcher.Shown[1].Text, RecoveryStopped.arg(QString::fromStdString(path))
                                             .arg(Line)
                                             .arg(QString::fromStdString(JournalHistoryDiffers)));
        ASSERT_EQ(Form.Documents.size(), c.Made ? 1u : 0u);
        EXPECT_EQ(std::filesystem::exists(path), c.Left);
        if (c.Made) {
            TEditForm& back = *Form.Documents[0];
            EXPECT_TRUE(MixAll(back) == AfterOne);
            EXPECT_TRUE(back.Modified);
            back.Modified = false;
            Close(back);
        }
        std::filesystem::remove(path);
    }
}

TEST_F(RecoveryStops, ABlockThatDoesNotReadIsOfferedUpToTheBlockBefore) {
    // An options record of 0 channels: never a document whose mix saves as a broken file.
    const std::string path =
        Left({}, "o\nformat 0 11025 8\ntracks 2\nview 0.01 1 0 0\ns 0 0 0 0\n. 0 0\n");
    const int64_t line = Line + 1; // the format line
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Yes, QMessageBox::Yes};
    Form.OfferRecovery();
    ASSERT_EQ(watcher.Shown.size(), 2u);
    EXPECT_EQ(watcher.Shown[1].Text, RecoveryStopped.arg(QString::fromStdString(path))
                                         .arg(line)
                                         .arg(QString::fromStdString(OutOfRange + "0")));
    ASSERT_EQ(Form.Documents.size(), 1u);
    TEditForm& back = *Form.Documents[0];
    EXPECT_EQ(back.OutputFormat.nChannels(), 1);
    EXPECT_EQ(back.History.Cursor, back.History.Count());
    EXPECT_FALSE(std::filesystem::exists(path));
}

// The offer names each document and the time of its last command; a journal that does not
// read is named by its file.
TEST_F(FrameProjects, TheOfferNamesEachDocumentAndTheTimeOfItsLastCommand) {
    MakeProject(Dir.Path("p"));
    SetJournalFolder(Dir.Path("journals"));
    TEditForm* project = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(project, nullptr);
    Edit(*project);
    Form.OpenNativeFiles({WriteWav(Dir.Path("w.wav"))});
    Edit(*Form.Documents.back());
    const std::string projectJournal = Dir.Path("journals/a.sorvane-journal"),
                      wavJournal = Dir.Path("journals/b.sorvane-journal"),
                      garbage = Dir.Path("journals/c.sorvane-journal");
    std::filesystem::copy_file(project->Journal->Path(), projectJournal);
    std::filesystem::copy_file(Form.Documents.back()->Journal->Path(), wavJournal);
    testwav::WriteFile(garbage, Bytes(100, 'x'));
    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::No, QMessageBox::No};
        while (!Form.Documents.empty())
            Close(*Form.Documents.back());
    }
    const std::time_t times[] = {1767236640, 1767323100, 1767409560};
    const std::string paths[] = {projectJournal, wavJournal, garbage};
    for (size_t i = 0; i < 3; ++i)
        std::filesystem::last_write_time(paths[i],
                                         std::filesystem::file_time_type::clock::from_sys(
                                             std::chrono::system_clock::from_time_t(times[i])));
    const auto line = [&](const std::string& Name, std::time_t When) {
        return RecoveryDocumentLine.arg(
            QString::fromStdString(Name),
            QDateTime::fromSecsSinceEpoch(When).toString(RecoveryTimeFormat));
    };
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::No};
    Form.OfferRecovery();
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(watcher.Shown[0].Informative, line(Dir.Path("p/p.sorvane"), times[0]) +
                                                QStringLiteral("\n") +
                                                line(Dir.Path("w.wav"), times[1]) +
                                                QStringLiteral("\n") + line(garbage, times[2]));
}

// A source changed in its middle, its size and both ends as they were: a project keeps the hash
// of each source's whole content (XXH64, as xxhsum gives it) and checks it after the quick
// check, when it opens the project, when the user locates the file, and when it recovers a
// journal begun from the project.
class ChangedMiddle : public FrameProjects {
protected:
    void SetUp() override {
        FrameProjects::SetUp();
        // 5 s of 16-bit stereo: 882,044 bytes, the middle far from both ends' 64 KiB.
        std::filesystem::create_directories(Dir.Path("p"));
        std::filesystem::create_directories(Dir.Path("kept"));
        Take = Dir.Path("p/take.wav");
        Original = testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 5 * 44100, 1));
        testwav::WriteFile(Take, Original);
        testwav::WriteFile(Dir.Path("kept/take.wav"), Original);
        // A recording of an hour ago: its hash, once known, is kept while the file stays.
        std::filesystem::last_write_time(Take, std::filesystem::last_write_time(Take) -
                                                   std::chrono::hours(1));
        Form.OpenNativeFiles({Take});
        TEditForm& doc = *Form.Documents.back();
        Edit(doc);
        EXPECT_TRUE(doc.SaveProjectTo(Dir.Path("p/p.sorvane")));
        Mix = MixAll(doc);
        Close(doc);
    }
    // 200,000 bytes in the middle of the source changed.
    void ChangeMiddle() {
        Bytes changed = Original;
        for (size_t i = 341'022; i < 541'022; ++i)
            changed[i] ^= 0x5A;
        testwav::WriteFile(Take, changed);
    }
    std::string ProjectText() {
        const Bytes bytes = testwav::ReadFile(Dir.Path("p/p.sorvane"));
        return {bytes.begin(), bytes.end()};
    }
    std::string Take;
    Bytes Original, Mix;
};

TEST_F(ChangedMiddle, IsFoundOnOpeningAndWhenLocated) {
    // The project's version and the source's line: size, fingerprint, the whole hash.
    const std::string text = ProjectText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "sorvane-project 2");
    const size_t at = text.find("\nsource 0 ") + 1;
    const std::vector<std::string_view> fields =
        SplitFields(std::string_view(text).substr(at, text.find('\n', at) - at));
    ASSERT_EQ(fields.size(), 7u);
    std::string out;
    ASSERT_EQ(testwav::RunCommand("xxhsum -q -H1 '" + Take + "'", out), 0) << out;
    EXPECT_EQ(std::stoull(std::string(fields[4]), nullptr, 16),
              std::stoull(out.substr(0, 16), nullptr, 16));

    ChangeMiddle();
    {
        // Located on the changed file itself: refused again; then opened with silence.
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Open, QMessageBox::Ignore};
        TFileDialogAnswers files;
        files.Answers = {QString::fromStdString(Take)};
        TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(watcher.Shown.size(), 2u);
        for (const TShownBox& box : watcher.Shown)
            EXPECT_EQ(box.Text, SourceChangedText.arg(QString::fromStdString(Take)) +
                                    QStringLiteral("\r\n") + SourceChoiceText);
        EXPECT_EQ(doc->SilencedSources, 1);
        Close(*doc);
    }
    // Located on the kept original: its whole content matches.
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Open};
    TFileDialogAnswers files;
    files.Answers = {QString::fromStdString(Dir.Path("kept/take.wav"))};
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Source->FileName, Dir.Path("kept/take.wav"));
    EXPECT_TRUE(MixAll(*doc) == Mix);
}

TEST_F(ChangedMiddle, IsFoundWhenAJournalBegunFromTheProjectIsRecovered) {
    SetJournalFolder(Dir.Path("journals"));
    {
        TBoxWatcher watcher;
        TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(watcher.Shown.empty());
        Edit(*doc);
        std::filesystem::copy_file(doc->Journal->Path(), Dir.Path("journals/left.sorvane-journal"));
        watcher.Answers = {QMessageBox::No};
        Close(*doc);
    }
    ChangeMiddle();
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::Yes, QMessageBox::Ignore};
    Form.OfferRecovery();
    ASSERT_EQ(watcher.Shown.size(), 2u);
    EXPECT_TRUE(
        watcher.Shown[1].Text.startsWith(SourceChangedText.arg(QString::fromStdString(Take))));
    ASSERT_EQ(Form.Documents.size(), 1u);
    EXPECT_EQ(Form.Documents[0]->SilencedSources, 1);
}

// A project of the first version has no whole hash: its sources take the quick check alone.
TEST_F(ChangedMiddle, AFirstVersionProjectStillOpensWithTheQuickCheck) {
    const std::string text = AsFirstVersionProject(ProjectText());
    testwav::WriteFile(Dir.Path("p/old.sorvane"), Bytes(text.begin(), text.end()));
    ChangeMiddle();
    TBoxWatcher watcher;
    TEditForm* doc = Form.OpenProjectFile(Dir.Path("p/old.sorvane"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_EQ(doc->SilencedSources, 0);
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Source->FileName, Take);
}

} // namespace
