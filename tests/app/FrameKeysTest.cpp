// The keyboard: the platform's standard keys and the program's own on the frame's and the active
// document's items and buttons, each key running what its item or button runs and nothing while
// that is disabled, wherever the focus is in the frame; Space kept by the scale box and by
// dialogs, and the document windows' own close key kept. Real windows on the offscreen
// platform, keys pressed as a user does, a real WAV file, a test device for the sound.
#include "FileDialogAnswers.h"
#include "ModalDriver.h"
#include "SoundDocument.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "app/UVer.h"
#include "app/main.h"
#include "audio/Grov.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include "edit/EditTexts.h"
#include "edit/UClip.h"
#include "output/LowLVPCM.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace {

QKeySequence Standard(QKeySequence::StandardKey Key) {
    return QKeySequence::keyBindings(Key).value(0);
}

// Save as and Exit have keys of their own where the platform has none for them.
QList<QKeySequence> KeysOr(QKeySequence::StandardKey Key, const QKeySequence& Own) {
    const QList<QKeySequence> keys = QKeySequence::keyBindings(Key);
    return keys.isEmpty() ? QList<QKeySequence>{Own} : keys;
}
QList<QKeySequence> SaveAsKeys() {
    return KeysOr(QKeySequence::SaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
}
QList<QKeySequence> QuitKeys() {
    return KeysOr(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

const QKeySequence Space(Qt::Key_Space);
const QKeySequence Home(Qt::Key_Home);
const QKeySequence End(Qt::Key_End);
const QKeySequence CtrlV(Qt::CTRL | Qt::Key_V);
const QKeySequence CtrlShiftV(Qt::CTRL | Qt::SHIFT | Qt::Key_V);

class FrameKeys : public testing::Test {
protected:
    void SetUp() override {
        Clipboard->Clear();
        Form.MakeDevice = [] { return std::make_unique<TTestWaveOut>(); };
        Form.show();
        Activate();
    }
    void TearDown() override {
        for (TEditForm* document : Form.Documents)
            document->StopPlayback();
        Clipboard->Clear();
    }

    // A document of 10 s of sound selected from 2 s to 5 s on its first track, the cursor at
    // 4 s.
    TEditForm* NewDocumentWithSound() {
        TEditForm* document = ::NewDocumentWithSound(Form, Dir);
        document->SetPosition(4);
        return document;
    }

    // Presses Key in the frame as the user does: to whatever has the focus there, which may
    // keep the key from the shortcuts.
    void Press(const QKeySequence& Key) {
        ASSERT_FALSE(Key.isEmpty());
        Activate();
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus != nullptr && focus->window() == &Form ? focus : &Form, Key);
    }

    // The frame active, as a window manager makes it at start and after a dialog; the
    // offscreen platform does not.
    void Activate() {
        if (QApplication::activeWindow() == &Form) return;
        Form.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &Form; }));
    }

    static double Length(const TEditForm* Document) {
        return static_cast<double>(Document->DocLength);
    }
    static bool Recorded(const TEditForm* Document, std::string_view Mark) {
        const auto& lines = Document->History.Lines;
        return std::find(lines.begin(), lines.end(), Mark) != lines.end();
    }

    testwav::TempDir Dir;
    TForm1 Form;
};

