// The frame's documents: made empty or from WAV files chosen in the open dialog, sources shared
// and freed, the close of the frame, and the commands and Edit menu that follow the active
// document. Real windows on the offscreen platform, real WAV files.
#include "BoxWatcher.h"
#include "FileDialogAnswers.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/AudioTexts.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <string>

namespace {

// Drives one real frame window per test and checks what its commands leave behind: the list of
// documents, their windows, the registered sources, and the state of the menus and buttons. SetUp
// shows the frame and notes how many sources are registered, so a test counts only what it added.
// Open answers the file dialog before triggering the command and returns the new document, while
// Close shuts a window and runs its postponed deletion, after which the lists can be compared at
// once. SourceList and Clipboard are shared beyond the fixture, so TearDown empties the clipboard
// before the next test starts.
class FrameDocuments : public testing::Test {
protected:
    void SetUp() override {
        Form.show();
        SourcesAtStart = SourceList->Count();
    }
    void TearDown() override { Clipboard->Clear(); }

    // Runs File → Open with the dialog answered; the document it made, or null.
    TEditForm* Open(const std::string& Path) {
        TFileDialogAnswers answer;
        answer.Answers = {QString::fromStdString(Path)};
        // A new document goes to the end of the list, so growth means success and back() is the
        // new one. A refused or missing file leaves the size as it was, which gives null.
        const size_t before = Form.Documents.size();
        Form.Open1->trigger();
        EXPECT_EQ(answer.Shown, 1);
        return Form.Documents.size() > before ? Form.Documents.back() : nullptr;
    }

    // Closes the document's window as its close box does and lets the toolkit free it.
    void Close(TEditForm* Document) {
        QMdiSubWindow* window = Form.WindowOf(Document);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(window, nullptr);
        window->close();
        // A window with WA_DeleteOnClose is deleted through a posted event, and no event loop runs
        // here to deliver it. Sending these events by hand destroys the window before the next
        // check; null stands for every receiver.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The returned path is what the tests compare with FileName and look up in SourceList, so it
    // must be passed on unchanged.
    std::string WriteWav(const std::string& Name) {
        return Dir.Write(Name, testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 4410)));
    }

    // The difference is unsigned: if fewer sources were left than at the start it would wrap to a
    // huge number, and the comparison would fail rather than pass.
    size_t SourcesAdded() const { return SourceList->Count() - SourcesAtStart; }

    // Members are destroyed in reverse order, so Form and its documents go before Dir. Keep Dir
    // declared first.
    testwav::TempDir Dir;
    TForm1 Form;
    size_t SourcesAtStart = 0;
};

TEST_F(FrameDocuments, NewMakesAnEmptyActiveDocumentInItsOwnWindow) {
    Form.resize(900, 700);
    // Lets the resize and layout settle, so that the viewport has its final size when the new
    // window's geometry is compared with it.
    QApplication::processEvents();
    Form.New1->trigger();
    ASSERT_EQ(Form.Documents.size(), 1u);
    TEditForm* document = Form.Documents[0];
    QMdiSubWindow* window = Form.WindowOf(document);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Form.MdiArea->subWindowList(), QList<QMdiSubWindow*>({window}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("NoName"));
    // It fills the frame's area.
    EXPECT_EQ(window->geometry(), Form.MdiArea->viewport()->rect());
    EXPECT_TRUE(window->isVisible());
    // Close depends on this attribute: without it a closed window would only be hidden, and its
    // document would stay.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(Form.ActiveDocument(), document);
    EXPECT_TRUE(document->FileName.empty());
    EXPECT_EQ(SourcesAdded(), 0u);

    // The toolbar button runs the same command; the list keeps the order of creation.
    Form.ToolButton1->click();
    ASSERT_EQ(Form.Documents.size(), 2u);
    EXPECT_EQ(Form.Documents[0], document);
    EXPECT_EQ(Form.ActiveDocument(), Form.Documents[1]);
    // Cascaded: the new window's caption shows below and right of the last one's.
    const QPoint step = Form.WindowOf(Form.Documents[1])->pos() - window->pos();
    EXPECT_GT(step.x(), 0);
    EXPECT_GT(step.y(), 0);
}

