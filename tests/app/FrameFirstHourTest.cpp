// What a newcomer meets first in the frame: the recent files in a first session, a source
// located elsewhere kept by the project, a new document filling the frame (and fitting its
// whole length where the options ask), the View and Window menus, the end of the program from
// outside (a signal or the desktop session's end) with the close questions where they may be
// asked and the journals kept where not, and SIGTERM sent to the real program. Real windows on
// the offscreen platform, real files, the user's answers given to the real boxes and dialogs.
#include "BoxWatcher.h"
#include "DocumentMix.h"
#include "FileDialogAnswers.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include "files/RecoveryJournal.h"
#include "settings/RecentFiles.h"
#include "settings/SettingsFile.h"
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QTest>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using testwav::Bytes;

class FrameFirstHour : public testing::Test {
protected:
    void SetUp() override {
        Form.MakeDevice = [] { return std::make_unique<TTestWaveOut>(); };
        Form.resize(900, 700);
        Form.show();
        QApplication::processEvents();
    }
    void TearDown() override {
        SetJournalFolder({});
        CloseMenus();
    }

    std::string WriteWav(const std::string& Path, uint32_t Seconds = 2) {
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        testwav::WriteFile(
            Path, testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, Seconds * 11025, 1)));
        return Path;
    }
    static void Close(TEditForm& Doc) {
        qobject_cast<QMdiSubWindow*>(Doc.parentWidget())->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void CloseMenus() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Opens the File menu and its recent files as the user does, with the keys; whether the
    // recent files' submenu came up, and what it lists.
    QStringList OpenRecentFilesMenu() {
        Form.activateWindow();
        Form.File1->popup(Form.mapToGlobal(QPoint(10, 10)));
        EXPECT_TRUE(QTest::qWaitFor([this] { return Form.File1->isVisible(); }));
        QTest::keyClick(Form.File1, Qt::Key_R);
        QMenu* recent = Form.Recent1->menu();
        QStringList items;
        if (QTest::qWaitFor([recent] { return recent->isVisible(); }, 1000))
            for (QAction* item : recent->actions())
                if (item->isEnabled()) items << item->text();
        CloseMenus();
        return items;
    }

    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
    TForm1 Form;
};

TEST_F(FrameFirstHour, RecentFilesOpenInTheFirstSessionOnceAFileHasBeenOpened) {
    ASSERT_TRUE(ReadRecentFiles().empty());
    // Nothing to list yet: no submenu comes up.
    EXPECT_TRUE(OpenRecentFilesMenu().isEmpty());
    const std::string take = WriteWav(Dir.Path("take.wav"));
    Form.OpenNativeFiles({take});
    const QStringList items = OpenRecentFilesMenu();
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0].endsWith(QStringLiteral("take.wav")));
}

// The user locates a moved source: the project is to say where it is now. That is a change to
// save: the close question asks, Yes keeps it, and the next open finds the source at once.
TEST_F(FrameFirstHour, ALocatedSourceIsAChangeToTheProjectThatTheNextOpenFinds) {
    const std::string take = WriteWav(Dir.Path("p/take.wav"));
    Form.OpenNativeFiles({take});
    TEditForm* doc = Form.Documents.back();
    ASSERT_TRUE(doc->SaveProjectTo(Dir.Path("p/p.sorvane")));
    const Bytes mix = MixAll(*doc);
    Close(*doc);
    std::filesystem::create_directories(Dir.Path("kept"));
    std::filesystem::rename(take, Dir.Path("kept/take.wav"));

    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Open};
        TFileDialogAnswers files;
        files.Answers = {QString::fromStdString(Dir.Path("kept/take.wav"))};
        doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
        ASSERT_NE(doc, nullptr);
        EXPECT_TRUE(MixAll(*doc) == mix);
        EXPECT_TRUE(doc->Modified);
    }
    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Yes};
        Close(*doc);
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_TRUE(watcher.Shown[0].Text.contains(QStringLiteral("p.sorvane")));
    }
    ASSERT_TRUE(Form.Documents.empty());
    TBoxWatcher watcher;
    doc = Form.OpenProjectFile(Dir.Path("p/p.sorvane"));
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_EQ(doc->Tracks[0]->Clips[0]->Source->FileName, Dir.Path("kept/take.wav"));
    EXPECT_FALSE(doc->Modified);
}

