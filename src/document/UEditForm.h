#pragma once
// The document window: one mix of tracks over shared sources, its edit history, output format,
// selection, view settings, work buffers and its own wave output. The class spreads over files
// by concern, each section below naming its file: UEditForm.cpp (model, lifecycle, options),
// EditFormProject.cpp, EditFormJournal.cpp, EditFormSave.cpp, EditFormPlayback.cpp (playback
// and the mixdown), EditFormView.cpp (the view and its one way to change what it draws),
// EditFormCommandState.cpp, EditFormMouse.cpp, EditFormZoom.cpp, EditFormCommands.cpp. Its
// logic runs without the window being shown.
#include "audio/Extended.h"
#include "audio/Grov.h"
#include "audio/SoundFileWriter.h"
#include "audio/TimeFormat.h"
#include "audio/UWavFmt.h"
#include "document/CommandStates.h"
#include "document/CommandTable.h"
#include "document/LockedTime.h"
#include "document/MessageBoxes.h"
#include "edit/EditHistory.h"
#include "edit/MixDown.h"
#include "edit/UPart.h"
#include "files/DocumentSettings.h"
#include "files/RecoveryJournal.h"
#include "output/WaveOut.h"
#include "view/ImageView.h"
#include "view/LanesPicture.h"
#include "view/OverviewPicture.h"
#include "view/ViewWorker.h"
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

class QAction;
class QCloseEvent;
class QFileDialog;
class QFrame;
class QLabel;
class QMenu;
class QScrollBar;
class QStatusBar;
class QTimer;
class QResizeEvent;
class TCanvas;
class TLowLVPCM;
class TMixSaveDialog;
class TQImageCanvas;
class TThread;
class TWavStream;
struct TProjectData;

// Selection modes.
constexpr uint8_t SelNone = 0;
constexpr uint8_t SelAll = 1;
constexpr uint8_t SelTrack = 2;
constexpr uint8_t SelVolumeDrag = 3;
constexpr uint8_t SelBalanceDrag = 4;
constexpr uint8_t SelHeaders = 5;

constexpr int32_t StatusPanelCount = 7;

// Linux has no deny-write sharing: a file open as a source, under whatever name, must not be
// replaced while documents read it.
bool IsOpenAsSource(const std::string& Name);

class TEditForm : public QWidget {
    Q_OBJECT
public:
    // Without a device, the output plays on the sound card.
    explicit TEditForm(QWidget* Parent = nullptr, std::unique_ptr<TWaveOutDevice> Device = nullptr);
    ~TEditForm() override;

    // --- Components ---
    QFrame* Panel2 = nullptr;
    TImageView* Image3 = nullptr; // overview and ruler; Tag 0
    TImageView* Image4 = nullptr; // track area; Tag 1
    QScrollBar* ScrollBar1 = nullptr;
    QScrollBar* ScrollBar2 = nullptr;
    QFrame* Panel4 = nullptr;
    TImageView* Image1 = nullptr; // corner above the headers
    TImageView* Image2 = nullptr; // track headers
    QFrame* Panel1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[StatusPanelCount] = {};
    std::unique_ptr<TLowLVPCM> LowLVPCM1;
    QMenu* MainMenu1 = nullptr; // the "編集(&E)" menu the frame shows while this is active
    QMenu* PopupMenu1 = nullptr;
    TMixSaveDialog* SaveDialog1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Edit menu items.
    QAction* U1 = nullptr;
    QAction* Repeat1 = nullptr;
    QAction* Copy1 = nullptr;
    QMenu* N3 = nullptr;
    QAction* O1 = nullptr;
    QAction* Insert1 = nullptr;
    QAction* Cut1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* U2 = nullptr;
    QAction* S1 = nullptr;
    QAction* O2 = nullptr;
    QAction* Split1 = nullptr; // "分割(&T)", with a cursor on one track
    QAction* SelectAll1 = nullptr;
    // Context menu items.
    QAction* Copy2 = nullptr;
    QMenu* Paste1 = nullptr;
    QAction* O4 = nullptr;
    QAction* Insert2 = nullptr;
    QAction* Cut2 = nullptr;
    QAction* Delete2 = nullptr;
    QAction* U3 = nullptr;
    QAction* S2 = nullptr;
    QAction* O3 = nullptr;
    QAction* Split2 = nullptr;

