#pragma once
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class TEditForm;
class TWaveOutDevice;
struct TCommandStates;

// The frame window: the main window and the parent of every document window. It keeps the
// list of open documents, makes documents empty or from WAV files, frees the sources nothing
// uses any more, and enables its commands from the active document. GUI thread only.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // --- Components, every one owned by the frame ---
    QMdiArea* MdiArea;        // the client area the document windows live in
    QFileDialog* OpenDialog1; // one for the frame's life, so it keeps the last folder
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* New1 = nullptr;
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* E1 = nullptr; // the Play menu; the active document's Edit menu goes before it
    QAction* P1 = nullptr;
    QAction* S1 = nullptr;
    QAction* S2 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QToolButton* ToolButton3 = nullptr;
    // The edit buttons, each running its command on the active document.
    QToolButton* ToolButton5 = nullptr;  // undo
    QToolButton* ToolButton6 = nullptr;  // redo
    QToolButton* ToolButton8 = nullptr;  // copy
    QToolButton* ToolButton9 = nullptr;  // paste, overwriting
    QToolButton* ToolButton10 = nullptr; // paste, inserting
    QToolButton* ToolButton11 = nullptr; // cut
    QToolButton* ToolButton12 = nullptr; // delete
    QToolButton* ToolButton13 = nullptr; // clear
    QToolButton* ToolButton20 = nullptr; // select a range through the dialog
    // The play buttons; a Tag selects the mode of the command.
    QToolButton* ToolButton15 = nullptr;
    QToolButton* ToolButton17 = nullptr;
    QToolButton* ToolButton16 = nullptr;
    QToolButton* ToolButton22 = nullptr;
    QToolButton* ToolButton28 = nullptr;
    QToolButton* ToolButton23 = nullptr;
    QToolButton* ToolButton24 = nullptr;
    QToolButton* ToolButton25 = nullptr;
    QToolButton* ToolButton26 = nullptr;
    QToolButton* ToolButton19 = nullptr; // options
    // The keys of ToolButton22 and ToolButton28, which have no menu item; enabled with them.
    QAction* ToStart1 = nullptr;
    QAction* ToEnd1 = nullptr;
    QLabel* Label1 = nullptr;
    // The scale box: eight scales in seconds per pixel and a ninth item, "自動" while the
    // list is open and otherwise the active document's scale.
    QComboBox* ComboBox1 = nullptr;

    // --- State ---
    // The open documents in order of creation. Not owned: each is freed with its sub-window.
    std::vector<TEditForm*> Documents;
    // Makes the sound device of each new document; empty: the sound card.
    std::function<std::unique_ptr<TWaveOutDevice>()> MakeDevice;

    // --- Documents ---
    TEditForm* NewDocument();
    // Asks for a WAV file and makes a document showing it; null when none was made.
    TEditForm* OpenDocument();
    // Makes a document for each name, in order, as OpenDocument does for its choice; a name
    // that is no file is shown in a warning box. For the command line and for drops, which
    // give the names' bytes (NativeFileNames.h); the QString forms take names as Qt shows them.
    void OpenNativeFiles(const std::vector<std::string>& Names);
    void OpenFiles(const QStringList& Names);
    // OpenNativeFiles once the event loop runs.
    void OpenNativeFilesLater(const std::vector<std::string>& Names);
    void OpenFilesLater(const QStringList& Names);
    void RemoveDocument(TEditForm* Document);
    void PruneSources();
    // The document the toolkit reports active, or null.
    TEditForm* ActiveDocument() const { return Active; }
    // The sub-window that holds Document.
    QMdiSubWindow* WindowOf(const TEditForm* Document) const;

    // --- Commands ---
    void ResetCommands();
    void RefreshCommands();

    // Click handlers, one per command for its menu item and its button.
    void New1Click();
    void Open1Click();
    void Save1Click();
    void Exit1Click();
    void About1Click();
    void P1Click();
    void S1Click();
    void S2Click();
    void ToolButton5Click();
    void ToolButton6Click();
    void ToolButton8Click();
    void ToolButton9Click();
    void ToolButton10Click();
    void ToolButton11Click();
    void ToolButton12Click();
    void ToolButton13Click();
    void ToolButton20Click();
    void ToolButton19Click();
    // Shared by the play buttons: the sender's Tag is the mode.
    void ToolButton15Click(QToolButton* Sender);
    void ToolButton16Click(QToolButton* Sender);
    void ComboBox1Change();
    void ComboBox1DropDown();

protected:
    void closeEvent(QCloseEvent* Event) override;
    // Local files dropped on the frame open one document each. The drag is taken as a copy,
    // so the dragging program keeps its files.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildShortcuts();
    QToolButton* AddToolButton(int ImageIndex, const QString& Hint, void (TForm1::*Click)());
    QToolButton* AddTaggedButton(int ImageIndex, const QString& Hint, int Tag,
                                 void (TForm1::*Click)(QToolButton*));
    // Runs Command on the active document, and nothing without one; with Refresh the frame
    // then takes the document's command state itself.
    void RunDocumentCommand(void (TEditForm::*Command)(), bool Refresh);
    TEditForm* CreateDocument();
    // The Open command's work after its dialog: a document showing the existing file Name,
    // its source found in the registry or opened there.
    TEditForm* OpenFile(const std::string& Name);
    QPoint NextWindowPosition(const QMdiSubWindow* Window) const;
    void SubWindowActivated(QMdiSubWindow* Window);
    void ShowEditMenu(TEditForm* Document);
    void EnableCommands(const TCommandStates& States);
    // Shows the scale of the active document in the scale box.
    void ShowScale();
    // Asks every document whether it may close, in list order; false at the first refusal.
    bool DocumentsMayClose();
    // Frees every document, the last first, without asking.
    void DestroyDocuments() noexcept;

    TEditForm* Active = nullptr;
    QPointer<QAction> ShownEditMenu; // the active document's Edit menu in the menu bar
};
