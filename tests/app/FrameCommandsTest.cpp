// The frame's commands against the active document: every control enabled from its entry of
// the document's command state record, the edit buttons reaching the document's commands, the
// commands after which the frame refreshes itself, and nothing done without a document. Real
// windows on the offscreen platform, a real WAV file, a test device for the sound.
#include "ModalDriver.h"
#include "SoundDocument.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "document/CommandIcons.h"
#include "document/CommandStates.h"
#include "document/CommandTable.h"
#include "document/UEditForm.h"
#include "edit/EditTexts.h"
#include "edit/UClip.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Cancels every modal dialog that code under test opens, as a user would, and records the
// class of each.
class TDialogCanceller {
public:
    std::vector<std::string> Shown;

private:
    TModalDriver<QDialog> Driver{
        [this](QDialog& Dialog) { Shown.emplace_back(Dialog.metaObject()->className()); },
        TModalDriver<QDialog>::TTimes::Every};
};

bool IsEnabled(const QObject* Control) {
    if (const auto* action = qobject_cast<const QAction*>(Control)) return action->isEnabled();
    return qobject_cast<const QWidget*>(Control)->isEnabled();
}

class FrameCommands : public testing::Test {
protected:
    void SetUp() override {
        Clipboard->Clear();
        Form.MakeDevice = [] { return std::make_unique<TTestWaveOut>(); };
        Form.show();
    }
    void TearDown() override {
        for (TEditForm* document : Form.Documents)
            document->StopPlayback();
        Clipboard->Clear();
    }

    // A document of 10 s of sound with a track selection from 2 s to 5 s.
    TEditForm* NewDocumentWithSound() { return ::NewDocumentWithSound(Form, Dir); }

    // Closes the document's window as its close box does and lets the toolkit free it.
    void Close(TEditForm* Document) {
        Document->Modified = false; // nothing to ask
        Form.WindowOf(Document)->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Each entry of the record and the frame's controls that it enables.
    struct TEntryControls {
        const char* Name;
        bool TCommandStates::*Entry;
        std::vector<const QObject*> Controls;
    };
    std::vector<TEntryControls> EntryControls() const {
        return {
            {"New", &TCommandStates::CanNew, {Form.New1, Form.ToolButton1}},
            {"Open", &TCommandStates::CanOpen, {Form.Open1, Form.ToolButton2}},
            {"SaveAs",
             &TCommandStates::CanSaveAs,
             {Form.Save1, Form.ToolButton3, Form.SaveProject1, Form.ToolButton4}},
            {"SelectDialog", &TCommandStates::CanSelectDialog, {Form.ToolButton20}},
            {"Options",
             &TCommandStates::CanOptions,
             {Form.ToolButton22, Form.ToolButton28, Form.ToolButton19, Form.ComboBox1}},
            {"Undo", &TCommandStates::CanUndo, {Form.ToolButton5}},
            {"Redo", &TCommandStates::CanRedo, {Form.ToolButton6}},
            {"Copy", &TCommandStates::CanCopy, {Form.ToolButton8}},
            {"PasteOverwrite", &TCommandStates::CanPasteOverwrite, {Form.ToolButton9}},
            {"PasteInsert", &TCommandStates::CanPasteInsert, {Form.ToolButton10}},
            {"Cut", &TCommandStates::CanCut, {Form.ToolButton11}},
            {"Delete", &TCommandStates::CanDelete, {Form.ToolButton12}},
            {"Clear", &TCommandStates::CanClear, {Form.ToolButton13}},
            {"Play", &TCommandStates::CanPlay, {Form.P1, Form.ToolButton15}},
            {"Stop", &TCommandStates::CanStop, {Form.S2, Form.ToolButton17}},
            {"PlaySelection",
             &TCommandStates::CanPlaySelection,
             {Form.S1, Form.ToolButton16, Form.ToolButton23, Form.ToolButton24, Form.ToolButton25,
              Form.ToolButton26}},
        };
    }

    // Every button that runs a document command.
    std::vector<QToolButton*> DocumentButtons() const {
        return {Form.ToolButton3,  Form.ToolButton4,  Form.ToolButton5,  Form.ToolButton6,
                Form.ToolButton8,  Form.ToolButton9,  Form.ToolButton10, Form.ToolButton11,
                Form.ToolButton12, Form.ToolButton13, Form.ToolButton20, Form.ToolButton15,
                Form.ToolButton17, Form.ToolButton16, Form.ToolButton22, Form.ToolButton28,
                Form.ToolButton23, Form.ToolButton24, Form.ToolButton25, Form.ToolButton26,
                Form.ToolButton19};
    }

    testwav::TempDir Dir;
    TForm1 Form;
};

// The frame's controls in every state of a document, each against its entry of the record;
// across the states every entry that can change is seen both ways.
TEST_F(FrameCommands, EveryControlFollowsItsEntryOfTheActiveDocumentsRecord) {
    const std::vector<TEntryControls> table = EntryControls();
    std::vector<std::array<bool, 2>> seen(table.size(), {false, false});
    const auto expectFollowing = [&](const char* State) {
        SCOPED_TRACE(State);
        TCommandStates states;
        if (TEditForm* document = Form.ActiveDocument())
            document->GetCommandStates(states);
        else
            states.CanNew = states.CanOpen = true;
        for (size_t i = 0; i < table.size(); ++i) {
            const bool expected = states.*table[i].Entry;
            seen[i][expected ? 1 : 0] = true;
            for (const QObject* control : table[i].Controls)
                EXPECT_EQ(IsEnabled(control), expected) << table[i].Name;
        }
        EXPECT_TRUE(Form.Exit1->isEnabled());
        EXPECT_TRUE(Form.About1->isEnabled());
    };

    expectFollowing("no document");
    Form.NewDocument();
    expectFollowing("an empty document");
    TEditForm* document = NewDocumentWithSound();
    expectFollowing("a range on a track, the clipboard empty");
    Form.ToolButton8->click();
    ASSERT_EQ(Clipboard->Count(), 1);
    expectFollowing("the range copied");
    Form.ToolButton12->click();
    ASSERT_EQ(document->SelEnd, document->SelStart);
    expectFollowing("the range deleted");
    Form.ToolButton5->click();
    expectFollowing("the delete undone");
    Form.ToolButton15->click();
    ASSERT_TRUE(document->Playing);
    expectFollowing("playing");
    document->StopPlayback();
    document->SelectionMode = SelHeaders;
    document->SelStart = 1;
    document->SelEnd = 3;
    document->UpdateCommandState();
    expectFollowing("a range chosen through the headers");

    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].Name);
        EXPECT_TRUE(seen[i][1]);
        // New and Open never go off.
        if (i >= 2) {
            EXPECT_TRUE(seen[i][0]);
        }
    }
}