TEST_F(FrameFirstHour, ANewDocumentFillsTheFrameAndCanShowItsWholeLength) {
    TEditForm* first = Form.NewDocument();
    EXPECT_EQ(Form.WindowOf(first)->geometry(), Form.MdiArea->viewport()->rect());
    // The next one cascades and fills the rest.
    TEditForm* second = Form.NewDocument();
    const QRect window = Form.WindowOf(second)->geometry();
    EXPECT_GT(window.x(), 0);
    EXPECT_EQ(window.bottomRight(), Form.MdiArea->viewport()->rect().bottomRight());
    // The frame grows (as a window manager sizes it after it is shown): both go on filling it;
    // a window the user made smaller stays as it is.
    TEditForm* third = Form.NewDocument();
    Form.WindowOf(third)->resize(400, 300);
    const QRect small = Form.WindowOf(third)->geometry();
    Form.resize(1100, 800);
    QApplication::processEvents();
    EXPECT_EQ(Form.WindowOf(first)->geometry(), Form.MdiArea->viewport()->rect());
    EXPECT_EQ(Form.WindowOf(second)->geometry().bottomRight(),
              Form.MdiArea->viewport()->rect().bottomRight());
    EXPECT_EQ(Form.WindowOf(third)->geometry(), small);

    // Off by default: the scale of the options.
    const std::string take = WriteWav(Dir.Path("long.wav"), 30);
    Form.OpenNativeFiles({take});
    EXPECT_EQ(Form.Documents.back()->SecPerPixel, 0.01L);
    DocumentSettings options = SettingsForNewDocument();
    options.FitOnOpen = true;
    WriteSettingsFile(options);
    Form.OpenNativeFiles({take});
    TEditForm* fitted = Form.Documents.back();
    EXPECT_TRUE(fitted->Options().FitOnOpen);
    EXPECT_EQ(fitted->SecPerPixel, FitScale(fitted->DocLength, fitted->Image4->width()));
    EXPECT_EQ(fitted->ScrollBar1->maximum(), 0);
}

TEST_F(FrameFirstHour, TheViewAndWindowMenusStandInTheMenuBar) {
    EXPECT_EQ(
        Form.MainMenu1->actions(),
        QList<QAction*>({Form.File1->menuAction(), Form.View1->menuAction(), Form.E1->menuAction(),
                         Form.Window1->menuAction(), Form.Help1->menuAction()}));
    QStringList view;
    for (QAction* item : Form.View1->actions())
        view << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(view, QStringList({"拡大(&I)", "縮小(&O)", "全体を表示(&F)", "選択範囲を表示(&S)",
                                 "-", "各列の最大・最小を全区間で表示(&P)"}));
    EXPECT_EQ(Form.View1->title(), QStringLiteral("表示(&V)"));
    EXPECT_EQ(Form.Window1->title(), QStringLiteral("ウィンドウ(&W)"));
    // Nothing to act on without a document.
    for (QAction* item : {Form.ZoomIn1, Form.Peaks1, Form.Cascade1, Form.Tile1})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    TEditForm* first = Form.NewDocument();
    // The Edit menu of the active document goes before the View menu.
    EXPECT_EQ(Form.MainMenu1->actions()[1], first->MainMenu1->menuAction());
    EXPECT_EQ(Form.MainMenu1->actions()[2], Form.View1->menuAction());
    // The peaks option: checked as the document has it, toggled on it, kept for new ones.
    EXPECT_FALSE(Form.Peaks1->isChecked());
    Form.Peaks1->trigger();
    EXPECT_TRUE(first->WholeColumnPeaks);
    EXPECT_TRUE(Form.Peaks1->isChecked());
    EXPECT_TRUE(SettingsForNewDocument().WholeColumnPeaks);
    TEditForm* second = Form.NewDocument();
    EXPECT_TRUE(second->WholeColumnPeaks);
    Form.ZoomIn1->trigger();
    EXPECT_EQ(second->SecPerPixel, 0.005L);
    EXPECT_EQ(first->SecPerPixel, 0.01L);

    // The window menu lists the documents, the active one checked, and activates the one
    // chosen; the arrangements tile and cascade them.
    emit Form.Window1->aboutToShow();
    QList<QAction*> items = Form.Window1->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], Form.Cascade1);
    EXPECT_EQ(items[1], Form.Tile1);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), QStringLiteral("&1 NoName"));
    EXPECT_FALSE(items[3]->isChecked());
    EXPECT_TRUE(items[4]->isChecked());
    items[3]->trigger();
    EXPECT_EQ(Form.ActiveDocument(), first);
    emit Form.Window1->aboutToShow();
    EXPECT_EQ(Form.Window1->actions().size(), 5); // listed afresh, not added to
    EXPECT_TRUE(Form.Window1->actions()[3]->isChecked());
    Form.Tile1->trigger();
    const QRect a = Form.WindowOf(first)->geometry(), b = Form.WindowOf(second)->geometry();
    EXPECT_FALSE(a.intersects(b));
    Form.Cascade1->trigger();
    EXPECT_NE(Form.WindowOf(first)->pos(), Form.WindowOf(second)->pos());
}