    // --- Document state, in order ---
    // What the document shares with its sound worker (feeding the output) and the view's
    // worker (drawing the lanes and the overview). The view's worker reads only the tracks and
    // their clips, and the inputs its jobs were given (a copy of the scale, the grid, the
    // peaks option, the scroll), between the GUI thread's changes: every change of what it
    // reads goes through ChangeView, which holds it first.
    //
    // | Field                   | Sound worker     | GUI thread                | View's worker    |
    // |-------------------------|------------------|---------------------------|------------------|
    // | Position                | reads and writes | reads; writes only while  | not used         |
    // |                         |                  | stopped (a lock in        |                  |
    // |                         |                  | TLockedTime)              |                  |
    // | MixBuffer, WorkBuffer,  | writes           | not used while the output | not used: mixes  |
    // | SumBuffer, DeviceBuffer |                  | is open: saving stops     | into the overview|
    // |                         |                  | playback first            | picture's buffers|
    // | PlayEnd, OutBufferSize, | reads            | changed only while        | not used         |
    // | OutputFormat,           |                  | stopped: every edit and   |                  |
    // | MixAllTracks            |                  | options change calls      |                  |
    // |                         |                  | StopPlayback first        |                  |
    // | Tracks and their clips  | reads            | changed only while stopped| reads, between   |
    // |                         |                  | and inside ChangeView     | changes          |
    // | Track.Selected          | reads            | writes (atomic)           | not used         |
    // | SecPerPixel, grid,      | not used         | reads and writes; a change| a copy in each   |
    // | WholeColumnPeaks        |                  | goes through ChangeView   | job's input      |
    bool Playing = false;
    std::string FileName;
    bool Modified = false;
    // Options that change the mix were taken since the last save or open.
    bool MixOptionsChanged = false;
    // The project's file lacks what the history does not hold: a source the user located
    // elsewhere when it was opened. Kept until the project is saved.
    bool ProjectChanged = false;
    TEditHistory History; // the history list and its cursor
    std::vector<std::unique_ptr<TPart>> Tracks;
    std::vector<uint8_t> WorkBuffer; // one track at a time renders into it
    // Defaults of the options come from DocumentSettings, their one place.
    int32_t OutBufferSize = DocumentSettings{}.OutBufferSize;
    uint16_t OutBufferCount = DocumentSettings{}.OutBufferCount;
    std::vector<uint8_t> MixBuffer;
    // The tracks are summed here, wider than a sample, and clipped once into the destination.
    std::vector<int32_t> SumBuffer;
    // A block converted for a device that does not take the output format (24-bit or float
    // sound as 32- or 16-bit integers): room for a mix block at 32 bits from 24.
    std::vector<uint8_t> DeviceBuffer;
    TWavFmt OutputFormat;
    // The cursor; written by the sound worker while playing, read by the GUI thread.
    TLockedTime Position;
    Extended PlayStart = 0;
    Extended PlayEnd = 0;
    Extended PlayLineTime = 0;
    bool MixAllTracks = true;
    Extended DocLength = 0;
    Extended SecPerPixel = DocumentSettings{}.SecPerPixel;
    TRect TrackAreaDrawn{};
    TRect OverviewDrawn{};
    uint8_t SelectionMode = SelNone;
    Extended IntroLength = DocumentSettings{}.IntroLength;
    int32_t CurrentTrack = 0;
    Extended SelStart = 0;
    Extended SelEnd = 0;
    int32_t PressRow = 0;
    int32_t DragRow = 0;
    int32_t DragStartValue = 0;
    int32_t DragEndValue = 0;
    Extended GridInterval = DocumentSettings{}.GridInterval;
    bool ShowGrid = DocumentSettings{}.ShowGrid;
    Extended GridOffset = DocumentSettings{}.GridOffset;
    bool ScrollWhilePlaying = DocumentSettings{}.ScrollWhilePlaying;
    // See DocumentSettings. Set by SetWholeColumnPeaks.
    bool WholeColumnPeaks = DocumentSettings{}.WholeColumnPeaks;
    // How the status bar, the ruler and the selection dialog show times.
    TTimeFormat TimeFormat = DocumentSettings{}.TimeFormat;
    // The ALSA device the document plays on.
    std::string OutputDevice = DocumentSettings{}.OutputDevice;
    std::function<void()> OnCommandStateChanged;
    std::function<void(TEditForm*)> OnDocumentDestroyed;
    // Left edge of the mouse line over the view, in view pixels.
    int32_t LineLeft = 0;
    // Where the last plain press on the view put the selection's start: a Shift+press
    // extends the selection from here.
    Extended SelAnchor = 0;
    // The project file the document was opened from or last kept in; empty for none.
    std::string ProjectFileName;
    // Sources of the project that were opened as silence (missing or changed files).
    int32_t SilencedSources = 0;
    // Where the document's work goes after each command, so a crash loses none of it; null
    // where no journal folder is set.
    std::unique_ptr<TRecoveryJournal> Journal;