TEST_F(FrameKeys, EveryItemShowsItsKeysAndTheDocumentWindowsKeepTheirCloseKey) {
    TEditForm* document = Form.NewDocument();
    const struct {
        const char* Name;
        QAction* Item;
        QList<QKeySequence> Keys;
    } rows[] = {
        {"New", Form.New1, QKeySequence::keyBindings(QKeySequence::New)},
        {"Open", Form.Open1, QKeySequence::keyBindings(QKeySequence::Open)},
        {"Save as", Form.Save1, SaveAsKeys()},
        {"Exit", Form.Exit1, QuitKeys()},
        {"Play", Form.P1, {Space}},
        {"Stop", Form.S2, {Space}},
        {"To the start", Form.ToStart1, {Home}},
        {"To the end", Form.ToEnd1, {End}},
        {"Undo", document->U1, QKeySequence::keyBindings(QKeySequence::Undo)},
        {"Redo", document->Repeat1, QKeySequence::keyBindings(QKeySequence::Redo)},
        {"Copy", document->Copy1, QKeySequence::keyBindings(QKeySequence::Copy)},
        {"Paste, inserting", document->Insert1, {CtrlV}},
        {"Paste, overwriting", document->O1, {CtrlShiftV}},
        {"Cut", document->Cut1, QKeySequence::keyBindings(QKeySequence::Cut)},
        {"Delete", document->Delete1, QKeySequence::keyBindings(QKeySequence::Delete)},
    };
    const QList<QKeySequence> close = QKeySequence::keyBindings(QKeySequence::Close);
    ASSERT_FALSE(close.isEmpty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        EXPECT_FALSE(row.Keys.isEmpty());
        EXPECT_EQ(row.Item->shortcuts(), row.Keys);
        EXPECT_EQ(row.Item->shortcutContext(), Qt::WindowShortcut);
        for (const QKeySequence& key : row.Keys)
            EXPECT_FALSE(close.contains(key)) << key.toString().toStdString();
    }
}

// Each key on a fresh document: the item it stands for fires once and its command changes the
// document as that command does.
TEST_F(FrameKeys, EachEditKeyRunsItsCommandOnTheActiveDocument) {
    enum class TBefore { Nothing, Delete, DeleteAndUndo, CopyAndGoTo8 };
    const struct {
        const char* Name;
        QKeySequence Key;
        QAction* TEditForm::*Item;
        TBefore Before;
        double Length;         // the document's length after the key
        std::string_view Mark; // a group the command records
        int Clipboard;         // entries on the clipboard after the key
    } rows[] = {
        {"undo", Standard(QKeySequence::Undo), &TEditForm::U1, TBefore::Delete, 10, {}, 0},
        {"redo", Standard(QKeySequence::Redo), &TEditForm::Repeat1, TBefore::DeleteAndUndo, 7,
         MarkDelete, 0},
        {"copy", Standard(QKeySequence::Copy), &TEditForm::Copy1, TBefore::Nothing, 10, {}, 1},
        // 3 s pasted at 8 s: inserting ends the track at 13 s, overwriting at 11 s.
        {"paste, inserting", CtrlV, &TEditForm::Insert1, TBefore::CopyAndGoTo8, 13, MarkInsert, 1},
        {"paste, overwriting", CtrlShiftV, &TEditForm::O1, TBefore::CopyAndGoTo8, 11, MarkOverwrite,
         1},
        {"cut", Standard(QKeySequence::Cut), &TEditForm::Cut1, TBefore::Nothing, 7, MarkDelete, 1},
        {"delete", Standard(QKeySequence::Delete), &TEditForm::Delete1, TBefore::Nothing, 7,
         MarkDelete, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Clipboard->Clear();
        TEditForm* document = NewDocumentWithSound();
        if (row.Before == TBefore::Delete || row.Before == TBefore::DeleteAndUndo)
            document->DeleteSelection();
        if (row.Before == TBefore::DeleteAndUndo) document->UndoGroup();
        if (row.Before == TBefore::CopyAndGoTo8) {
            document->CopySelection();
            document->SelStart = document->SelEnd = 8;
            document->UpdateCommandState();
        }
        QAction* item = document->*row.Item;
        ASSERT_TRUE(item->isEnabled());
        QSignalSpy fired(item, &QAction::triggered);
        Press(row.Key);
        EXPECT_EQ(fired.count(), 1);
        EXPECT_NEAR(Length(document), row.Length, 1e-9);
        if (!row.Mark.empty()) {
            EXPECT_TRUE(Recorded(document, row.Mark));
        }
        EXPECT_EQ(Clipboard->Count(), row.Clipboard);
        // The frame follows at once: undo is there after every command that changed the mix.
        EXPECT_EQ(Form.ToolButton5->isEnabled(), row.Length != 10);
        EXPECT_EQ(document->U1->isEnabled(), row.Length != 10);
    }
}

TEST_F(FrameKeys, HomeAndEndAreTheTwoTaggedButtonsAndSpacePlaysAndStops) {
    TEditForm* document = NewDocumentWithSound();
    const struct {
        QKeySequence Key;
        QToolButton* Button;
        Extended Cursor;
    } moves[] = {{Home, Form.ToolButton22, 0}, {End, Form.ToolButton28, 10}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.Key.toString().toStdString());
        document->SetPosition(4);
        // The key and the button share the button's action.
        QSignalSpy clicked(move.Button->defaultAction(), &QAction::triggered);
        Press(move.Key);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_EQ(document->Position.Get(), QuantizeSec(move.Cursor));
    }

    document->SetPosition(4);
    const Extended cursor = document->Position.Get();
    QSignalSpy played(Form.P1, &QAction::triggered);
    QSignalSpy stopped(Form.S2, &QAction::triggered);
    const auto open = [document] { return document->LowLVPCM1->lhWaveOut() != 0; };
    Press(Space); // plays from the cursor
    EXPECT_TRUE(document->Playing);
    EXPECT_TRUE(open());
    EXPECT_EQ(document->PlayStart, cursor);
    EXPECT_TRUE(Form.S2->isEnabled());
    Press(Space); // the Stop command: paused, the output kept
    EXPECT_FALSE(document->Playing);
    EXPECT_TRUE(open());
    EXPECT_TRUE(Form.P1->isEnabled());
    Press(Space); // resumes
    EXPECT_TRUE(document->Playing);
    EXPECT_EQ(played.count(), 2);
    EXPECT_EQ(stopped.count(), 1);
    // While playing, Home stops and goes to the start, as its button does.
    Press(Home);
    EXPECT_FALSE(document->Playing);
    EXPECT_FALSE(open());
    EXPECT_EQ(document->Position.Get(), 0);
}