// A signal or the session's end without a session manager that lets the program ask: every
// document closes without a question, the modified one's work stays in its journal.
TEST_F(FrameFirstHour, AnEndWithoutQuestionsKeepsTheJournalsOfModifiedDocumentsOnly) {
    SetJournalFolder(Dir.Path("journals"));
    const std::string edited = WriteWav(Dir.Path("edited.wav"));
    const std::string untouched = WriteWav(Dir.Path("untouched.wav"));
    Form.OpenNativeFiles({edited, untouched});
    TEditForm& doc = *Form.Documents[0];
    doc.SelectionMode = SelAll;
    doc.SelStart = 0.5L;
    doc.SelEnd = 1.0L;
    doc.Tracks[0]->Selected = true;
    doc.DeleteSelection();
    TBoxWatcher watcher;
    EXPECT_TRUE(Form.EndSession(false));
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_TRUE(Form.Documents.empty());
    EXPECT_FALSE(Form.isVisible());
    std::vector<TLeftJournal> left = TakeLeftJournals();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].Read().Snapshot.FileName, edited);
    left[0].Remove();
}

// Where the session manager lets the program ask, the end asks as Quit does: Cancel keeps the
// program and every document; No closes them, leaving nothing to recover.
TEST_F(FrameFirstHour, AnEndThatMayAskAsksAsQuitDoes) {
    SetJournalFolder(Dir.Path("journals"));
    Form.OpenNativeFiles({WriteWav(Dir.Path("edited.wav"))});
    TEditForm& doc = *Form.Documents[0];
    doc.SelectionMode = SelAll;
    doc.SelStart = 0.5L;
    doc.SelEnd = 1.0L;
    doc.Tracks[0]->Selected = true;
    doc.DeleteSelection();
    {
        TBoxWatcher watcher;
        watcher.Answers = {QMessageBox::Cancel};
        EXPECT_FALSE(Form.EndSession(true));
        EXPECT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(Form.Documents.size(), 1u);
        EXPECT_TRUE(Form.isVisible());
    }
    TBoxWatcher watcher;
    watcher.Answers = {QMessageBox::No};
    EXPECT_TRUE(Form.EndSession(true));
    EXPECT_TRUE(Form.Documents.empty());
    EXPECT_TRUE(TakeLeftJournals().empty());
}

// The real program, an unedited document open, ended by SIGTERM as a desktop or a service
// manager ends it: it ends as Quit ends it, and the next start has nothing to offer.
TEST(ProgramEnd, SigtermOfAnUneditedDocumentEndsCleanlyAndLeavesNoJournal) {
    const testwav::TempDir dir;
    const std::string take = dir.Path("take.wav");
    testwav::WriteFile(take, testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 11025, 1)));
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(dir.Path("")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString(dir.Path("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QString::fromStdString(dir.Path("data")));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(SORVANE_EXECUTABLE), {QString::fromStdString(take)});
    ASSERT_TRUE(program.waitForStarted());
    // The document is there once the program holds its source open.
    const std::string descriptors = "/proc/" + std::to_string(program.processId()) + "/fd";
    const auto opened = [&] {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(descriptors, error))
            if (std::filesystem::read_symlink(entry.path(), error) == take) return true;
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!opened() && std::chrono::steady_clock::now() < deadline &&
           program.state() == QProcess::Running)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(opened()) << program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // Where the program keeps its journals: nothing left to offer.
    const std::string journals = dir.Path("data/Sorvane/recovery");
    std::error_code error;
    size_t left = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(journals, error))
        ++left;
    EXPECT_EQ(left, 0u);
}

} // namespace