TEST_F(FrameDocuments, OpenMakesADocumentShowingTheChosenFile) {
    const std::string path = WriteWav("take one.wav");
    TEditForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(Form.WindowOf(document)->windowTitle(), QStringLiteral("take one.wav"));
    EXPECT_EQ(document->FileName, path);
    // Opening does not count as a change, so closing such a document asks nothing.
    EXPECT_FALSE(document->Modified);
    EXPECT_TRUE(document->UsesFile(path));
    EXPECT_EQ(document->OutputFormat.nChannels(), 2);
    EXPECT_EQ(document->OutputFormat.nSamplesPerSec(), 44100u);
    EXPECT_EQ(Form.ActiveDocument(), document);
    EXPECT_EQ(SourcesAdded(), 1u);
    TWavStream* source = SourceList->Find(path);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(document->Tracks[0]->Count(), 1);
    EXPECT_EQ(document->Tracks[0]->Clips[0]->Source, source);
    // The one dialog keeps the folder it was last in.
    EXPECT_EQ(Form.OpenDialog1->directory().absolutePath(),
              QFileInfo(QString::fromStdString(path)).absolutePath());
    // The button runs the same command.
    TFileDialogAnswers answer;
    answer.Answers = {QString::fromStdString(path)};
    Form.ToolButton2->click();
    EXPECT_EQ(answer.Shown, 1);
    // The path was open already, yet a second document is made: opening a file again shares its
    // source, not its document.
    EXPECT_EQ(Form.Documents.size(), 2u);
}

TEST_F(FrameDocuments, AFileShownElsewhereReusesItsSourceUntilTheLastUserGoes) {
    const std::string path = WriteWav("shared.wav");
    const std::string other = WriteWav("other.wav");
    TEditForm* first = Open(path);
    // Opened between the two users of the shared file, so the list comparisons below also show
    // that removal keeps the order of the rest.
    TEditForm* lone = Open(other);
    TEditForm* second = Open(path);
    ASSERT_TRUE(first != nullptr && second != nullptr && lone != nullptr);
    // Three documents but two distinct paths, hence two sources.
    EXPECT_EQ(SourcesAdded(), 2u);
    TWavStream* source = SourceList->Find(path);
    EXPECT_EQ(second->Tracks[0]->Clips[0]->Source, source);
    EXPECT_EQ(first->Tracks[0]->Clips[0]->Source, source);

    Close(first);
    EXPECT_EQ(Form.Documents, (std::vector<TEditForm*>{lone, second}));
    EXPECT_EQ(SourceList->Find(path), source);
    EXPECT_EQ(SourcesAdded(), 2u);

    Close(second);
    EXPECT_EQ(Form.Documents, std::vector<TEditForm*>{lone});
    // The source has left the registry, so the pointer taken earlier must not be followed any
    // more; lookups go by path.
    EXPECT_EQ(SourceList->Find(path), nullptr);
    EXPECT_NE(SourceList->Find(other), nullptr);
    EXPECT_EQ(SourcesAdded(), 1u);
}

TEST_F(FrameDocuments, AClipboardEntryKeepsItsSourceAfterItsDocumentIsGone) {
    const std::string path = WriteWav("copied.wav");
    TEditForm* document = Open(path);
    ASSERT_NE(document, nullptr);
    // Copies the first track from 0 to the document's full length, so the entry refers to the
    // clip's source.
    Clipboard->AddRange(*document->Tracks[0], 0, document->DocLength);
    Close(document);
    EXPECT_TRUE(Form.Documents.empty());
    EXPECT_NE(SourceList->Find(path), nullptr);
    EXPECT_EQ(SourcesAdded(), 1u);

    // Without the entry, the next document to go takes the source with it.
    Clipboard->Clear();
    // An empty document is enough: closing any document is the moment when unused sources are
    // dropped.
    Close(Form.NewDocument());
    EXPECT_EQ(SourceList->Find(path), nullptr);
    EXPECT_EQ(SourcesAdded(), 0u);
}