TEST_F(FrameKeys, TheFileKeysRunTheFrameCommands) {
    const std::string path =
        Dir.Write("take.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 4410)));
    Press(Standard(QKeySequence::New));
    ASSERT_EQ(Form.Documents.size(), 1u);
    {
        TFileDialogAnswers answer;
        answer.Answers = {QString::fromStdString(path)};
        Press(Standard(QKeySequence::Open));
        EXPECT_EQ(answer.Shown, 1);
    }
    ASSERT_EQ(Form.Documents.size(), 2u);
    EXPECT_EQ(Form.Documents[1]->FileName, path);
    {
        TFileDialogAnswers cancel; // the save dialog, cancelled
        Press(SaveAsKeys()[0]);
        EXPECT_EQ(cancel.Shown, 1);
    }
    Press(QuitKeys()[0]);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_TRUE(Form.Documents.empty());
}

// A key whose item or button is disabled does nothing: its item does not fire, and the
// command's state stays as it was.
TEST_F(FrameKeys, KeysOfDisabledCommandsDoNothing) {
    const QKeySequence editKeys[] = {Standard(QKeySequence::Undo),
                                     Standard(QKeySequence::Redo),
                                     Standard(QKeySequence::Copy),
                                     CtrlV,
                                     CtrlShiftV,
                                     Standard(QKeySequence::Cut),
                                     Standard(QKeySequence::Delete)};
    {
        SCOPED_TRACE("no document");
        // The keys of the buttons without an item are off with their buttons.
        for (const QAction* key : {Form.ToStart1, Form.ToEnd1})
            EXPECT_FALSE(key->isEnabled());
        QSignalSpy played(Form.P1, &QAction::triggered);
        QSignalSpy toStart(Form.ToolButton22->defaultAction(), &QAction::triggered);
        TFileDialogAnswers dialogs;
        for (const QKeySequence& key :
             {Space, Home, End, SaveAsKeys()[0], editKeys[0], editKeys[6]})
            Press(key);
        QCoreApplication::processEvents();
        EXPECT_EQ(played.count(), 0);
        EXPECT_EQ(toStart.count(), 0);
        EXPECT_EQ(dialogs.Shown, 0);
        EXPECT_TRUE(Form.Documents.empty());
    }
    {
        SCOPED_TRACE("nothing to undo or redo, no range, an empty clipboard");
        TEditForm* document = NewDocumentWithSound();
        document->SelStart = document->SelEnd = 3;
        document->UpdateCommandState();
        const auto lines = document->History.Lines;
        const QList<QAction*> items{document->U1,      document->Repeat1, document->Copy1,
                                    document->Insert1, document->O1,      document->Cut1,
                                    document->Delete1};
        for (int i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(editKeys[i].toString().toStdString());
            EXPECT_FALSE(items[i]->isEnabled());
            QSignalSpy fired(items[i], &QAction::triggered);
            Press(editKeys[i]);
            EXPECT_EQ(fired.count(), 0);
        }
        EXPECT_EQ(document->History.Lines, lines);
        EXPECT_NEAR(Length(document), 10, 1e-9);
        EXPECT_EQ(Clipboard->Count(), 0);
    }
}

// Two documents select the same range; the edit keys reach the active one only, never both.
TEST_F(FrameKeys, EditKeysReachTheActiveDocumentOnly) {
    TEditForm* first = NewDocumentWithSound();
    TEditForm* second = NewDocumentWithSound();
    ASSERT_EQ(Form.ActiveDocument(), second);
    Press(Standard(QKeySequence::Delete));
    EXPECT_NEAR(Length(second), 7, 1e-9);
    EXPECT_NEAR(Length(first), 10, 1e-9);

    Form.MdiArea->setActiveSubWindow(Form.WindowOf(first));
    ASSERT_EQ(Form.ActiveDocument(), first);
    Press(Standard(QKeySequence::Cut));
    EXPECT_NEAR(Length(first), 7, 1e-9);
    Press(Standard(QKeySequence::Undo));
    EXPECT_NEAR(Length(first), 10, 1e-9);
    EXPECT_NEAR(Length(second), 7, 1e-9);
}

TEST_F(FrameKeys, KeysWorkWhereverTheFocusIsInTheFrame) {
    TEditForm* document = NewDocumentWithSound();
    QWidget* const places[] = {document->ScrollBar1,    document->ScrollBar2, document->Image4,
                               Form.WindowOf(document), Form.MdiArea,         &Form};
    for (QWidget* place : places) {
        SCOPED_TRACE(place->metaObject()->className());
        place->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), place);
        document->SelStart = 2;
        document->SelEnd = 5;
        document->UpdateCommandState();
        document->SetPosition(4);
        Press(End);
        EXPECT_EQ(document->Position.Get(), document->DocLength);
        Press(Standard(QKeySequence::Delete));
        EXPECT_NEAR(Length(document), 7, 1e-9);
        Press(Standard(QKeySequence::Undo));
        EXPECT_NEAR(Length(document), 10, 1e-9);
    }
}