    // --- Recovery journal (EditFormJournal.cpp) ---
    // Starts the document's journal as it is now. A journal that cannot be written is told to
    // the user once, marked in the status bar, and begun again at each later command until it
    // is written.
    void BeginJournal();
    // After a command: its block, of the given kind. The journal's file is made once the
    // document has something to lose.
    void JournalCommand(TJournalBlock::TKind Kind);
    // Lets the journal go without removing its file when the document has work to lose: the
    // program ends without asking, and the next start offers the work back.
    void LeaveJournal() noexcept;

    // --- Model, lifecycle and options (UEditForm.cpp) ---
    void FormCreate();
    void SetTrackCount(int32_t Count);
    // The document's options as one value, and the one way to take them all, in the order
    // they depend on each other: format, grid, track count, peaks, scale, the rest. Creation,
    // the options dialog, projects and recovery take them through it; the view is left stale.
    DocumentSettings Options() const;
    void TakeOptions(const DocumentSettings& Options);
    int32_t TrackCount() const { return static_cast<int32_t>(Tracks.size()); }
    void UpdateLength();
    void SetSource(TWavStream* Source);
    // Lays the whole of Source as the only clip of the track, recorded in the history.
    void LaySourceOn(int32_t Track, TWavStream* Source);
    void SetFileName(const std::string& Name);
    bool UsesFile(const std::string& Name) const;
    // Modified = whether the document differs from what was last saved or opened: the history
    // away from its mark, or options that change the mix (the format, tracks dropped) taken.
    void UpdateModified();
    // What is now is what was saved or opened.
    void MarkSaved();
    bool FormCloseQuery();
    void FormDestroy() noexcept;
    void FormActivate();
    void FormDeactivate();

    // --- Projects (EditFormProject.cpp) ---
    // The document as a project kept in ProjectPath (sources relative to its folder).
    TProjectData ProjectData(const std::string& ProjectPath) const;
    // Makes a new document the project's: SourceNames gives each source of Data the file
    // name to open, empty for silence.
    void LoadProject(const TProjectData& Data, const std::vector<std::string>& SourceNames);
    // Ctrl+S: keeps the project under its name, asking for one the first time.
    void SaveProjectCommand();
    void SaveProjectAs();
    // Writes the project under Name; a failure is shown. True when it was written.
    bool SaveProjectTo(const std::string& Name);
    // The project's name as the caption, else the file's, else "NoName".
    void ShowCaption();
    QFileDialog* ProjectDialog = nullptr;

    // --- Mixdown (EditFormPlayback.cpp) ---
    // Mixes the tracks (MixTracks in edit/MixDown.h) with the document's buffers, pre-filling
    // one output buffer. Thread: the sound worker (playback feeding) or the GUI thread
    // (saving), never at once: saving stops playback first.
    Extended MixDown(uint8_t* Destination, const TWavFmt& Format, Extended Start, Extended Length,
                     bool AllTracks, int64_t* Missing = nullptr);

