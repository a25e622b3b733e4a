#pragma once
// The document window: one mix of tracks over shared sources, its edit history, output format,
// selection, view settings, work buffers and its own wave output. The class spreads over files
// by concern: UEditForm.cpp (model and lifecycle), EditFormMixDown.cpp, EditFormSave.cpp,
// EditFormCommandState.cpp, EditFormPlayback.cpp, EditFormView.cpp, EditFormMouse.cpp,
// EditFormCommands.cpp. Its logic runs without the window being shown.
#include "audio/Extended.h"
#include "audio/Grov.h"
#include "audio/UWavFmt.h"
#include "document/CommandStates.h"
#include "document/CommandTable.h"
#include "document/DrawHelper.h"
#include "document/ImageView.h"
#include "document/LockedTime.h"
#include "edit/EditHistory.h"
#include "edit/UPart.h"
#include "output/WaveOut.h"
#include <QRect>
#include <QString>
#include <QWidget>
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
class TQImageCanvas;
class TThread;
class TWavStream;

// Selection modes.
constexpr uint8_t SelNone = 0;
constexpr uint8_t SelAll = 1;
constexpr uint8_t SelTrack = 2;
constexpr uint8_t SelVolumeDrag = 3;
constexpr uint8_t SelBalanceDrag = 4;
constexpr uint8_t SelHeaders = 5;

constexpr size_t WorkBufferSize = 1764000; // ten seconds of 44,100 Hz 16-bit stereo
constexpr size_t MixBufferSize = 44100;
constexpr int32_t StatusPanelCount = 7;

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
    QFileDialog* SaveDialog1 = nullptr;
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
    bool Playing = false;
    std::string FileName;
    bool Modified = false;
    TEditHistory History; // the history list and its cursor
    std::vector<std::unique_ptr<TPart>> Tracks;
    std::vector<uint8_t> WorkBuffer; // one track at a time renders into it
    int32_t OutBufferSize = 2048;
    uint16_t OutBufferCount = 16;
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
    Extended SecPerPixel = 0.01L;
    TRect TrackAreaDrawn{};
    TRect OverviewDrawn{};
    uint8_t SelectionMode = SelNone;
    Extended IntroLength = 3.0L;
    int32_t CurrentTrack = 0;
    Extended SelStart = 0;
    Extended SelEnd = 0;
    int32_t PressRow = 0;
    int32_t DragRow = 0;
    int32_t DragStartValue = 0;
    int32_t DragEndValue = 0;
    Extended GridInterval = 0.1L;
    bool ShowGrid = true;
    Extended GridOffset = 0;
    bool ScrollWhilePlaying = true;
    std::function<void()> OnCommandStateChanged;
    std::function<void(TEditForm*)> OnDocumentDestroyed;
    // Left edge of the mouse line over the view, in view pixels.
    int32_t LineLeft = 0;

    // --- Model and lifecycle ---
    void FormCreate();
    void SetTrackCount(int32_t Count);
    int32_t TrackCount() const { return static_cast<int32_t>(Tracks.size()); }
    void UpdateLength();
    void SetSource(TWavStream* Source);
    void SetFileName(const std::string& Name);
    bool UsesFile(const std::string& Name) const;
    bool FormCloseQuery();
    void FormDestroy() noexcept;
    void FormActivate();
    void FormDeactivate();

    // --- Mixdown ---
    // Returns the seconds mixed; the frames mixed are SpanFrames(Start, result) at Format's rate.
    // Thread: the sound worker (playback feeding), the GUI thread (saving) or the drawing
    // helper (the overview's peaks), each with buffers of its own, also at once.
    // Adds to *Missing the frames that sources' files promised and no longer hold.
    Extended MixDown(uint8_t* Destination, const TWavFmt& Format, Extended Start, Extended Length,
                     bool AllTracks, int64_t* Missing = nullptr);
    // The same with buffers of the caller's: Work of WorkBufferSize bytes, Sum of MixBufferSize
    // values (the overview mixes on the drawing helper, or on the GUI thread where there is
    // none, while the worker mixes for the sound).
    Extended MixDownWith(uint8_t* Work, int32_t* Sum, uint8_t* Destination, const TWavFmt& Format,
                         Extended Start, Extended Length, bool AllTracks,
                         int64_t* Missing = nullptr);

    // --- Saving ---
    void SaveAs();
    // Writes the mix under Name. Reports a failure and offers the save dialog again; true when
    // the mix ended up saved (under Name or a name chosen then).
    bool SaveToFile(const std::string& Name);

    // --- Playback ---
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

    // --- View ---
    // Shapes over Panel2: the mouse line (lime) and the play line (aqua), 1 pixel wide; the
    // selection, in Panel2's coordinates, shown inverted by the images under it.
    QWidget* Line = nullptr;
    QWidget* PlayLine = nullptr;
    QRect Select;
    void FormPaint();
    void FormResize();
    void ScrollBar1Change();
    void ScrollBar2Change();
    void DrawTrackArea();
    void DrawOverview();
    void DrawTrackHeaders();
    void DrawGridLines(TCanvas& Canvas, const TRect& Rect);
    void PlaceSelectionShape();
    void UpdateScrollRanges();
    void SetScale(Extended Scale);
    Extended AutoScale();

    // --- Command state and status bar ---
    bool GetCommandStates(TCommandStates& States) const;
    void UpdateCommandState();
    void UpdateStatusBar();

    // --- Mouse ---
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

    // --- Edit commands ---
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
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildComponents();
    void BuildMenus();
    void AddCommands(QMenu& Menu, std::span<const TCommand> Layout, bool EditMenu);
    void BuildShapes();
    // Hands the images' mouse events to the handlers above (EditFormMouse.cpp).
    void ConnectMouse();
    bool ChooseSaveName(std::string& Name);
    enum class TSaveResult { Saved, Failed };
    TSaveResult WriteMix(const std::string& Name);
    // Shows the failure of the last WriteMix: its first line, then Lines (the advice to try
    // another name by default), the reason as the box's detail.
    void ShowSaveFailure(const std::string& Name);
    void ShowSaveFailure(const std::string& Name, const QString& Lines);
    QString SaveFailure; // the reason of the last failed WriteMix; empty when it has none
    bool Destroyed = false;
    // The overview mixes here, on the drawing helper (or the GUI thread), while the sound
    // worker mixes with the buffers above.
    std::vector<uint8_t> OverviewWork;
    std::vector<int32_t> OverviewSum;
    std::vector<uint8_t> OverviewMix;
    // Redraws the view with the output paused if it plays.
    void RedrawPaused(const std::function<void()>& Change);
    // DrawOverview in three steps, so that a full redraw mixes the peaks on DrawHelper: the
    // columns left to draw (cleared; empty when none), their peaks, then the grid and ruler.
    TRect BeginOverview(TQImageCanvas& Canvas);
    void DrawOverviewPeaks(TQImageCanvas& Canvas, const TRect& Band);
    void EndOverview(TQImageCanvas& Canvas, const TRect& Band);
    // Declared last: its thread, which may be drawing with the members above, ends first.
    TDrawHelper DrawHelper;
};