// The program's own command table against what the frame and a document made from it: each
// row's frame item, button, menu items and submenus carry its captions, tooltip, picture and
// keys; the frame's item, button and keys share one action; and in every state each of them
// follows the row's entry of the record.
TEST_F(FrameCommands, EveryRowOfTheCommandTableIsWhatItsComponentsShow) {
    TEditForm* document = NewDocumentWithSound();
    const auto picture = [](const QIcon& Icon) { return Icon.pixmap(16, 16).toImage(); };
    for (const TCommandRow& row : CommandTable()) {
        SCOPED_TRACE(static_cast<int>(row.Command));
        QAction* action = Form.CommandAction(row.Command);
        ASSERT_EQ(action != nullptr, row.FrameItem != nullptr || row.Button != nullptr);
        if (row.FrameItem != nullptr) {
            EXPECT_EQ(Form.*row.FrameItem, action);
            EXPECT_EQ(action->text(), row.FrameCaption.isEmpty() ? row.Hint : row.FrameCaption);
            EXPECT_EQ(picture(action->icon()), picture(CommandIcon(row.Image)));
        }
        if (row.Button != nullptr) {
            QToolButton* button = Form.*row.Button;
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->defaultAction(), action);
            EXPECT_EQ(button->toolTip(), row.Hint);
            EXPECT_EQ(picture(button->icon()), picture(CommandIcon(row.Image)));
        }
        const struct {
            QAction* TEditForm::*Item;
            QMenu* TEditForm::*Menu;
            const QString& Caption;
        } places[] = {{row.EditItem, row.EditMenu, row.EditCaption},
                      {row.PopupItem, row.PopupMenu, row.PopupCaption}};
        for (const auto& place : places) {
            if (place.Item != nullptr) {
                EXPECT_EQ((document->*place.Item)->text(), place.Caption);
                EXPECT_EQ(picture((document->*place.Item)->icon()),
                          picture(CommandIcon(row.Image)));
            }
            if (place.Menu != nullptr) {
                EXPECT_EQ((document->*place.Menu)->title(), place.Caption);
                ASSERT_EQ((document->*place.Menu)->actions().size(),
                          static_cast<qsizetype>(row.Children.size()));
            }
        }
        // The keys are the Edit menu item's where the command has one, otherwise the frame's.
        if (row.EditItem != nullptr) {
            EXPECT_EQ((document->*row.EditItem)->shortcuts(), row.Keys.List());
            if (action != nullptr) {
                EXPECT_TRUE(action->shortcuts().isEmpty());
            }
        } else if (action != nullptr) {
            EXPECT_EQ(action->shortcuts(), row.Keys.List());
        }
        if (row.PopupItem != nullptr) {
            EXPECT_TRUE((document->*row.PopupItem)->shortcuts().isEmpty());
        }
    }

    const auto expectFollowing = [&](const char* State) {
        SCOPED_TRACE(State);
        TCommandStates states;
        document->GetCommandStates(states);
        for (const TCommandRow& row : CommandTable()) {
            SCOPED_TRACE(static_cast<int>(row.Command));
            const bool enabled = row.IsEnabled(states);
            if (QAction* action = Form.CommandAction(row.Command)) {
                EXPECT_EQ(action->isEnabled(), enabled);
            }
            for (QAction* TEditForm::*item : {row.EditItem, row.PopupItem})
                if (item != nullptr) {
                    EXPECT_EQ((document->*item)->isEnabled(), enabled);
                }
            for (QMenu* TEditForm::*menu : {row.EditMenu, row.PopupMenu})
                if (menu != nullptr) {
                    EXPECT_EQ((document->*menu)->menuAction()->isEnabled(), enabled);
                }
        }
    };
    expectFollowing("a range on a track");
    Form.ToolButton8->click();
    expectFollowing("the range copied");
    document->SelStart = document->SelEnd = 3;
    document->UpdateCommandState();
    expectFollowing("a cursor on a track");
    document->SelectionMode = SelHeaders;
    document->UpdateCommandState();
    expectFollowing("a cursor through the headers");
    Form.ToolButton15->click();
    expectFollowing("playing");
}