    // --- Saving (EditFormSave.cpp) ---
    // The file a mix is saved in, its type and the type's setting (TEncoderSettingRange).
    struct TMixTarget {
        std::string Name;
        TMixFileType Type = TMixFileType::Wav;
        int Setting = 0;
    };
    // Name as a target: the type its extension names (WAV otherwise), with the setting the
    // save dialog holds for that type.
    TMixTarget MixTargetOf(const std::string& Name) const;
    void SaveAs();
    // Writes the mix under Name. Reports a failure and offers the save dialog again; true when
    // the mix ended up saved (under Name or a name chosen then). A save the user cancels
    // leaves any earlier file as it was and returns false, without a message.
    bool SaveToFile(const std::string& Name);
    bool SaveToFile(const TMixTarget& Target);
    // The close question's Yes: saves under FileName, or straight through the save dialog when
    // that cannot be written (a new document's, or a source's in use). True when saved.
    bool SaveBeforeClose();
    // A save is under way: its progress window lets the event loop run, and nothing may close
    // the document meanwhile.
    bool SaveRunning = false;

    // --- Playback (EditFormPlayback.cpp) ---
    // Mode 0 plays from the cursor (or resumes), 1 stops and goes to 0, 2 stops and goes to
    // the end.
    void PlayCommand(int Mode);
    // Mode 0 plays the selection; 1 to 4 an intro of IntroLength around it.
    void PlaySelectionCommand(int Mode);
    // The common start of both, once PlayStart and PlayEnd are set.
    void StartOutput();
    // Pauses a playing output, resumes a paused one.
    void StopCommand();
    // Closes the output; the cursor returns to where playback started.
    void StopPlayback();
    void ResumePlayback();
    // The output is open and not paused: sound is running.
    bool OutputRunning() const;
    // Thread: the sound worker, once per free buffer. See EditFormPlayback.cpp for what it
    // shares with the GUI thread.
    void LowLVPCM1BufferEmpty(TThread* Sender);
    void LowLVPCM1PlayStop(TThread* Sender);
    void Timer1Timer();
    void SetPosition(Extended Time);
    void ShowPlayLine(Extended Time);
    void CenterView(Extended Time);
    // The play line's left edge in view pixels, and whether it shows; the view draws it.
    int32_t PlayLineLeft = 0;
    bool PlayLineVisible = true;

    // --- View (EditFormView.cpp) ---
    // Shapes over Panel2: the mouse line (lime) and the play line (aqua), 1 pixel wide; the
    // selection, in Panel2's coordinates, shown inverted by the images under it.
    QWidget* Line = nullptr;
    QWidget* PlayLine = nullptr;
    QRect Select;
    // Redraws the whole view and returns once its pictures are complete.
    void FormPaint();
    // Redraws the whole view; the overview's peaks follow off the GUI thread, band by band.
    void RedrawView();
    // Redraws what an edit changed: the lanes of the tracks Touched (indexed by track) and the
    // overview, over the times from From to To.
    void RedrawChanged(Extended From, Extended To, const std::vector<bool>& Touched);
    // Delivers the overview's peaks still being worked out; returns when all are shown.
    void FinishView();
    // Whether the overview's peaks are still being worked out.
    bool ViewBusy() const { return ViewJobs.Busy(); }
    // Marks the pictures stale and asks for a paint event.
    void InvalidateView();
    // What a change of the document leaves for the view to show: the whole view at the next
    // paint event (Stale) or at once (Whole), or what an edit changed (Edit): the lanes of the
    // tracks Touched (indexed by track) and the overview, over the times From to To.
    struct TViewChange {
        enum class TKind { Stale, Whole, Edit } Kind = TKind::Stale;
        Extended From = 0;
        Extended To = 0;
        std::vector<bool> Touched;
        static TViewChange Stale() { return {}; }
        static TViewChange Whole() { return {TKind::Whole, 0, 0, {}}; }
        static TViewChange Edit(Extended From, Extended To, std::vector<bool> Touched) {
            return {TKind::Edit, From, To, std::move(Touched)};
        }
    };
    // The one way to change what the view's worker reads: the tracks and their clips, the
    // scale and the peaks option. Runs Change with the worker held, so that no job reads them
    // while they change and none is posted meanwhile; then the view shows Shown (after the
    // outermost of nested changes; an inner one leaves the view stale), also when Change fails,
    // before its error goes on.
    void ChangeView(const TViewChange& Shown, const std::function<void()>& Change);
    // Stops the view's jobs whose pictures are about to be forgotten (a resize); a picture
    // whose peaks were still to come is forgotten, to be redrawn whole.
    void HoldView();
    // Whole redraws of the view so far: a paint event that only shows the pictures adds none.
    uint64_t ViewRedraws = 0;
    void FormResize();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void DrawTrackArea();
    void DrawOverview();
    void DrawTrackHeaders();
    void PlaceSelectionShape();
    void UpdateScrollRanges();
    void SetScale(Extended Scale);
    Extended AutoScale();
    void SetWholeColumnPeaks(bool On);