TEST_F(FrameKeys, SpaceStaysWithTheScaleBoxAndWithDialogs) {
    TEditForm* document = NewDocumentWithSound();
    QSignalSpy played(Form.P1, &QAction::triggered);
    Form.ComboBox1->setFocus();
    ASSERT_TRUE(Form.ComboBox1->hasFocus());
    Press(Space);
    EXPECT_TRUE(Form.ComboBox1->view()->isVisible());
    Form.ComboBox1->hidePopup();
    EXPECT_FALSE(document->Playing);

    // In the About box, Space presses the focused OK button.
    bool okClicked = false;
    TModalDriver<TForm4> press([&](TForm4& Box) {
        // The offscreen platform has no window manager to activate the box.
        const bool focused = QTest::qWaitFor([&] {
            if (QApplication::activeWindow() != &Box) Box.activateWindow();
            return QApplication::focusWidget() == Box.BitBtn1;
        });
        if (!focused) return;
        QObject::connect(Box.BitBtn1, &QPushButton::clicked, [&] { okClicked = true; });
        QTest::keyClick(Box.BitBtn1, Qt::Key_Space);
    });
    Form.About1->trigger();
    EXPECT_TRUE(okClicked);
    EXPECT_EQ(played.count(), 0);
    EXPECT_FALSE(document->Playing);

    // Back in the frame, Space plays.
    Form.WindowOf(document)->setFocus();
    Press(Space);
    EXPECT_EQ(played.count(), 1);
    EXPECT_TRUE(document->Playing);
}