TEST_F(FrameCommands, ClosingTheLastDocumentLeavesOnlyNewOpenExitAndAbout) {
    TEditForm* first = NewDocumentWithSound();
    TEditForm* second = Form.NewDocument();
    Close(second);
    ASSERT_EQ(Form.ActiveDocument(), first);
    EXPECT_TRUE(Form.ToolButton12->isEnabled());
    EXPECT_TRUE(Form.ToolButton22->isEnabled());
    Close(first);
    ASSERT_TRUE(Form.Documents.empty());

    for (const QObject* usable : std::initializer_list<const QObject*>{
             Form.New1, Form.ToolButton1, Form.Open1, Form.ToolButton2, Form.Exit1, Form.About1})
        EXPECT_TRUE(IsEnabled(usable)) << usable->objectName().toStdString();
    for (const QObject* control : std::initializer_list<const QObject*>{
             Form.Save1, Form.P1, Form.S1, Form.S2, Form.ComboBox1})
        EXPECT_FALSE(IsEnabled(control));
    for (QToolButton* button : DocumentButtons())
        EXPECT_FALSE(button->isEnabled()) << button->toolTip().toStdString();
}

// Each edit button on a fresh document of 10 s with 2 s to 5 s selected on its one track.
TEST_F(FrameCommands, EachEditButtonRunsItsCommandOnTheActiveDocument) {
    using TStep = std::function<void(TEditForm&)>;
    const TStep nothing = [](TEditForm&) {};
    const TStep copyThenCursorAt8 = [](TEditForm& D) {
        D.CopySelection();
        D.SelStart = D.SelEnd = 8;
        D.UpdateCommandState();
    };
    const struct {
        const char* Name;
        QToolButton* Button;
        TStep Before;
        const char* Dialog;    // the dialog the command shows, cancelled here
        double Length;         // the document's length after the command
        std::string_view Mark; // a group the command records
        TStep Check;
    } rows[] = {
        {"undo",
         Form.ToolButton5,
         [](TEditForm& D) { D.DeleteSelection(); },
         "",
         10,
         {},
         [](TEditForm& D) { EXPECT_TRUE(D.History.CanRedo()); }},
        {"redo",
         Form.ToolButton6,
         [](TEditForm& D) {
             D.DeleteSelection();
             D.UndoGroup();
         },
         "",
         7,
         {},
         nothing},
        {"copy",
         Form.ToolButton8,
         nothing,
         "",
         10,
         {},
         [](TEditForm&) {
             EXPECT_EQ(Clipboard->Count(), 1);
             EXPECT_NEAR(static_cast<double>(Clipboard->MaxLength), 3, 1e-9);
         }},
        // 3 s pasted at 8 s: overwriting ends the track at 11 s, inserting at 13 s.
        {"paste, overwriting", Form.ToolButton9, copyThenCursorAt8, "", 11, MarkOverwrite, nothing},
        {"paste, inserting", Form.ToolButton10, copyThenCursorAt8, "", 13, MarkInsert, nothing},
        {"cut", Form.ToolButton11, nothing, "", 7, MarkDelete,
         [](TEditForm&) { EXPECT_EQ(Clipboard->Count(), 1); }},
        {"delete", Form.ToolButton12, nothing, "", 7, MarkDelete,
         [](TEditForm& D) {
             EXPECT_EQ(Clipboard->Count(), 0);
             EXPECT_EQ(D.SelEnd, D.SelStart);
         }},
        {"clear", Form.ToolButton13, nothing, "", 10, MarkClear,
         [](TEditForm& D) { EXPECT_TRUE(D.Modified); }},
        {"select range",
         Form.ToolButton20,
         nothing,
         "TForm5",
         10,
         {},
         [](TEditForm& D) {
             EXPECT_EQ(D.SelectionMode, SelTrack);
             EXPECT_FALSE(D.Modified);
         }},
        // A cancelled options dialog changes nothing, so nothing is left to save.
        {"options",
         Form.ToolButton19,
         nothing,
         "TForm3",
         10,
         {},
         [](TEditForm& D) {
             EXPECT_FALSE(D.Modified);
             EXPECT_EQ(D.TrackCount(), 8);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        Clipboard->Clear();
        TEditForm* document = NewDocumentWithSound();
        row.Before(*document);
        document->Modified = false;
        ASSERT_TRUE(row.Button->isEnabled());
        TDialogCanceller dialogs;
        row.Button->click();
        EXPECT_EQ(dialogs.Shown, std::vector<std::string>(*row.Dialog ? 1 : 0, row.Dialog));
        EXPECT_NEAR(static_cast<double>(document->DocLength), row.Length, 1e-9);
        const std::vector<std::string>& history = document->History.Lines;
        if (!row.Mark.empty()) {
            EXPECT_NE(std::find(history.begin(), history.end(), row.Mark), history.end());
        }
        row.Check(*document);
    }
}

// The frame takes the active document's state itself after the commands that do not report
// it, seen with the document's own report switched off.
TEST_F(FrameCommands, TheFrameRefreshesItselfAfterTheCommandsMarkedSo) {
    TEditForm* document = NewDocumentWithSound();
    document->CopySelection();
    document->OnCommandStateChanged = nullptr;
    const struct {
        QToolButton* Button;
        bool Refresh;
    } rows[] = {
        {Form.ToolButton3, true},   {Form.ToolButton4, true},   {Form.ToolButton8, true},
        {Form.ToolButton9, true},   {Form.ToolButton10, true},  {Form.ToolButton11, true},
        {Form.ToolButton12, true},  {Form.ToolButton13, true},  {Form.ToolButton5, true},
        {Form.ToolButton6, true},   {Form.ToolButton20, false}, {Form.ToolButton19, false},
        {Form.ToolButton15, false}, {Form.ToolButton17, false}, {Form.ToolButton16, false},
        {Form.ToolButton22, false}, {Form.ToolButton28, false}, {Form.ToolButton23, false},
        {Form.ToolButton24, false}, {Form.ToolButton25, false}, {Form.ToolButton26, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Button->toolTip().toStdString() + " Tag " +
                     row.Button->property("Tag").toString().toStdString());
        document->SelectionMode = SelTrack;
        document->SelStart = 2;
        document->SelEnd = 5;
        Form.ResetCommands(); // stale on purpose: save as goes off
        TDialogCanceller dialogs;
        emit row.Button->defaultAction()->triggered(); // as a click does, although it is off
        ASSERT_EQ(Form.ActiveDocument(), document);
        EXPECT_EQ(Form.ToolButton3->isEnabled(), row.Refresh);
        document->StopPlayback();
    }
}

TEST_F(FrameCommands, WithoutADocumentEveryDocumentCommandDoesNothing) {
    TEditForm* document = NewDocumentWithSound();
    Form.ToolButton8->click();
    ASSERT_EQ(Clipboard->Count(), 1);
    Close(document);
    ASSERT_EQ(Form.ActiveDocument(), nullptr);

    TDialogCanceller dialogs;
    // Signals reach the handlers although the buttons are off.
    for (QToolButton* button : DocumentButtons())
        emit button->defaultAction()->triggered();
    for (const TCommand command :
         {TCommand::SaveAs, TCommand::Play, TCommand::PlaySelection, TCommand::Stop})
        Form.RunCommand(command);
    Form.ComboBox1Change();
    Form.ComboBox1DropDown();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs.Shown.empty());
    EXPECT_TRUE(Form.Documents.empty());
    EXPECT_EQ(Clipboard->Count(), 1);
    for (QToolButton* button : DocumentButtons())
        EXPECT_FALSE(button->isEnabled()) << button->toolTip().toStdString();
}

} // namespace