    // --- Command state and status bar (EditFormCommandState.cpp) ---
    bool GetCommandStates(TCommandStates& States) const;
    void UpdateCommandState();
    void UpdateStatusBar();

    // --- Mouse (EditFormMouse.cpp) ---
    // Image3 (Tag 0, the overview) and Image4 (Tag 1, the lanes) share these; coordinates are
    // the sender's own.
    void Image4MouseDown(TImageView* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                         int32_t X, int32_t Y);
    void Image4MouseMove(TImageView* Sender, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift,
                         int32_t X, int32_t Y);
    void Image4MouseUp(TImageView* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                       int32_t X, int32_t Y);
    // The headers (Image2) and the corner above them (Image1).
    void Image2MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
    void Image1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
    // The track under view y, and the row within its lane.
    void YToTrack(int32_t Y, int32_t& Track, int32_t& Row) const;
    Extended SnapToGrid(Extended Time) const;
    void SetSelectionMode(uint8_t Mode);
    // The selection as plain values, and the one way to take them back: a track the document
    // no longer has is left out, and a drag's range comes back as a range on its track.
    TSelectionRecord SelectionRecord() const;
    void TakeSelection(const TSelectionRecord& Selection);
    // TakeSelection, then the selection shown and the cursor at its start.
    void ShowSelection(const TSelectionRecord& Selection);
    // The cursor one grid step left (Steps -1) or right (1); with Extend, the selection's
    // moving end instead, the other staying where the selection began.
    void MoveCursor(int Steps, bool Extend);
    void CursorLeft() { MoveCursor(-1, false); }
    void CursorRight() { MoveCursor(1, false); }
    void ExtendLeft() { MoveCursor(-1, true); }
    void ExtendRight() { MoveCursor(1, true); }

    // --- Moving around (EditFormZoom.cpp) ---
    // Every track, the whole document, as the corner above the headers selects.
    void SelectAll();
    // One scale of the scale box's presets in or out, around the cursor.
    void ZoomIn();
    void ZoomOut();
    // The scale that fits the document ("自動").
    void ZoomFit();
    // The selected range across the view.
    void ZoomToSelection();
    // Steps presets in (above 0) or out, keeping Time at view x ViewX.
    void ZoomBy(int Steps, Extended Time, int32_t ViewX);
    // Peaks over whole columns on or off, kept in the settings file for new documents too.
    void TogglePeaks();
    // The wheel over the view: time, with Shift the tracks, with Ctrl the scale around the
    // pointer at view x X. Pixel deltas (a touchpad's) scroll by their pixels.
    void ViewWheel(Qt::KeyboardModifiers Modifiers, QPoint AngleDelta, QPoint PixelDelta,
                   int32_t X);
    // The output is open and paused.
    bool Paused() const;

