#pragma once
// The program's commands, one row each: the components a command fills in the document's
// menus and on the frame, its captions and tooltip, its picture, its keys, what it runs and
// when it is enabled. The document's Edit and context menus and the frame's menus, toolbar
// and keys are built from the rows, and both enable their components by walking them.
// GUI thread only.
#include "document/CommandIcons.h"
#include "document/CommandStates.h"
#include <QKeySequence>
#include <QList>
#include <QString>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QToolButton;
class TEditForm;

enum class TCommand {
    New,
    Open,
    SaveAs,
    OpenProject,
    RecentFiles, // the submenu of the files last opened
    SaveProject,
    SaveProjectAs,
    Exit,
    Undo,
    Redo,
    Copy,
    Paste, // the submenu of the two pastes
    PasteOverwrite,
    PasteInsert,
    Cut,
    Delete,
    Clear,
    SelectRange,
    Split,
    SelectAll,
    CursorLeft, // the cursor keys, on no menu
    CursorRight,
    ExtendLeft,
    ExtendRight,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    ZoomToSelection,
    WholeColumnPeaks,
    Options,
    Play,
    Stop,
    PlaySelection,
    ToStart,
    ToEnd,
    IntroToSelection,
    IntroFromSelectionStart,
    IntroToSelectionEnd,
    IntroFromSelection,
    Cascade,
    Tile,
    About,
    Separator, // in the layouts only: a line between groups
};

// The frame as the rows see it: the components they fill, and the frame's own commands.
class TCommandFrame {
public:
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* OpenProject1 = nullptr;
    QAction* Recent1 = nullptr; // its menu lists the files
    QAction* SaveProject1 = nullptr;
    QAction* SaveProjectAs1 = nullptr;
    QAction* P1 = nullptr; // play
    QAction* S1 = nullptr; // play the selection
    QAction* S2 = nullptr; // stop
    QAction* About1 = nullptr;
    // The keys of ToolButton22 and ToolButton28, which have no menu item.
    QAction* ToStart1 = nullptr;
    QAction* ToEnd1 = nullptr;
    // The view menu's items, on the active document.
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* ZoomFit1 = nullptr;
    QAction* ZoomSelection1 = nullptr;
    QAction* Peaks1 = nullptr; // checked while the peaks span whole columns
    // The window menu's arrangements.
    QAction* Cascade1 = nullptr;
    QAction* Tile1 = nullptr;
    // The cursor keys, which no menu shows.
    QAction* CursorLeft1 = nullptr;
    QAction* CursorRight1 = nullptr;
    QAction* ExtendLeft1 = nullptr;
    QAction* ExtendRight1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    QToolButton* ToolButton4 = nullptr;  // keep the project, beside the mix's save
    QToolButton* ToolButton5 = nullptr;  // undo
    QToolButton* ToolButton6 = nullptr;  // redo
    QToolButton* ToolButton8 = nullptr;  // copy
    QToolButton* ToolButton9 = nullptr;  // paste, overwriting
    QToolButton* ToolButton10 = nullptr; // paste, inserting
    QToolButton* ToolButton11 = nullptr; // cut
    QToolButton* ToolButton12 = nullptr; // delete
    QToolButton* ToolButton13 = nullptr; // clear
    QToolButton* ToolButton20 = nullptr; // select a range through the dialog
    QToolButton* ToolButton15 = nullptr; // play
    QToolButton* ToolButton17 = nullptr; // stop
    QToolButton* ToolButton16 = nullptr; // play the selection
    QToolButton* ToolButton22 = nullptr; // stop, cursor to the start
    QToolButton* ToolButton28 = nullptr; // stop, cursor to the end
    QToolButton* ToolButton23 = nullptr; // the four intro plays
    QToolButton* ToolButton24 = nullptr;
    QToolButton* ToolButton25 = nullptr;
    QToolButton* ToolButton26 = nullptr;
    QToolButton* ToolButton19 = nullptr; // options

    virtual void New1Click() = 0;
    virtual void Open1Click() = 0;
    virtual void OpenProject1Click() = 0;
    virtual void Exit1Click() = 0;
    virtual void About1Click() = 0;
    virtual void Cascade1Click() = 0;
    virtual void Tile1Click() = 0;

protected:
    ~TCommandFrame() = default;
};

// A command's keys: the platform's standard ones, or the program's own where there are none
// (or where the command has no standard key); Extra besides them either way.
struct TCommandKeys {
    QKeySequence::StandardKey Standard = QKeySequence::UnknownKey;
    QKeySequence Own{};
    QKeySequence Extra{};
    QList<QKeySequence> List() const;
};

struct TCommandRow {
    TCommand Command;
    // The components the row fills; null where it has none. A row with Children fills
    // submenus instead of items.
    QAction* TEditForm::*EditItem = nullptr;  // the document's Edit menu
    QAction* TEditForm::*PopupItem = nullptr; // the document's context menu
    QMenu* TEditForm::*EditMenu = nullptr;
    QMenu* TEditForm::*PopupMenu = nullptr;
    // The frame's action, shared by its menu item, its button and its keys.
    QAction* TCommandFrame::*FrameItem = nullptr;
    QToolButton* TCommandFrame::*Button = nullptr;
    // The captions in the Edit menu, the context menu and the frame's menu; the tooltip.
    QString EditCaption{};
    QString PopupCaption{};
    QString FrameCaption{};
    QString Hint{};
    int Image = NoImage;
    // On the Edit menu's item where the command has one (there they reach the active
    // document only, while its menu is in the frame), otherwise on the frame's action.
    TCommandKeys Keys{};
    // What it runs: the frame's own command, or one of the document's, which the frame runs
    // on the active document (with Tag as the mode).
    void (TCommandFrame::*RunOnFrame)() = nullptr;
    void (TEditForm::*Run)() = nullptr;
    void (TEditForm::*RunWithMode)(int) = nullptr;
    int Tag = 0;
    // The entry of the command state record that enables it; null: always enabled.
    bool TCommandStates::*Enabled = nullptr;
    // The entry that checks it, for an option that is on or off; null: not checkable.
    bool TCommandStates::*Checked = nullptr;
    // The frame takes the active document's state itself after running it.
    bool Refresh = false;
    // The commands of a submenu.
    std::vector<TCommand> Children{};

    bool IsEnabled(const TCommandStates& States) const {
        return Enabled == nullptr || States.*Enabled;
    }
    // Runs the row's document command on Document.
    void RunOn(TEditForm& Document) const;
};

// Every row; each command but Separator has one.
std::span<const TCommandRow> CommandTable();
const TCommandRow& CommandRow(TCommand Command);

// The places, in order; Separator for a line.
std::span<const TCommand> EditMenuLayout();
std::span<const TCommand> PopupMenuLayout();
std::span<const TCommand> FileMenuLayout();
std::span<const TCommand> ViewMenuLayout();
std::span<const TCommand> PlayMenuLayout();
std::span<const TCommand> WindowMenuLayout();
std::span<const TCommand> HelpMenuLayout();
std::span<const TCommand> ToolBarLayout();

// A new action of Parent for Row with Caption (the tooltip's text where Caption is empty),
// its picture and its tooltip, and with Keys when given.
QAction* MakeCommandAction(QObject* Parent, const TCommandRow& Row, const QString& Caption,
                           bool WithKeys);
