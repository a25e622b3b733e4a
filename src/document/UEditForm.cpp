// The document window: its components, creation with defaults and settings, the source and
// file name, the close question and destruction.
#include "document/UEditForm.h"
#include "audio/SampleConvert.h"
#include "audio/WaveStreem.h"
#include "document/CommandTable.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/MessageBoxes.h"
#include "document/MixSaveDialog.h"
#include "output/LowLVPCM.h"
#include "settings/SettingsFile.h"
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

TEditForm::TEditForm(QWidget* Parent, std::unique_ptr<TWaveOutDevice> Device)
    : QWidget(Parent), LowLVPCM1(std::make_unique<TLowLVPCM>(std::move(Device))) {
    setAttribute(Qt::WA_DeleteOnClose, false); // the frame's sub-window owns and frees it
    setWindowTitle(NoNameCaption);
    resize(702, 528);
    BuildComponents();
    BuildMenus();
    FormCreate();
}

TEditForm::~TEditForm() {
    FormDestroy();
}

void TEditForm::BuildComponents() {
    Panel4 = new QFrame(this);
    Panel4->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel4->setLineWidth(1);
    Panel4->setFixedWidth(41);
    Image1 = new TImageView(Panel4);
    Image1->setFixedSize(39, 100);
    Image2 = new TImageView(Panel4);
    Image2->setFixedWidth(39);
    Panel1 = new QFrame(Panel4);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedSize(39, 15);
    auto* headerColumn = new QVBoxLayout(Panel4);
    headerColumn->setContentsMargins(1, 1, 1, 1);
    headerColumn->setSpacing(0);
    headerColumn->addWidget(Image1);
    headerColumn->addWidget(Image2, 1);
    headerColumn->addWidget(Panel1);

    Panel2 = new QFrame(this);
    Image3 = new TImageView(Panel2);
    Image3->setFixedHeight(100);
    Image3->setProperty("Tag", 0);
    Image4 = new TImageView(Panel2);
    Image4->setProperty("Tag", 1);
    ScrollBar1 = new QScrollBar(Qt::Horizontal, Panel2);
    ScrollBar1->setFixedHeight(16);
    ScrollBar1->setSingleStep(10);
    ScrollBar1->setPageStep(100);
    ScrollBar1->setRange(0, 0);
    ScrollBar2 = new QScrollBar(Qt::Vertical, Panel2);
    ScrollBar2->setFixedWidth(16);
    ScrollBar2->setPageStep(100);
    ScrollBar2->setRange(0, 0);
    auto* view = new QGridLayout(Panel2);
    view->setContentsMargins(0, 0, 0, 0);
    view->setSpacing(0);
    view->addWidget(Image3, 0, 0, 1, 2);
    view->addWidget(Image4, 1, 0);
    view->addWidget(ScrollBar2, 1, 1);
    view->addWidget(ScrollBar1, 2, 0, 1, 2);
    Lanes = std::make_unique<TLanesPicture>(*Image4, ViewJobs, TrackAreaDrawn);
    Overview = std::make_unique<TOverviewPicture>(*Image3, ViewJobs, OverviewDrawn);
    BuildShapes();
    ConnectMouse();
    connect(ScrollBar1, &QScrollBar::valueChanged, this,
            SlotShowingErrors([this] { ScrollBar1Change(); }));
    connect(ScrollBar2, &QScrollBar::valueChanged, this,
            SlotShowingErrors([this] { ScrollBar2Change(); }));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (int32_t i = 0; i < StatusPanelCount; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setFixedWidth(50);
        panel->setAlignment((i <= 3 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        StatusBar1->addWidget(panel);
        StatusPanels[i] = panel;
    }
    PausedPanel = new QLabel(PausedText, StatusBar1);
    PausedPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PausedPanel->setVisible(false);
    StatusBar1->addWidget(PausedPanel);
    JournalPanel = new QLabel(StatusBar1);
    JournalPanel->setObjectName(QStringLiteral("JournalNote"));
    JournalPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    JournalPanel->setVisible(false);
    StatusBar1->addPermanentWidget(JournalPanel);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(Panel4);
    body->addWidget(Panel2, 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(body, 1);
    window->addWidget(StatusBar1);

    SaveDialog1 = new TMixSaveDialog(this);

    Timer1 = new QTimer(this);
    Timer1->setInterval(55);
    connect(Timer1, &QTimer::timeout, this, SlotShowingErrors([this] { Timer1Timer(); }));
    LowLVPCM1->OnBufferEmpty = [this](TThread* Sender) { LowLVPCM1BufferEmpty(Sender); };
    LowLVPCM1->OnPlayStop = [this](TThread* Sender) { LowLVPCM1PlayStop(Sender); };
}

void TEditForm::BuildMenus() {
    MainMenu1 = new QMenu(EditMenuCaption, this);
    AddCommands(*MainMenu1, EditMenuLayout(), true);
    PopupMenu1 = new QMenu(this);
    AddCommands(*PopupMenu1, PopupMenuLayout(), false);
}

// Each command of Layout as its row's item of the Edit menu or of the context menu, a submenu
// for a row with children. The Edit menu's items carry the keys: they work while the frame
// shows the menu, that is for the active document only, and only while the item is enabled.
void TEditForm::AddCommands(QMenu& Menu, std::span<const TCommand> Layout, bool EditMenu) {
    for (const TCommand command : Layout) {
        if (command == TCommand::Separator) {
            Menu.addSeparator();
            continue;
        }
        const TCommandRow& row = CommandRow(command);
        const QString& caption = EditMenu ? row.EditCaption : row.PopupCaption;
        if (!row.Children.empty()) {
            QMenu* submenu = Menu.addMenu(caption);
            this->*(EditMenu ? row.EditMenu : row.PopupMenu) = submenu;
            AddCommands(*submenu, row.Children, EditMenu);
            continue;
        }
        QAction* item = MakeCommandAction(&Menu, row, caption, EditMenu);
        Menu.addAction(item);
        connect(item, &QAction::triggered, this,
                SlotShowingErrors([this, &row] { row.RunOn(*this); }));
        this->*(EditMenu ? row.EditItem : row.PopupItem) = item;
    }
}

void TEditForm::FormCreate() {
    ChangeView(TViewChange::Stale(), [this] {
        Playing = false;
        FileName.clear();
        Modified = false;
        MixOptionsChanged = false;
        ProjectChanged = false;
        WorkBuffer.assign(WorkBufferSize, 0);
        MixBuffer.assign(MixBufferSize, 0);
        SumBuffer.assign(MixBufferSize, 0);
        DeviceBuffer.assign(MixBufferSize * 2, 0);
        Position.Set(0);
        PlayStart = PlayEnd = PlayLineTime = 0;
        DocLength = 0;
        Tracks.clear();
        History = TEditHistory();
        MixAllTracks = true;
        TrackAreaDrawn = OverviewDrawn = TRect{};
        SelectionMode = SelNone;
        CurrentTrack = 0;
        SelStart = SelEnd = 0;
        PressRow = DragRow = 0;
        OnCommandStateChanged = nullptr;
        OnDocumentDestroyed = nullptr;
    });
    // The defaults, with what the settings file keeps.
    QString refusal;
    TakeOptions(SettingsForNewDocument(&refusal));
    UpdateLength();
    if (!refusal.isEmpty()) ShowWarningMessage(refusal);
}

DocumentSettings TEditForm::Options() const {
    // The options the document keeps in fields of its own, over the rest as they were taken.
    DocumentSettings options = TakenOptions;
    options.OutputFormat.Assign(OutputFormat);
    options.TrackCount = TrackCount();
    options.GridInterval = GridInterval;
    options.GridOffset = GridOffset;
    options.ShowGrid = ShowGrid;
    options.SecPerPixel = SecPerPixel;
    options.IntroLength = IntroLength;
    options.ScrollWhilePlaying = ScrollWhilePlaying;
    options.WholeColumnPeaks = WholeColumnPeaks;
    options.OutBufferSize = OutBufferSize;
    options.OutBufferCount = OutBufferCount;
    options.TimeFormat = TimeFormat;
    options.OutputDevice = OutputDevice;
    return options;
}

void TEditForm::TakeOptions(const DocumentSettings& Options) {
    TakenOptions = Options;
    ChangeView(TViewChange::Stale(), [this, &Options] {
        OutputFormat.Assign(Options.OutputFormat);
        GridInterval = Options.GridInterval;
        GridOffset = Options.GridOffset;
        ShowGrid = Options.ShowGrid;
        SetTrackCount(Options.TrackCount);
        SetWholeColumnPeaks(Options.WholeColumnPeaks);
        // After the track count, so that new tracks take the scale too.
        SetScale(Options.SecPerPixel);
        IntroLength = Options.IntroLength;
        ScrollWhilePlaying = Options.ScrollWhilePlaying;
        // A block must fit the mix buffer, whatever the caller let through.
        OutBufferSize = std::clamp(Options.OutBufferSize, MinOutBufferSize, MaxOutBufferSize);
        OutBufferCount = Options.OutBufferCount;
        // The ruler's labels follow it: the view is redrawn after the change.
        TimeFormat = Options.TimeFormat;
        OutputDevice = Options.OutputDevice;
        // The system's default is the device number's own ("default" for WAVE_MAPPER).
        LowLVPCM1->SetDeviceName(OutputDevice == DocumentSettings{}.OutputDevice ? std::string()
                                                                                 : OutputDevice);
    });
}

void TEditForm::SetTrackCount(int32_t Count) {
    ChangeView(TViewChange::Stale(), [this, Count] {
        const int32_t wanted = std::max(Count, 1);
        const int32_t n = TrackCount();
        for (int32_t i = n; i < wanted; ++i) {
            Tracks.push_back(std::make_unique<TPart>(i, &History.Lines));
            Tracks.back()->Gate = &ViewJobs;
            Tracks.back()->SetScale(SecPerPixel);
            Tracks.back()->SetWholeColumnPeaks(WholeColumnPeaks);
        }
        // Last first, so that their DEL lines come in that order.
        for (int32_t i = n - 1; i >= wanted; --i) {
            Tracks[static_cast<size_t>(i)]->Clear();
            Tracks[static_cast<size_t>(i)].reset();
        }
        if (wanted < n) Tracks.resize(static_cast<size_t>(wanted));
    });
}

void TEditForm::UpdateLength() {
    StopPlayback();
    DocLength = 0;
    for (const auto& track : Tracks)
        if (track->Length > DocLength) DocLength = track->Length;
    UpdateScrollRanges();
}

void TEditForm::SetSource(TWavStream* Source) {
    StopPlayback();
    LaySourceOn(0, Source);
    OutputFormat.Assign(DocumentFormatOf(Source->Fmt));
    MarkSaved();
    SetFileName(Source->FileName);
    UpdateLength();
}

void TEditForm::LaySourceOn(int32_t Track, TWavStream* Source) {
    ChangeView(TViewChange::Stale(),
               [this, Track, Source] { Tracks.at(static_cast<size_t>(Track))->LaySource(Source); });
}

void TEditForm::SetFileName(const std::string& Name) {
    FileName = Name;
    const size_t slash = Name.find_last_of('/');
    setWindowTitle(
        QString::fromStdString(slash == std::string::npos ? Name : Name.substr(slash + 1)));
}

bool TEditForm::UsesFile(const std::string& Name) const {
    return std::any_of(Tracks.begin(), Tracks.end(),
                       [&Name](const auto& track) { return track->UsesFile(Name); });
}

void TEditForm::UpdateModified() {
    Modified = MixOptionsChanged || ProjectChanged || !History.AtSaved();
}

void TEditForm::MarkSaved() {
    History.MarkSaved();
    MixOptionsChanged = false;
    // Only the project's own save keeps what its file lacks.
    Modified = ProjectChanged;
}

QString TEditForm::CloseQuestionDetail() const {
    const auto shown = [](const std::string& Path) {
        return QFile::decodeName(QByteArray::fromStdString(Path));
    };
    if (!ProjectFileName.empty()) return YesSavesProject.arg(shown(ProjectFileName));
    if (FileName.empty() || IsOpenAsSource(FileName)) return YesAsksWhereMixGoes;
    return YesWritesMix.arg(shown(FileName), MixFileTypeName(MixTargetOf(FileName).Type));
}

bool TEditForm::FormCloseQuery() {
    // The save's progress window lets events through: a close meanwhile waits for it.
    if (SaveRunning) return false;
    StopPlayback();
    if (!Modified) return true;
    // A document kept as a project is asked about its project, which Yes keeps.
    const std::string& asked = ProjectFileName.empty() ? FileName : ProjectFileName;
    const QString name = asked.empty() ? NoNameCaption : QString::fromStdString(asked);
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), name + SaveQuestion,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
    // The question's text is fixed; what Yes writes, and where, comes under it.
    box.setInformativeText(CloseQuestionDetail());
    switch (box.exec()) {
    case QMessageBox::Yes:
        // A save that did not happen keeps the window: closing would lose the work.
        return ProjectFileName.empty() ? SaveBeforeClose() : SaveProjectTo(ProjectFileName);
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void TEditForm::closeEvent(QCloseEvent* Event) {
    bool mayClose = false;
    RunShowingErrors([&] { mayClose = FormCloseQuery(); });
    if (mayClose)
        Event->accept();
    else
        Event->ignore();
}

void TEditForm::FormDestroy() noexcept {
    if (Destroyed) return;
    Destroyed = true;
    try {
        // Stopped before it is freed: once Stop returns no block request runs or follows, so
        // the worker never meets a component half torn down, nor tracks that are gone.
        LowLVPCM1->Stop();
        LowLVPCM1.reset();
        Journal.reset(); // a clean close: nothing to recover
        {
            // Nor does the view's worker.
            const TViewWorker::TLasting held(ViewJobs);
            for (auto& track : Tracks)
                track.reset();
            Tracks.clear();
        }
        std::vector<uint8_t>().swap(WorkBuffer);
        std::vector<uint8_t>().swap(MixBuffer);
        std::vector<int32_t>().swap(SumBuffer);
        std::vector<uint8_t>().swap(DeviceBuffer);
        History.Lines.clear();
        if (OnDocumentDestroyed) OnDocumentDestroyed(this);
    } catch (const std::exception& e) {
        ShowErrorFromAnyThread(e.what());
    }
}

void TEditForm::FormActivate() {
    UpdateCommandState();
}

void TEditForm::FormDeactivate() {
    StopPlayback();
}