// A file no source takes is named in its warning, which says what can be opened, and leaves
// no window behind: neither a document nor a source.
TEST_F(FrameDocuments, ARefusedFileShowsItsWarningAndMakesNoDocument) {
    const struct {
        const char* What;
        std::string Path;
        const char* Message;
    } cases[] = {
        {"text", Dir.Write("notes.wav", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'}),
         MsgNotWave},
        {"text named as FLAC", Dir.Write("notes.flac", {'n', 'o', 't', ' ', 'f', 'l', 'a', 'c'}),
         MsgNotWave},
        {"three channels",
         Dir.Write("three.wav", testwav::Canonical(3, 22050, 16, testwav::Bytes(6 * 100, 0))),
         MsgUnsupportedFmt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Made anew for each case, before the file is opened, so that Shown holds this case's
        // boxes alone.
        TBoxWatcher watcher;
        EXPECT_EQ(Open(c.Path), nullptr);
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(watcher.Shown[0].Title, QStringLiteral("警告"));
        EXPECT_EQ(watcher.Shown[0].Text, QString::fromUtf8(c.Message));
        EXPECT_EQ(watcher.Shown[0].Informative, QString::fromStdString(c.Path));
        EXPECT_TRUE(Form.Documents.empty());
        EXPECT_TRUE(Form.MdiArea->subWindowList().isEmpty());
        EXPECT_EQ(SourcesAdded(), 0u);
        EXPECT_FALSE(Form.Save1->isEnabled());
    }
    EXPECT_TRUE(QString::fromUtf8(MsgNotWave).contains(QStringLiteral("FLAC")))
        << "the warning says which formats open";
}

TEST_F(FrameDocuments, ACancelledDialogOrAMissingFileMakesNothing) {
    const struct {
        const char* What;
        // Dir.Path only builds the name; nothing is written, so the file does not exist.
        std::string Path;
    } cases[] = {{"cancelled", ""}, {"missing file", Dir.Path("missing.wav")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(Open(c.Path), nullptr);
        EXPECT_TRUE(Form.Documents.empty());
        EXPECT_TRUE(Form.MdiArea->subWindowList().isEmpty());
        EXPECT_EQ(SourcesAdded(), 0u);
        EXPECT_TRUE(Form.New1->isEnabled());
        EXPECT_FALSE(Form.Save1->isEnabled());
    }
}

TEST_F(FrameDocuments, ClosingTheFrameAsksEveryModifiedDocumentAndACancelKeepsAllOpen) {
    TEditForm* first = Form.NewDocument();
    TEditForm* second = Form.NewDocument();
    first->Modified = true;
    second->Modified = true;
    TBoxWatcher watcher;
    // Answers are used in the order of the questions. The first document gets No and still stays
    // open after the second gets Cancel, so nothing may be closed until every question has been
    // answered.
    watcher.Answers = {QMessageBox::No, QMessageBox::Cancel};
    Form.Exit1->trigger();
    ASSERT_EQ(watcher.Shown.size(), 2u);
    for (const TShownBox& box : watcher.Shown) {
        // Both documents are unnamed, so the two boxes carry the same text.
        EXPECT_EQ(box.Text, QStringLiteral("NoNameを保存しますか？"));
        EXPECT_EQ(box.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.Documents, (std::vector<TEditForm*>{first, second}));
    EXPECT_EQ(Form.MdiArea->subWindowList().size(), 2);

    // The close box asks the same; No to both closes everything and then the frame.
    watcher.Answers = {QMessageBox::No, QMessageBox::No};
    Form.close();
    // Shown keeps growing across both attempts: 2 boxes from the cancelled exit and 2 from this
    // close.
    EXPECT_EQ(watcher.Shown.size(), 4u);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.Documents.empty());
    EXPECT_TRUE(Form.MdiArea->subWindowList().isEmpty());
}

TEST_F(FrameDocuments, ClosingTheFrameFreesEveryDocumentAndItsSourcesWithoutAsking) {
    const std::string path = WriteWav("kept.wav");
    ASSERT_NE(Open(path), nullptr);
    ASSERT_NE(Open(WriteWav("second.wav")), nullptr);
    // A new document without changes is not asked about either, even though it has never been
    // saved.
    Form.NewDocument();
    TBoxWatcher watcher;
    EXPECT_TRUE(Form.close());
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_TRUE(Form.Documents.empty());
    EXPECT_EQ(SourcesAdded(), 0u);
}

TEST_F(FrameDocuments, AFrameFreedWithDocumentsOpenFreesThemFirst) {
    const std::string path = WriteWav("left open.wav");
    {
        // Leaving this block destroys the frame without a call to close(), so the freeing has to
        // come from its destructor.
        TForm1 frame;
        frame.show();
        TFileDialogAnswers answer;
        answer.Answers = {QString::fromStdString(path)};
        frame.OpenDocument();
        ASSERT_EQ(frame.Documents.size(), 1u);
        // Adds a modified document beside the opened one, so the destructor meets both kinds.
        frame.NewDocument()->Modified = true;
    }
    EXPECT_EQ(SourceList->Find(path), nullptr);
    EXPECT_EQ(SourcesAdded(), 0u);
}

TEST_F(FrameDocuments, CommandsFollowTheActiveDocument) {
    // Document says whether a document is active. Save1 and its button ToolButton3 must follow it,
    // while the others stay enabled throughout.
    const auto expectStates = [this](bool Document) {
        EXPECT_TRUE(Form.New1->isEnabled());
        EXPECT_TRUE(Form.ToolButton1->isEnabled());
        EXPECT_TRUE(Form.Open1->isEnabled());
        EXPECT_TRUE(Form.ToolButton2->isEnabled());
        EXPECT_EQ(Form.Save1->isEnabled(), Document);
        EXPECT_EQ(Form.ToolButton3->isEnabled(), Document);
        EXPECT_TRUE(Form.Exit1->isEnabled());
        EXPECT_TRUE(Form.About1->isEnabled());
    };
    {
        // The lambda's checks report the same lines on each call; the trace tells which state
        // failed.
        SCOPED_TRACE("at start");
        expectStates(false);
    }
    TEditForm* first = Form.NewDocument();
    TEditForm* second = Form.NewDocument();
    {
        SCOPED_TRACE("two documents");
        expectStates(true);
    }
    // The one left becomes active as the other closes, before that one is freed.
    Close(second);
    {
        SCOPED_TRACE("one left");
        EXPECT_EQ(Form.ActiveDocument(), first);
        expectStates(true);
    }
    Close(first);
    {
        SCOPED_TRACE("the last closed");
        EXPECT_EQ(Form.ActiveDocument(), nullptr);
        expectStates(false);
    }
    // Save as without a document does nothing.
    Form.RunCommand(TCommand::SaveAs);
    EXPECT_TRUE(Form.Documents.empty());
}

TEST_F(FrameDocuments, TheActiveDocumentsEditMenuSitsBetweenFileAndPlay) {
    // The menu bar with no document. Comparing whole lists checks the order and also that no
    // document's menu is left over.
    const QList<QAction*> bare{Form.File1->menuAction(), Form.View1->menuAction(),
                               Form.E1->menuAction(), Form.Window1->menuAction(),
                               Form.Help1->menuAction()};
    EXPECT_EQ(Form.MainMenu1->actions(), bare);

    TEditForm* first = Form.NewDocument();
    // Same as bare, with the document's own menu put in second place, after File.
    const auto withMenuOf = [this](TEditForm* Document) {
        return QList<QAction*>{Form.File1->menuAction(),   Document->MainMenu1->menuAction(),
                               Form.View1->menuAction(),   Form.E1->menuAction(),
                               Form.Window1->menuAction(), Form.Help1->menuAction()};
    };
    EXPECT_EQ(first->MainMenu1->title(), QStringLiteral("編集(&E)"));
    EXPECT_EQ(Form.MainMenu1->actions(), withMenuOf(first));

    TEditForm* second = Form.NewDocument();
    // The second document's menu replaces the first's; with both present the list would have seven
    // entries and differ.
    EXPECT_EQ(Form.MainMenu1->actions(), withMenuOf(second));
    Form.MdiArea->setActiveSubWindow(Form.WindowOf(first));
    EXPECT_EQ(Form.ActiveDocument(), first);
    EXPECT_EQ(Form.MainMenu1->actions(), withMenuOf(first));

    // The first document is the active one here, so its menu must leave the bar before it is
    // freed, and the remaining document's menu takes the place.
    Close(first);
    EXPECT_EQ(Form.MainMenu1->actions(), withMenuOf(second));
    Close(second);
    EXPECT_EQ(Form.MainMenu1->actions(), bare);
}

} // namespace
