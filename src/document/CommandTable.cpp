/*
 * Describes the program's commands as one table and turns its rows into Qt actions. A row ties a
 * command to its menu items and toolbar button, captions, picture, keys, the method it runs and
 * the state flag that enables it. The layout arrays hold only command identifiers and decide what
 * stands where in each menu and on the toolbar; CommandRow leads from an identifier to its row,
 * and MakeCommandAction builds an action from that. A separator has no row, so whoever walks a
 * layout must deal with it before looking up the row.
 */
#include "document/CommandTable.h"
#include "document/DocumentTexts.h"
#include "document/UEditForm.h"
#include <QAction>
#include <algorithm>
#include <array>
#include <cstddef>

// Collects the keys in order of preference. The platform's bindings come first; Own steps in only
// when there are none, either because the row names no standard key or because the platform leaves
// that key unbound. Extra is added in both cases unless it is already listed. For zoom in, a
// platform that binds only Ctrl and plus gives that key followed by Ctrl and equals.
QList<QKeySequence> TCommandKeys::List() const {
    QList<QKeySequence> keys;
    if (Standard != QKeySequence::UnknownKey) keys = QKeySequence::keyBindings(Standard);
    // Own replaces missing bindings and is not added to existing ones, so on a platform with its
    // own Save As key Ctrl+Shift+S is not taken as well.
    if (keys.isEmpty() && !Own.isEmpty()) keys.push_back(Own);
    if (!Extra.isEmpty() && !keys.contains(Extra)) keys.push_back(Extra);
    return keys;
}

// Runs the row's command on a document. Run is tried first, then RunWithMode, which gets the row's
// Tag so that several commands can share one method: PlayCommand gets 0 for play, 1 for to start
// and 2 for to end. A row with neither, such as New with its RunOnFrame or the Paste submenu, does
// nothing here.
void TCommandRow::RunOn(TEditForm& Document) const {
    if (Run != nullptr)
        (Document.*Run)();
    else if (RunWithMode != nullptr)
        (Document.*RunWithMode)(Tag);
}