    // --- Edit commands (EditFormCommands.cpp) ---
    void UndoGroup();
    void RedoGroup();
    void CopySelection();
    void PasteOverwrite();
    void PasteInsert();
    void CutSelection();
    void DeleteSelection();
    void ClearSelection();
    void SelectByDialog();
    void ApplyOptions();
    void SplitAtCursor();
    void ApplyVolume();
    void ApplyBalance();

    // The handlers of the menu items (and, on the active document, of the frame's buttons):
    // each runs its command.
    void U1Click();
    void Repeat1Click();
    void Copy1Click();
    void O1Click();
    void Insert1Click();
    void Cut1Click();
    void Delete1Click();
    void U2Click();
    void S1Click();
    void O2Click();
    void N1Click();

protected:
    void closeEvent(QCloseEvent* Event) override;
    // The wheel over the overview and the lanes.
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildComponents();
    void BuildMenus();
    void AddCommands(QMenu& Menu, std::span<const TCommand> Layout, bool EditMenu);
    void BuildShapes();
    // Hands the images' mouse events to the handlers above (EditFormMouse.cpp).
    void ConnectMouse();
    bool ChooseSaveName(TMixTarget& Target);
    // The name the save dialog suggests (without a folder or extension), and in Folder where
    // it opens: the document's file's, else its project's; empty for a new document.
    QString SuggestedMixName(QString& Folder) const;
    bool ChooseProjectName(std::string& Name);
    // The overwrite question of both save dialogs, Detail telling what Yes writes; true to go
    // on.
    bool MayOverwrite(const QString& Chosen, const QString& Detail);
    // What the close question's Yes writes, for the question's detail.
    QString CloseQuestionDetail() const;
    enum class TSaveResult { Saved, Failed, Cancelled };
    TSaveResult WriteMix(const TMixTarget& Target);
    // Shows the failure of the last WriteMix: its first line, then Lines (the advice to try
    // another name by default), the reason as the box's detail.
    void ShowSaveFailure(const std::string& Name);
    void ShowSaveFailure(const std::string& Name, const QString& Lines);
    QString SaveFailure; // the reason of the last failed WriteMix; empty when it has none
    // Why the last WriteMix's type could not hold the mix at all; empty otherwise.
    QString SaveRefusal;
    QLabel* PausedPanel = nullptr; // shown in the status bar while paused
    // Says in the status bar that the work is not protected, and when it is again.
    QLabel* JournalPanel = nullptr;
    bool JournalFailureTold = false; // the box was shown once for this document
    void TellJournalState(bool WasHealthy);
    // The journal's file made once the document has something to lose, then its state told.
    void WriteJournalWhenModified(bool WasHealthy);
    int32_t WheelZoomAngle = 0; // the Ctrl+wheel's eighths of a degree not yet a step
    bool Destroyed = false;
    // The options as last taken; those with fields of their own are read from the fields. An
    // option that needs nothing done when it changes has no field: it is read through Options()
    // where it serves, so a new kept option touches only the options type, its settings row, the
    // options dialog and the place it serves.
    DocumentSettings TakenOptions;
    // The pictures must be redrawn before the next paint event shows them.
    bool ViewStale = true;
    // Forgets what the pictures show, to be drawn whole at the next paint event.
    void ForgetPictures();
    // Inside a change, a redraw only marks the view stale: true when it did.
    bool DeferredWhileHeld();
    // Redraws the view with the output paused if it plays.
    void RedrawPaused(const std::function<void()>& Change);
    // What the lanes and the overview are drawn from now, and their pictures (which the view's
    // worker's jobs draw for: they go after it).
    TGridLines GridLines() const;
    TLanesInput LanesInput() const;
    TOverviewInput OverviewInput() const;
    std::unique_ptr<TLanesPicture> Lanes;
    std::unique_ptr<TOverviewPicture> Overview;
    // Declared last: its thread, which may be mixing with the members above, ends first.
    TViewWorker ViewJobs{this, ShowExceptionMessage};
};