TEST_F(FrameKeys, TheCloseKeyStillClosesTheActiveDocumentWindow) {
    TEditForm* first = Form.NewDocument();
    TEditForm* second = Form.NewDocument();
    Form.WindowOf(second)->setFocus();
    Press(Standard(QKeySequence::Close));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form.Documents, std::vector<TEditForm*>{first});
}

// Ctrl+A selects the whole document on every track; Ctrl++ and Ctrl+- zoom one preset around
// the cursor, Ctrl+0 fits the document, as the Edit menu's items do.
TEST_F(FrameKeys, SelectAllAndTheZoomKeys) {
    TEditForm* document = NewDocumentWithSound();
    Press(Standard(QKeySequence::SelectAll));
    EXPECT_EQ(document->SelectionMode, SelAll);
    EXPECT_EQ(document->SelStart, 0);
    EXPECT_EQ(document->SelEnd, document->DocLength);
    for (const auto& track : document->Tracks)
        EXPECT_TRUE(track->Selected);

    const struct {
        QKeySequence Key;
        Extended Scale;
        const char* Shown; // in the scale box
    } zooms[] = {{QKeySequence(Qt::CTRL | Qt::Key_Plus), 0.005L, "0.005"},
                 {QKeySequence(Qt::CTRL | Qt::Key_Minus), 0.01L, "0.01"},
                 {QKeySequence(Qt::CTRL | Qt::Key_Minus), 0.05L, "0.05"}};
    for (const auto& zoom : zooms) {
        SCOPED_TRACE(zoom.Shown);
        Press(zoom.Key);
        EXPECT_EQ(document->SecPerPixel, zoom.Scale);
        EXPECT_EQ(Form.ComboBox1->currentText(), QString::fromLatin1(zoom.Shown));
    }
    Press(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(document->SecPerPixel, FitScale(document->DocLength, document->Image4->width()));
}

// The arrows move the cursor a grid step on the active document, with Shift the selection's
// end; Ctrl+= zooms in as Ctrl++ does (the plus without Shift on most keyboards). Without a
// document they do nothing.
TEST_F(FrameKeys, TheArrowsMoveTheCursorAndCtrlEqualsZoomsIn) {
    Press(QKeySequence(Qt::Key_Right));
    TEditForm* document = NewDocumentWithSound(); // 2 s to 5 s on track 0, the cursor at 4 s
    Press(QKeySequence(Qt::Key_Right));
    EXPECT_EQ(document->Position.Get(), QuantizeSec(4.1L));
    EXPECT_EQ(document->SelStart, QuantizeSec(4.1L));
    EXPECT_EQ(document->SelEnd, QuantizeSec(4.1L));
    Press(QKeySequence(Qt::Key_Left));
    Press(QKeySequence(Qt::Key_Left));
    EXPECT_EQ(document->Position.Get(), QuantizeSec(3.9L));
    Press(QKeySequence(Qt::SHIFT | Qt::Key_Right));
    Press(QKeySequence(Qt::SHIFT | Qt::Key_Right));
    EXPECT_EQ(document->SelStart, QuantizeSec(3.9L));
    EXPECT_EQ(document->SelEnd, QuantizeSec(4.1L));
    EXPECT_TRUE(Form.ToolButton8->isEnabled()); // a range to copy
    Press(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_EQ(document->SecPerPixel, 0.005L);
    EXPECT_EQ(Form.ComboBox1->currentText(), QStringLiteral("0.005"));
}

} // namespace
