#pragma once
#include "document/CommandTable.h"
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <functional>
#include <map>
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
class TEditForm;
class TWaveOutDevice;
struct TProjectData;
struct TProjectSource;
struct TJournalContent;
struct TCommandStates;

// The frame window: the main window and the parent of every document window. It keeps the
// list of open documents, makes documents empty or from WAV files, frees the sources nothing
// uses any more, and runs and enables its commands for the active document. Spread over files
// by concern: main.cpp (construction), FrameDocuments.cpp (documents and files),
// FrameCommands.cpp (commands). GUI thread only.
// A document window's size as the frame makes it, where the frame's area has room for it.
inline constexpr QSize DocumentWindowSize(702, 528);

class TForm1 : public QMainWindow, public TCommandFrame {
    Q_OBJECT
public:
    explicit TForm1(QWidget* Parent = nullptr);
    ~TForm1() override;

    // --- Components, every one owned by the frame; the commands' are TCommandFrame's ---
    QMdiArea* MdiArea;        // the client area the document windows live in
    QFileDialog* OpenDialog1; // one for the frame's life, so it keeps the last folder
    QMenuBar* MainMenu1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* N1 = nullptr; // the line above Exit
    // The view menu, on the active document; its Edit menu goes before it.
    QMenu* View1 = nullptr;
    QMenu* E1 = nullptr; // the Play menu
    // The window menu: the arrangements, then the documents, the active one checked.
    QMenu* Window1 = nullptr;
    QMenu* Help1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QLabel* Label1 = nullptr;
    // The scale box: eight scales in seconds per pixel and a ninth item, "自動" while the
    // list is open and otherwise the active document's scale.
    QComboBox* ComboBox1 = nullptr;

    // --- State ---
    // The open documents in order of creation. Not owned: each is freed with its sub-window.
    std::vector<TEditForm*> Documents;
    // Makes the sound device of each new document; empty: the sound card.
    std::function<std::unique_ptr<TWaveOutDevice>()> MakeDevice;

    // --- Documents and files (FrameDocuments.cpp) ---
    TEditForm* NewDocument();
    // Asks for a sound file and makes a document showing it; null when none was made (a
    // file the sources refuse makes none).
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
    // --- Projects, recent files and recovery (FrameProjects.cpp) ---
    // Asks for a project file and opens it into a new document; null when none was made.
    TEditForm* OpenProjectDocument();
    // Opens the project at Path into a new document. A file that does not read is shown with
    // its line, and nothing is made; so is a source the user gives up on.
    TEditForm* OpenProjectFile(const std::string& Path);
    // Opens an entry of the recent files: a project or a WAV file, told apart by its content.
    void OpenRecentFile(const std::string& Path);
    // Offers the work of journals left behind by a program that did not end cleanly.
    void OfferRecovery();
    // Rebuilds the document of one journal read as Content, up to the last block that applies
    // (the user chooses whether to take a document that stops short). Returns whether the
    // journal may go: its work was taken back or the user discarded it.
    bool RecoverJournal(const std::string& Path, const TJournalContent& Content);
    void PruneSources();
    // The document the toolkit reports active, or null.
    TEditForm* ActiveDocument() const { return Active; }
    // The sub-window that holds Document.
    QMdiSubWindow* WindowOf(const TEditForm* Document) const;

    // --- The end from outside (FrameSession.cpp) ---
    // Ends the program as Quit does when the system ends it (a signal, the desktop session's
    // end): with the close questions when MayAsk; otherwise without any, the work of each
    // modified document left in its journal for the next start. False when the user kept
    // the program running.
    bool EndSession(bool MayAsk);
    // Ends through EndSession on SIGTERM, SIGINT and SIGHUP (no questions) and at the
    // session manager's request (questions where it allows them). Once per program.
    void WatchForTheEnd();

    // --- Place on the desktop (FramePlacement.cpp) ---
    // Where the frame was when the program last ended, kept within the screen's available
    // area; on the first start, large enough to hold a document window whole.
    void RestorePlacement();
    // Keeps the frame's place for the next start. A failure is written to standard error.
    void SavePlacement() const noexcept;

    // --- Commands (FrameCommands.cpp) ---
    void ResetCommands();
    void RefreshCommands();
    // Runs the command as its item, button or key does, also while they are disabled: a
    // document command on the active document, and nothing without one.
    void RunCommand(TCommand Command);
    // The action the command's item, button and keys share.
    QAction* CommandAction(TCommand Command) const;
    void New1Click() override;
    void Open1Click() override;
    void OpenProject1Click() override;
    void Exit1Click() override;
    void About1Click() override;
    void Cascade1Click() override;
    void Tile1Click() override;
    void ComboBox1Change();
    void ComboBox1DropDown();
    // The list closed: the ninth item shows the scale again where "自動" was left unchosen.
    void ComboBox1CloseUp();

protected:
    void closeEvent(QCloseEvent* Event) override;
    // Local files dropped on the frame open one document each. The drag is taken as a copy,
    // so the dragging program keeps its files.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    // Construction (main.cpp).
    void BuildCommandActions();
    void BuildMenus();
    void BuildToolBar();
    void AddCommands(QWidget* Place, std::span<const TCommand> Layout);
    // Documents (FrameDocuments.cpp).
    TEditForm* CreateDocument();
    // The Open command's work after its dialog: a document showing the existing file Name,
    // its source found in the registry or opened there; null when the source refused it.
    TEditForm* OpenFile(const std::string& Name);
    QPoint NextWindowPosition(const QMdiSubWindow* Window) const;
    // Finds each source of Data by its absolute path, then relative to Folder; one missing or
    // changed is named in a box that lets the user locate it or take silence for it. Names
    // receives the file names to open (empty for silence); false when the user cancelled.
    // Relocated, when given, tells whether the user located any source elsewhere.
    bool ResolveSources(const TProjectData& Data, const std::string& Folder,
                        std::vector<std::string>& Names, bool* Relocated = nullptr);
    bool AskForSource(const TProjectSource& Source, const std::string& Shown, bool Changed,
                      std::string& Name);
    // A document made from Data, with its journal begun; a failure on the way takes it away.
    // Recovered: the journal whose first Blocks blocks apply after the snapshot, or null.
    // Relocated: sources were located elsewhere, a change to the project to save.
    TEditForm* MakeProjectDocument(const TProjectData& Data, const std::vector<std::string>& Names,
                                   const std::string& ProjectFileName,
                                   const TJournalContent* Recovered = nullptr, size_t Blocks = 0,
                                   bool Relocated = false);
    void FillRecentMenu();
    // The documents after the window menu's arrangements, read afresh each time it opens.
    void FillWindowMenu();
    QFileDialog* ProjectOpenDialog = nullptr;
    QFileDialog* SourceDialog = nullptr;
    void SubWindowActivated(QMdiSubWindow* Window);
    void ShowEditMenu(TEditForm* Document);
    // Asks every document whether it may close, in list order; false at the first refusal.
    bool DocumentsMayClose();
    // Frees every document, the last first, without asking.
    void DestroyDocuments() noexcept;
    // The end on a signal, once no dialog's own loop runs (FrameSession.cpp).
    void EndOnSignal();
    // Commands (FrameCommands.cpp).
    void EnableCommands(const TCommandStates& States);
    // Shows the scale of the active document in the scale box.
    void ShowScale();

    TEditForm* Active = nullptr;
    QPointer<QAction> ShownEditMenu; // the active document's Edit menu in the menu bar
    std::map<TCommand, QAction*> CommandActions;
};