namespace {

using F = TCommandFrame;
using D = TEditForm;
using S = TCommandStates;

// The program's own keys, and the ones it takes where the platform has no standard key (the
// plain X11 and Windows schemes have no Save As, the Windows one no Quit).
const QKeySequence PlayStopKey(Qt::Key_Space);
// Home and End belong to rows that call PlayCommand, as Play does, but are enabled by CanOptions
// and not by CanPlay, so they do not depend on whether playing is possible.
const QKeySequence ToStartKey(Qt::Key_Home);
const QKeySequence ToEndKey(Qt::Key_End);
// Both paste rows name no standard key, so these two keys hold on each platform: Ctrl+V inserts
// and adding Shift overwrites. Giving one row the standard Paste key as well could make Ctrl+V
// ambiguous.
const QKeySequence PasteInsertKey(Qt::CTRL | Qt::Key_V);
const QKeySequence PasteOverwriteKey(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
// Used only where the platform has no Save As binding of its own.
const QKeySequence SaveAsKey(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
const QKeySequence QuitKey(Qt::CTRL | Qt::Key_Q);
// Stands in for a missing platform binding, while the plain key below is offered in addition to
// whichever is used.
const QKeySequence ZoomInKey(Qt::CTRL | Qt::Key_Plus);
// The plus without Shift on most keyboards.
const QKeySequence ZoomInPlainKey(Qt::CTRL | Qt::Key_Equal);
// The four arrow key commands have a hint but no caption and stand in none of the layouts below,
// so their rows serve the keys alone.
const QKeySequence CursorLeftKey(Qt::Key_Left);
const QKeySequence CursorRightKey(Qt::Key_Right);
// Shift with an arrow is a command of its own with its own method, not a mode of the cursor
// commands.
const QKeySequence ExtendLeftKey(Qt::SHIFT | Qt::Key_Left);
const QKeySequence ExtendRightKey(Qt::SHIFT | Qt::Key_Right);
const QKeySequence ZoomOutKey(Qt::CTRL | Qt::Key_Minus);
// The row names no standard key, so this one applies on each platform.
const QKeySequence ZoomFitKey(Qt::CTRL | Qt::Key_0);
// Goes with the platform's Save key, which saves the project; Save As is a separate row with a
// separate method.
const QKeySequence SaveProjectKey(Qt::CTRL | Qt::Key_S);

// Builds the rows. Designated initialisers must follow the order in which TCommandRow declares its
// fields, and a field left out keeps its default. F members belong to the frame and D members to a
// document, so one command can have an item in each edit and popup menu besides its single toolbar
// button. Row order does not affect the menus, which follow the layouts, but a command needs
// exactly one row because a lookup stops at the first match. A new command that is to be seen
// needs a row here and an entry in a layout.
std::vector<TCommandRow> MakeRows() {
    return {
        {.Command = TCommand::New,
         .FrameItem = &F::New1,
         .Button = &F::ToolButton1,
         .FrameCaption = NewCaption,
         .Hint = NewHint,
         .Image = NewImage,
         .Keys = {QKeySequence::New, {}},
         .RunOnFrame = &F::New1Click,
         .Enabled = &S::CanNew,
         .Refresh = true},
        {.Command = TCommand::Open,
         .FrameItem = &F::Open1,
         .Button = &F::ToolButton2,
         .FrameCaption = OpenCaption,
         .Hint = OpenHint,
         .Image = OpenImage,
         .Keys = {QKeySequence::Open, {}},
         .RunOnFrame = &F::Open1Click,
         .Enabled = &S::CanOpen,
         .Refresh = true},
        {.Command = TCommand::SaveAs,
         .FrameItem = &F::Save1,
         .Button = &F::ToolButton3,
         .FrameCaption = SaveAsCaption,
         .Hint = SaveAsHint,
         .Image = SaveAsImage,
         .Keys = {QKeySequence::SaveAs, SaveAsKey},
         .Run = &D::SaveAs,
         .Enabled = &S::CanSaveAs,
         .Refresh = true},
        {.Command = TCommand::OpenProject,
         .FrameItem = &F::OpenProject1,
         .FrameCaption = OpenProjectCaption,
         .RunOnFrame = &F::OpenProject1Click,
         .Enabled = &S::CanOpen,
         .Refresh = true},
        {.Command = TCommand::RecentFiles,
         .FrameItem = &F::Recent1,
         .FrameCaption = RecentFilesCaption,
         .Enabled = &S::CanOpen},
        {.Command = TCommand::SaveProject,
         .FrameItem = &F::SaveProject1,
         .Button = &F::ToolButton4,
         .FrameCaption = SaveProjectCaption,
         .Hint = SaveProjectHint,
         .Image = SaveProjectImage,
         .Keys = {QKeySequence::Save, SaveProjectKey},
         .Run = &D::SaveProjectCommand,
         .Enabled = &S::CanSaveAs,
         .Refresh = true},
        {.Command = TCommand::SaveProjectAs,
         .FrameItem = &F::SaveProjectAs1,
         .FrameCaption = SaveProjectAsCaption,
         .Run = &D::SaveProjectAs,
         .Enabled = &S::CanSaveAs,
         .Refresh = true},
        {.Command = TCommand::Exit,
         .FrameItem = &F::Exit1,
         .FrameCaption = ExitCaption,
         .Keys = {QKeySequence::Quit, QuitKey},
         .RunOnFrame = &F::Exit1Click},
        {.Command = TCommand::Undo,
         .EditItem = &D::U1,
         .Button = &F::ToolButton5,
         .EditCaption = UndoCaption,
         .Hint = UndoHint,
         .Image = UndoImage,
         .Keys = {QKeySequence::Undo, {}},
         .Run = &D::U1Click,
         .Enabled = &S::CanUndo,
         .Refresh = true},
        {.Command = TCommand::Redo,
         .EditItem = &D::Repeat1,
         .Button = &F::ToolButton6,
         .EditCaption = RedoCaption,
         .Hint = RedoHint,
         .Image = RedoImage,
         .Keys = {QKeySequence::Redo, {}},
         .Run = &D::Repeat1Click,
         .Enabled = &S::CanRedo,
         .Refresh = true},
        {.Command = TCommand::Copy,
         .EditItem = &D::Copy1,
         .PopupItem = &D::Copy2,
         .Button = &F::ToolButton8,
         .EditCaption = CopyCaption,
         .PopupCaption = CopyCaption,
         .Hint = CopyHint,
         .Image = CopyImage,
         .Keys = {QKeySequence::Copy, {}},
         .Run = &D::Copy1Click,
         .Enabled = &S::CanCopy,
         .Refresh = true},
        {.Command = TCommand::Paste,
         .EditMenu = &D::N3,
         .PopupMenu = &D::Paste1,
         .EditCaption = EditPasteCaption,
         .PopupCaption = PopupPasteCaption,
         .Enabled = &S::CanPasteOverwrite,
         .Children = {TCommand::PasteOverwrite, TCommand::PasteInsert}},
        {.Command = TCommand::PasteOverwrite,
         .EditItem = &D::O1,
         .PopupItem = &D::O4,
         .Button = &F::ToolButton9,
         .EditCaption = OverwriteCaption,
         .PopupCaption = OverwriteCaption,
         .Hint = PasteOverwriteHint,
         .Image = PasteOverwriteImage,
         .Keys = {QKeySequence::UnknownKey, PasteOverwriteKey},
         .Run = &D::O1Click,
         .Enabled = &S::CanPasteOverwrite,
         .Refresh = true},
        {.Command = TCommand::PasteInsert,
         .EditItem = &D::Insert1,
         .PopupItem = &D::Insert2,
         .Button = &F::ToolButton10,
         .EditCaption = InsertCaption,
         .PopupCaption = InsertCaption,
         .Hint = PasteInsertHint,
         .Image = PasteInsertImage,
         .Keys = {QKeySequence::UnknownKey, PasteInsertKey},
         .Run = &D::Insert1Click,
         .Enabled = &S::CanPasteInsert,
         .Refresh = true},
        {.Command = TCommand::Cut,
         .EditItem = &D::Cut1,
         .PopupItem = &D::Cut2,
         .Button = &F::ToolButton11,
         .EditCaption = EditCutCaption,
         .PopupCaption = PopupCutCaption,
         .Hint = CutHint,
         .Image = CutImage,
         .Keys = {QKeySequence::Cut, {}},
         .Run = &D::Cut1Click,
         .Enabled = &S::CanCut,
         .Refresh = true},
        {.Command = TCommand::Delete,
         .EditItem = &D::Delete1,
         .PopupItem = &D::Delete2,
         .Button = &F::ToolButton12,
         .EditCaption = DeleteCaption,
         .PopupCaption = DeleteCaption,
         .Hint = DeleteHint,
         .Image = DeleteImage,
         .Keys = {QKeySequence::Delete, {}},
         .Run = &D::Delete1Click,
         .Enabled = &S::CanDelete,
         .Refresh = true},
        {.Command = TCommand::Clear,
         .EditItem = &D::U2,
         .PopupItem = &D::U3,
         .Button = &F::ToolButton13,
         .EditCaption = ClearCaption,
         .PopupCaption = ClearCaption,
         .Hint = ClearHint,
         .Image = ClearImage,
         .Run = &D::U2Click,
         .Enabled = &S::CanClear,
         .Refresh = true},
        {.Command = TCommand::SelectRange,
         .EditItem = &D::S1,
         .PopupItem = &D::S2,
         .Button = &F::ToolButton20,
         .EditCaption = SelectCaption,
         .PopupCaption = SelectCaption,
         .Hint = SelectRangeHint,
         .Image = SelectRangeImage,
         .Run = &D::S1Click,
         .Enabled = &S::CanSelectDialog},
        {.Command = TCommand::Split,
         .EditItem = &D::Split1,
         .PopupItem = &D::Split2,
         .EditCaption = SplitCaption,
         .PopupCaption = SplitCaption,
         .Run = &D::N1Click,
         .Enabled = &S::CanSplit},
        {.Command = TCommand::SelectAll,
         .EditItem = &D::SelectAll1,
         .EditCaption = SelectAllCaption,
         .Keys = {QKeySequence::SelectAll, {}},
         .Run = &D::SelectAll},
        {.Command = TCommand::CursorLeft,
         .FrameItem = &F::CursorLeft1,
         .Hint = CursorLeftHint,
         .Keys = {QKeySequence::UnknownKey, CursorLeftKey},
         .Run = &D::CursorLeft,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::CursorRight,
         .FrameItem = &F::CursorRight1,
         .Hint = CursorRightHint,
         .Keys = {QKeySequence::UnknownKey, CursorRightKey},
         .Run = &D::CursorRight,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::ExtendLeft,
         .FrameItem = &F::ExtendLeft1,
         .Hint = ExtendLeftHint,
         .Keys = {QKeySequence::UnknownKey, ExtendLeftKey},
         .Run = &D::ExtendLeft,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::ExtendRight,
         .FrameItem = &F::ExtendRight1,
         .Hint = ExtendRightHint,
         .Keys = {QKeySequence::UnknownKey, ExtendRightKey},
         .Run = &D::ExtendRight,
         .Enabled = &S::CanOptions},
        // The view menu's commands act on the active document, as the play menu's do.
        {.Command = TCommand::ZoomIn,
         .FrameItem = &F::ZoomIn1,
         .FrameCaption = ZoomInCaption,
         .Keys = {QKeySequence::ZoomIn, ZoomInKey, ZoomInPlainKey},
         .Run = &D::ZoomIn,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::ZoomOut,
         .FrameItem = &F::ZoomOut1,
         .FrameCaption = ZoomOutCaption,
         .Keys = {QKeySequence::ZoomOut, ZoomOutKey},
         .Run = &D::ZoomOut,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::ZoomFit,
         .FrameItem = &F::ZoomFit1,
         .FrameCaption = ZoomFitCaption,
         .Keys = {QKeySequence::UnknownKey, ZoomFitKey},
         .Run = &D::ZoomFit,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::ZoomToSelection,
         .FrameItem = &F::ZoomSelection1,
         .FrameCaption = ZoomSelectionCaption,
         .Run = &D::ZoomToSelection,
         .Enabled = &S::CanCopy},
        {.Command = TCommand::WholeColumnPeaks,
         .FrameItem = &F::Peaks1,
         .FrameCaption = PeaksMenuCaption,
         .Hint = PeaksHint,
         .Run = &D::TogglePeaks,
         .Enabled = &S::CanOptions,
         .Checked = &S::WholeColumnPeaks,
         .Refresh = true},
        {.Command = TCommand::Options,
         .EditItem = &D::O2,
         .PopupItem = &D::O3,
         .Button = &F::ToolButton19,
         .EditCaption = OptionsCaption,
         .PopupCaption = OptionsCaption,
         .Hint = OptionsHint,
         .Image = OptionsImage,
         .Run = &D::O2Click,
         .Enabled = &S::CanOptions},
        // Play and Stop are never enabled together, so their one key is never ambiguous: it
        // plays while stopped and stops while playing.
        {.Command = TCommand::Play,
         .FrameItem = &F::P1,
         .Button = &F::ToolButton15,
         .FrameCaption = PlayCaption,
         .Hint = PlayHint,
         .Image = PlayImage,
         .Keys = {QKeySequence::UnknownKey, PlayStopKey},
         .RunWithMode = &D::PlayCommand,
         .Tag = 0,
         .Enabled = &S::CanPlay},
        {.Command = TCommand::Stop,
         .FrameItem = &F::S2,
         .Button = &F::ToolButton17,
         .FrameCaption = StopCaption,
         .Hint = StopHint,
         .Image = StopImage,
         .Keys = {QKeySequence::UnknownKey, PlayStopKey},
         .Run = &D::StopCommand,
         .Enabled = &S::CanStop},
        {.Command = TCommand::PlaySelection,
         .FrameItem = &F::S1,
         .Button = &F::ToolButton16,
         .FrameCaption = PlaySelectionCaption,
         .Hint = PlaySelectionHint,
         .Image = PlaySelectionImage,
         .RunWithMode = &D::PlaySelectionCommand,
         .Tag = 0,
         .Enabled = &S::CanPlaySelection},
        // The two tag-coded buttons follow the always-true entry of the options.
        {.Command = TCommand::ToStart,
         .FrameItem = &F::ToStart1,
         .Button = &F::ToolButton22,
         .Image = ToStartImage,
         .Keys = {QKeySequence::UnknownKey, ToStartKey},
         .RunWithMode = &D::PlayCommand,
         .Tag = 1,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::ToEnd,
         .FrameItem = &F::ToEnd1,
         .Button = &F::ToolButton28,
         .Image = ToEndImage,
         .Keys = {QKeySequence::UnknownKey, ToEndKey},
         .RunWithMode = &D::PlayCommand,
         .Tag = 2,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::IntroToSelection,
         .Button = &F::ToolButton23,
         .Hint = IntroToSelectionHint,
         .Image = IntroToSelectionImage,
         .RunWithMode = &D::PlaySelectionCommand,
         .Tag = 1,
         .Enabled = &S::CanPlaySelection},
        {.Command = TCommand::IntroFromSelectionStart,
         .Button = &F::ToolButton24,
         .Hint = IntroFromSelectionStartHint,
         .Image = IntroFromSelectionStartImage,
         .RunWithMode = &D::PlaySelectionCommand,
         .Tag = 3,
         .Enabled = &S::CanPlaySelection},
        {.Command = TCommand::IntroToSelectionEnd,
         .Button = &F::ToolButton25,
         .Hint = IntroToSelectionEndHint,
         .Image = IntroToSelectionEndImage,
         .RunWithMode = &D::PlaySelectionCommand,
         .Tag = 4,
         .Enabled = &S::CanPlaySelection},
        {.Command = TCommand::IntroFromSelection,
         .Button = &F::ToolButton26,
         .Hint = IntroFromSelectionHint,
         .Image = IntroFromSelectionImage,
         .RunWithMode = &D::PlaySelectionCommand,
         .Tag = 2,
         .Enabled = &S::CanPlaySelection},
        {.Command = TCommand::Cascade,
         .FrameItem = &F::Cascade1,
         .FrameCaption = CascadeCaption,
         .RunOnFrame = &F::Cascade1Click,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::Tile,
         .FrameItem = &F::Tile1,
         .FrameCaption = TileCaption,
         .RunOnFrame = &F::Tile1Click,
         .Enabled = &S::CanOptions},
        {.Command = TCommand::About,
         .FrameItem = &F::About1,
         .FrameCaption = AboutMenuCaption,
         .RunOnFrame = &F::About1Click},
    };
}

// A short name for the layouts below. It marks a gap between groups and has no row in the table.
constexpr TCommand Line = TCommand::Separator;

// Paste stands here for a whole submenu: its row names the two paste commands as Children, so they
// are not listed themselves. Each command in this layout has an EditItem or, for Paste, an
// EditMenu in its row; one added here needs the same.
constexpr std::array EditMenu = {TCommand::Undo,      TCommand::Redo,  Line,
                                 TCommand::Copy,      TCommand::Paste, TCommand::Cut,
                                 TCommand::Delete,    TCommand::Clear, TCommand::SelectRange,
                                 TCommand::SelectAll, TCommand::Split, Line,
                                 TCommand::Options};
// The edit menu without Undo, Redo and Select All, whose rows have no PopupItem. A command added
// here needs a PopupItem or PopupMenu and a PopupCaption in its row.
constexpr std::array PopupMenu = {
    TCommand::Copy,        TCommand::Paste, TCommand::Cut, TCommand::Delete, TCommand::Clear,
    TCommand::SelectRange, TCommand::Split, Line,          TCommand::Options};
// The commands here differ in where they run: New, Open, Open Project and Exit run on the frame,
// while the three save commands run on a document. Recent Files names no method at all, only an
// item and its enabling flag.
constexpr std::array FileMenu = {
    TCommand::New, TCommand::Open,   TCommand::OpenProject, TCommand::RecentFiles,
    Line,          TCommand::SaveAs, TCommand::SaveProject, TCommand::SaveProjectAs,
    Line,          TCommand::Exit};
// The zoom commands follow CanOptions, except zoom to selection, which follows CanCopy. The peaks
// item is the one row with a Checked flag, so it alone becomes checkable.
constexpr std::array ViewMenu = {TCommand::ZoomIn,
                                 TCommand::ZoomOut,
                                 TCommand::ZoomFit,
                                 TCommand::ZoomToSelection,
                                 Line,
                                 TCommand::WholeColumnPeaks};
// The intro commands have no FrameItem and are reached through the toolbar alone. To Start and To
// End do have frame items, but no caption, and are not listed in this menu.
constexpr std::array PlayMenu = {TCommand::Play, TCommand::PlaySelection, TCommand::Stop};
// Both run on the frame, yet they are enabled by a document's CanOptions flag.
constexpr std::array WindowMenu = {TCommand::Cascade, TCommand::Tile};
// About names no enabling flag, so its row ties it to no document state.
constexpr std::array HelpMenu = {TCommand::About};
// The intro buttons are not in the order of their modes.
constexpr std::array ToolBar = {TCommand::New,
                                TCommand::Open,
                                TCommand::SaveAs,
                                TCommand::SaveProject,
                                Line,
                                TCommand::Undo,
                                TCommand::Redo,
                                Line,
                                TCommand::Copy,
                                TCommand::PasteOverwrite,
                                TCommand::PasteInsert,
                                TCommand::Cut,
                                TCommand::Delete,
                                TCommand::Clear,
                                TCommand::SelectRange,
                                Line,
                                TCommand::Play,
                                TCommand::Stop,
                                TCommand::PlaySelection,
                                TCommand::ToStart,
                                TCommand::ToEnd,
                                Line,
                                TCommand::IntroToSelection,
                                TCommand::IntroFromSelectionStart,
                                TCommand::IntroToSelectionEnd,
                                TCommand::IntroFromSelection,
                                Line,
                                TCommand::Options};

} // namespace

// Builds the table at the first call and returns the same rows from then on; C++ makes that
// initialisation happen once even when threads race for it. The rows copy the key constants above,
// so the first call must not come from the static initialisation of another source file, which may
// run before those constants exist. The vector is not changed after it is built, so spans and
// references into it stay valid until the program shuts down.
std::span<const TCommandRow> CommandTable() {
    static const std::vector<TCommandRow> rows = MakeRows();
    return rows;
}

// Finds the row by a linear search. The command must have a row: the result is dereferenced
// without a test, so Separator must not be passed. The reference points into the static table and
// can be kept, for example by a click handler.
const TCommandRow& CommandRow(TCommand Command) {
    const std::span<const TCommandRow> rows = CommandTable();
    return *std::find_if(rows.begin(), rows.end(),
                         [Command](const TCommandRow& Row) { return Row.Command == Command; });
}

// The layout functions return views of constant arrays that live as long as the program, so
// nothing is copied and a caller may keep the span. A span also hides the array's length from the
// return type, so a layout can grow without a change to its declaration.
std::span<const TCommand> EditMenuLayout() {
    return EditMenu;
}
// Includes the Paste submenu entry, whose two children must be taken from its row.
std::span<const TCommand> PopupMenuLayout() {
    return PopupMenu;
}
// Contains separators, as do the edit, popup, view and toolbar layouts.
std::span<const TCommand> FileMenuLayout() {
    return FileMenu;
}
std::span<const TCommand> ViewMenuLayout() {
    return ViewMenu;
}
// Play and Stop both appear although they share the space key; their enabling flags decide which
// one it reaches.
std::span<const TCommand> PlayMenuLayout() {
    return PlayMenu;
}
std::span<const TCommand> WindowMenuLayout() {
    return WindowMenu;
}
std::span<const TCommand> HelpMenuLayout() {
    return HelpMenu;
}
// Each command in this layout has a Button in its row. Paste has none, so the two paste commands
// stand here directly and not under a submenu. The four intro buttons pass modes 1, 3, 4 and 2
// from left to right, so a mode must be read from the row's Tag and not derived from the position.
std::span<const TCommand> ToolBarLayout() {
    return ToolBar;
}

// Makes one action from a row, owned by Parent. Caption is passed separately because a row can
// have different captions for the frame, edit and popup menus. WithKeys lets a caller leave the
// shortcuts off: when two enabled actions in the same window hold the same key, Qt reports it as
// ambiguous and triggers neither, and a command such as Copy can have several actions.
QAction* MakeCommandAction(QObject* Parent, const TCommandRow& Row, const QString& Caption,
                           bool WithKeys) {
    // Commands without a caption, such as the cursor keys and the intro plays, take their hint as
    // text. To Start and To End have neither in their rows, so without a caption from the caller
    // their text stays empty.
    auto* action = new QAction(Caption.isEmpty() ? Row.Hint : Caption, Parent);
    if (Row.Image != NoImage) action->setIcon(CommandIcon(Row.Image));
    // With an empty hint Qt shows the action's text as its tooltip, so Open Project, for one,
    // still gets one.
    action->setToolTip(Row.Hint);
    // Checked is only tested for presence here; the tick itself has to be set from the document's
    // state.
    action->setCheckable(Row.Checked != nullptr);
    // Qt treats the first key of the list as the primary one and shows it in menus, which is why
    // List puts the platform's binding first.
    if (WithKeys) action->setShortcuts(Row.Keys.List());
    // The action is not yet connected to the row's method, and its enabled state has not been set
    // from the row's flag; both are left to the caller.
    return action;
}
