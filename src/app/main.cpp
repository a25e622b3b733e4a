// main: the frame window, its documents and its commands.
#include "app/main.h"
#include "app/AppTexts.h"
#include "app/NativeFileNames.h"
#include "app/UVer.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/CommandIcons.h"
#include "document/CommandItems.h"
#include "document/CommandStates.h"
#include "document/ErrorBarrier.h"
#include "document/MessageBoxes.h"
#include "document/NumberFormat.h"
#include "document/UEditForm.h"
#include "document/UiFont.h"
#include "edit/UClip.h"
#include "output/WaveOut.h"
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {
constexpr int ScaleBoxWidth = 49;
constexpr int ScaleBoxRows = 10;
constexpr int AutoScaleIndex = 8;

// The scale box, which tells before its list opens.
class TScaleBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    // Space opens the list while the box has the focus, ahead of the frame's play key.
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(Event)->keyCombination() == QKeyCombination(Qt::Key_Space)) {
            Event->accept();
            return true;
        }
        return QComboBox::event(Event);
    }
    void showPopup() override {
        RunShowingErrors([this] {
            if (OnDropDown) OnDropDown();
        });
        QComboBox::showPopup();
    }
};

// A scale as the box writes it: the presets with a point, its own value with the locale's
// separator. Read in full precision, so that a preset equals the scale it sets.
Extended ScaleOf(QString Text) {
    Text.replace(QLocale().decimalPoint(), QStringLiteral("."));
    return std::strtold(Text.toLatin1().constData(), nullptr);
}

constexpr int FrameWidth = 715;
constexpr int FrameHeight = 483;
constexpr int DocumentWidth = 702;
constexpr int DocumentHeight = 528;
constexpr int ToolBarHeight = 29;
constexpr int ToolIconSize = 16;

// What the commands follow while no document is active: only New and Open.
TCommandStates NoDocumentStates() {
    TCommandStates states;
    states.CanNew = true;
    states.CanOpen = true;
    return states;
}

// The program's own keys, and the ones it takes where the platform has no standard key.
const QKeySequence PlayStopKey(Qt::Key_Space);
const QKeySequence ToStartKey(Qt::Key_Home);
const QKeySequence ToEndKey(Qt::Key_End);
const QKeySequence PasteInsertKey(Qt::CTRL | Qt::Key_V);
const QKeySequence PasteOverwriteKey(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
const QKeySequence SaveAsKey(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
const QKeySequence QuitKey(Qt::CTRL | Qt::Key_Q);

// The platform's keys for a standard command, or Fallback where it has none: the plain X11
// and Windows schemes have no Save As, the Windows one no Quit.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey Key, const QKeySequence& Fallback) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(Key);
    if (keys.isEmpty()) keys.push_back(Fallback);
    return keys;
}

// The document's Edit menu takes its keys here. They work while the menu is in the frame's
// menu bar, that is for the active document only, and only while their items are enabled.
void AssignEditKeys(TEditForm& Document) {
    Document.U1->setShortcuts(QKeySequence::Undo);
    Document.Repeat1->setShortcuts(QKeySequence::Redo);
    Document.Copy1->setShortcuts(QKeySequence::Copy);
    Document.Insert1->setShortcut(PasteInsertKey);
    Document.O1->setShortcut(PasteOverwriteKey);
    Document.Cut1->setShortcuts(QKeySequence::Cut);
    Document.Delete1->setShortcuts(QKeySequence::Delete);
}

// The files a drag carries, as the system names them: its URLs when every one is a local
// file, otherwise none.
std::vector<std::string> DraggedFiles(const QMimeData* Data) {
    if (Data == nullptr || !Data->hasUrls()) return {};
    std::vector<std::string> files;
    for (const QUrl& url : Data->urls()) {
        if (!url.isLocalFile()) return {};
        files.push_back(NativeFileNameOf(url));
    }
    return files;
}

std::vector<std::string> NativeFileNames(const QStringList& Names) {
    std::vector<std::string> names;
    for (const QString& name : Names)
        names.push_back(NativeFileName(name));
    return names;
}

// Takes a drag of local files as a copy, never a move: the dragging program must not delete
// what was dropped. False when the drag is refused.
bool AcceptFileDrag(QDropEvent* Event) {
    if (DraggedFiles(Event->mimeData()).empty() ||
        !Event->possibleActions().testFlag(Qt::CopyAction)) {
        Event->ignore();
        return false;
    }
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    return true;
}

bool ClipboardUsesFile(const std::string& Name) {
    if (Clipboard == nullptr) return false;
    for (int32_t i = 0; i < Clipboard->Count(); ++i)
        if (const TPart* entry = Clipboard->Items(i); entry != nullptr && entry->UsesFile(Name))
            return true;
    return false;
}
} // namespace

TForm1::TForm1(QWidget* Parent)
    : QMainWindow(Parent), MdiArea(new QMdiArea(this)), OpenDialog1(new QFileDialog(this)) {
    setWindowTitle(ApplicationTitle);
    setFont(UiFont());
    resize(FrameWidth, FrameHeight);
    setCentralWidget(MdiArea);

    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name that does not exist comes back, and opening then does nothing.
    OpenDialog1->setFileMode(QFileDialog::AnyFile);
    OpenDialog1->setDefaultSuffix(OpenDialogSuffix);
    OpenDialog1->setNameFilter(OpenDialogFilter);
    // The same dialog on every desktop, and one that tests can drive.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);

    BuildMenus();
    BuildToolBar();
    BuildShortcuts();
    setAcceptDrops(true);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Window) {
        RunShowingErrors([&] { SubWindowActivated(Window); });
    });
    ResetCommands();
}

TForm1::~TForm1() {
    // The documents report their end to the frame, which must still be whole then.
    DestroyDocuments();
    QObject::disconnect(MdiArea, nullptr, this, nullptr);
}

void TForm1::BuildMenus() {
    MainMenu1 = new QMenuBar(this);
    setMenuBar(MainMenu1);
    File1 = MainMenu1->addMenu(FileMenuCaption);
    New1 = AddCommandItem(File1, NewCaption, NewImage, this, &TForm1::New1Click);
    Open1 = AddCommandItem(File1, OpenCaption, OpenImage, this, &TForm1::Open1Click);
    Save1 = AddCommandItem(File1, SaveAsCaption, SaveAsImage, this, &TForm1::Save1Click);
    N1 = File1->addSeparator();
    Exit1 = AddCommandItem(File1, ExitCaption, -1, this, &TForm1::Exit1Click);
    // The active document's Edit menu goes here, before the Play menu.
    E1 = MainMenu1->addMenu(PlayMenuCaption);
    P1 = AddCommandItem(E1, PlayCaption, PlayImage, this, &TForm1::P1Click);
    S1 = AddCommandItem(E1, PlaySelectionCaption, PlaySelectionImage, this, &TForm1::S1Click);
    S2 = AddCommandItem(E1, StopCaption, StopImage, this, &TForm1::S2Click);
    Help1 = MainMenu1->addMenu(HelpMenuCaption);
    About1 = AddCommandItem(Help1, AboutMenuCaption, -1, this, &TForm1::About1Click);
}

void TForm1::BuildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setIconSize(QSize(ToolIconSize, ToolIconSize));
    ToolBar1->toggleViewAction()->setVisible(false); // no menu to hide the only toolbar
    addToolBar(ToolBar1);
    ToolButton1 = AddToolButton(NewImage, NewHint, &TForm1::New1Click);
    ToolButton2 = AddToolButton(OpenImage, OpenHint, &TForm1::Open1Click);
    ToolButton3 = AddToolButton(SaveAsImage, SaveAsHint, &TForm1::Save1Click);
    ToolBar1->addSeparator();
    ToolButton5 = AddToolButton(UndoImage, UndoHint, &TForm1::ToolButton5Click);
    ToolButton6 = AddToolButton(RedoImage, RedoHint, &TForm1::ToolButton6Click);
    ToolBar1->addSeparator();
    ToolButton8 = AddToolButton(CopyImage, CopyHint, &TForm1::ToolButton8Click);
    ToolButton9 = AddToolButton(PasteOverwriteImage, PasteOverwriteHint, &TForm1::ToolButton9Click);
    ToolButton10 = AddToolButton(PasteInsertImage, PasteInsertHint, &TForm1::ToolButton10Click);
    ToolButton11 = AddToolButton(CutImage, CutHint, &TForm1::ToolButton11Click);
    ToolButton12 = AddToolButton(DeleteImage, DeleteHint, &TForm1::ToolButton12Click);
    ToolButton13 = AddToolButton(ClearImage, ClearHint, &TForm1::ToolButton13Click);
    ToolButton20 = AddToolButton(SelectRangeImage, SelectRangeHint, &TForm1::ToolButton20Click);
    ToolBar1->addSeparator();
    ToolButton15 = AddTaggedButton(PlayImage, PlayHint, 0, &TForm1::ToolButton15Click);
    ToolButton17 = AddToolButton(StopImage, StopHint, &TForm1::S2Click);
    ToolButton16 =
        AddTaggedButton(PlaySelectionImage, PlaySelectionHint, 0, &TForm1::ToolButton16Click);
    ToolButton22 = AddTaggedButton(ToStartImage, QString(), 1, &TForm1::ToolButton15Click);
    ToolButton28 = AddTaggedButton(ToEndImage, QString(), 2, &TForm1::ToolButton15Click);
    ToolBar1->addSeparator();
    // Left to right the intro buttons' Tags are 1, 3, 4, 2.
    ToolButton23 =
        AddTaggedButton(IntroToSelectionImage, IntroToSelectionHint, 1, &TForm1::ToolButton16Click);
    ToolButton24 = AddTaggedButton(IntroFromSelectionStartImage, IntroFromSelectionStartHint, 3,
                                   &TForm1::ToolButton16Click);
    ToolButton25 = AddTaggedButton(IntroToSelectionEndImage, IntroToSelectionEndHint, 4,
                                   &TForm1::ToolButton16Click);
    ToolButton26 = AddTaggedButton(IntroFromSelectionImage, IntroFromSelectionHint, 2,
                                   &TForm1::ToolButton16Click);
    ToolBar1->addSeparator();
    ToolButton19 = AddToolButton(OptionsImage, OptionsHint, &TForm1::ToolButton19Click);
    ToolBar1->addSeparator();
    auto* bevel = new QFrame(ToolBar1);
    bevel->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    ToolBar1->addWidget(bevel);
    Label1 = new QLabel(ScaleLabelCaption, ToolBar1);
    ToolBar1->addWidget(Label1);
    auto* scaleBox = new TScaleBox(ToolBar1);
    scaleBox->setEditable(false);
    scaleBox->addItems(ScaleItems);
    scaleBox->setMaxVisibleItems(ScaleBoxRows);
    scaleBox->setFixedWidth(ScaleBoxWidth);
    scaleBox->setToolTip(ScaleBoxHint);
    scaleBox->setEnabled(false);
    scaleBox->OnDropDown = [this] { ComboBox1DropDown(); };
    connect(scaleBox, &QComboBox::activated, this,
            SlotShowingErrors([this] { ComboBox1Change(); }));
    ComboBox1 = scaleBox;
    ToolBar1->addWidget(ComboBox1);
}

// Every key works in the frame window whatever has the focus there, the documents included,
// and not in dialogs, which are windows of their own. A shortcut runs its item or button,
// so it does what that does and nothing while that is disabled.
void TForm1::BuildShortcuts() {
    New1->setShortcuts(QKeySequence::New);
    Open1->setShortcuts(QKeySequence::Open);
    Save1->setShortcuts(StandardKeys(QKeySequence::SaveAs, SaveAsKey));
    Exit1->setShortcuts(StandardKeys(QKeySequence::Quit, QuitKey));
    // Play and Stop are never enabled together, so the one key is never ambiguous: it plays
    // while stopped and stops while playing.
    P1->setShortcut(PlayStopKey);
    S2->setShortcut(PlayStopKey);
    const auto buttonKey = [this](const QKeySequence& Key, QToolButton* Button) {
        auto* action = new QAction(this);
        action->setShortcut(Key);
        addAction(action);
        connect(action, &QAction::triggered, Button, &QToolButton::click);
        return action;
    };
    ToStart1 = buttonKey(ToStartKey, ToolButton22);
    ToEnd1 = buttonKey(ToEndKey, ToolButton28);
}

QToolButton* TForm1::AddToolButton(int ImageIndex, const QString& Hint, void (TForm1::*Click)()) {
    auto* button = new QToolButton(ToolBar1);
    button->setIcon(CommandIcon(ImageIndex));
    button->setIconSize(QSize(ToolIconSize, ToolIconSize));
    button->setToolTip(Hint);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    ToolBar1->addWidget(button);
    if (Click != nullptr)
        connect(button, &QToolButton::clicked, this,
                SlotShowingErrors([this, Click] { (this->*Click)(); }));
    return button;
}

QToolButton* TForm1::AddTaggedButton(int ImageIndex, const QString& Hint, int Tag,
                                     void (TForm1::*Click)(QToolButton*)) {
    QToolButton* button = AddToolButton(ImageIndex, Hint, nullptr);
    button->setProperty("Tag", Tag);
    connect(button, &QToolButton::clicked, this,
            SlotShowingErrors([this, Click, button] { (this->*Click)(button); }));
    return button;
}

// --- Documents ---

// New windows cascade from the top left, one caption lower and further right than the last
// one made, and start over at the top left once they would reach the middle of the area.
QPoint TForm1::NextWindowPosition(const QMdiSubWindow* Window) const {
    const QMdiSubWindow* last = Documents.empty() ? nullptr : WindowOf(Documents.back());
    if (last == nullptr) return {0, 0};
    const int step = Window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, Window);
    const QPoint next = last->pos() + QPoint(step, step);
    const QSize area = MdiArea->viewport()->size();
    if (next.x() > area.width() / 2 || next.y() > area.height() / 2) return {0, 0};
    return next;
}

TEditForm* TForm1::CreateDocument() {
    auto* document = new TEditForm(nullptr, MakeDevice ? MakeDevice() : nullptr);
    QMdiSubWindow* window = MdiArea->addSubWindow(document); // owns the document from here
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(DocumentWidth, DocumentHeight);
    window->move(NextWindowPosition(window));
    document->OnCommandStateChanged = [this] { RefreshCommands(); };
    document->OnDocumentDestroyed = [this](TEditForm* Gone) { RemoveDocument(Gone); };
    AssignEditKeys(*document);
    Documents.push_back(document);
    window->show();
    // A new window is the active one, also while the frame is not shown.
    MdiArea->setActiveSubWindow(window);
    return document;
}

TEditForm* TForm1::NewDocument() {
    TEditForm* document = CreateDocument();
    RefreshCommands();
    return document;
}

TEditForm* TForm1::OpenDocument() {
    TEditForm* document = nullptr;
    if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty()) {
        const QString chosen = OpenDialog1->selectedFiles().constFirst();
        const QFileInfo info(chosen);
        // The next time it opens in the folder of this choice, even of a path typed in full.
        OpenDialog1->setDirectory(info.absolutePath());
        const std::string name = NativeFileName(chosen);
        struct stat st {};
        if (::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) document = OpenFile(name);
    }
    RefreshCommands();
    return document;
}

TEditForm* TForm1::OpenFile(const std::string& Name) {
    TWavStream* source = SourceList->Find(Name);
    if (source == nullptr) {
        // In the registry before it opens, so that a failed open is pruned later.
        source = SourceList->Append(std::make_unique<TWavStream>());
        source->Open(Name); // a refused file is shown and still makes a document
    }
    TEditForm* document = CreateDocument();
    document->SetSource(source);
    return document;
}

void TForm1::OpenFiles(const QStringList& Names) {
    OpenNativeFiles(NativeFileNames(Names));
}

void TForm1::OpenNativeFiles(const std::vector<std::string>& Names) {
    // Each name is an Open command of its own: a failure ends that one only.
    for (const std::string& name : Names)
        RunShowingErrors([&] {
            struct stat st {};
            if (::stat(name.c_str(), &st) != 0)
                ShowWarningMessage(MissingFileWarning.arg(DisplayFileName(name)));
            else if (S_ISDIR(st.st_mode))
                ShowWarningMessage(NotAFileWarning.arg(DisplayFileName(name)));
            else
                // Absolute, as the dialog gives it, so that the registry finds it either way.
                OpenFile(AbsoluteNativeFileName(name));
            RefreshCommands();
        });
}

void TForm1::OpenFilesLater(const QStringList& Names) {
    OpenNativeFilesLater(NativeFileNames(Names));
}

void TForm1::OpenNativeFilesLater(const std::vector<std::string>& Names) {
    if (Names.empty()) return;
    QTimer::singleShot(0, this, [this, Names] { OpenNativeFiles(Names); });
}

void TForm1::dragEnterEvent(QDragEnterEvent* Event) {
    AcceptFileDrag(Event);
}

void TForm1::dragMoveEvent(QDragMoveEvent* Event) {
    AcceptFileDrag(Event);
}

void TForm1::dropEvent(QDropEvent* Event) {
    if (!AcceptFileDrag(Event)) return;
    // After the drop has ended, so that a warning box does not hold the dragging program up.
    OpenNativeFilesLater(DraggedFiles(Event->mimeData()));
}

void TForm1::RemoveDocument(TEditForm* Document) {
    for (size_t i = Documents.size(); i-- > 0;)
        if (Documents[i] == Document)
            Documents.erase(Documents.begin() + static_cast<ptrdiff_t>(i));
    if (Active == Document) {
        Active = nullptr;
        ShowEditMenu(nullptr);
    }
    PruneSources();
    ResetCommands();
    // The toolkit activates the next window as the closing one hides, before it is freed, so
    // that window's report came too early: take it again.
    if (Active != nullptr) RefreshCommands();
}

void TForm1::PruneSources() {
    for (size_t i = 0; i < SourceList->Count(); ++i) {
        const TWavStream* source = (*SourceList)[i];
        if (source == nullptr) continue;
        const std::string& name = source->FileName;
        const bool used =
            std::any_of(Documents.begin(), Documents.end(),
                        [&name](const TEditForm* Document) { return Document->UsesFile(name); }) ||
            ClipboardUsesFile(name);
        if (!used) SourceList->Free(i);
    }
    SourceList->Prune();
}

QMdiSubWindow* TForm1::WindowOf(const TEditForm* Document) const {
    return Document == nullptr ? nullptr : qobject_cast<QMdiSubWindow*>(Document->parentWidget());
}

void TForm1::SubWindowActivated(QMdiSubWindow* Window) {
    TEditForm* next = Window == nullptr ? nullptr : qobject_cast<TEditForm*>(Window->widget());
    if (next == Active) return;
    TEditForm* previous = Active;
    Active = next;
    ShowEditMenu(next);
    // Two events of their own: a failure in one does not keep the other from running.
    if (previous != nullptr) RunShowingErrors([previous] { previous->FormDeactivate(); });
    if (next != nullptr)
        RunShowingErrors([next] { next->FormActivate(); });
    else
        RefreshCommands();
}

void TForm1::ShowEditMenu(TEditForm* Document) {
    if (ShownEditMenu) MainMenu1->removeAction(ShownEditMenu);
    ShownEditMenu = Document != nullptr && Document->MainMenu1 != nullptr
                        ? Document->MainMenu1->menuAction()
                        : nullptr;
    if (ShownEditMenu)
        MainMenu1->insertAction((E1 != nullptr ? E1 : Help1)->menuAction(), ShownEditMenu);
}

// --- Closing ---

bool TForm1::DocumentsMayClose() {
    const std::vector<TEditForm*> asked = Documents;
    return std::all_of(asked.begin(), asked.end(),
                       [](TEditForm* Document) { return Document->FormCloseQuery(); });
}

void TForm1::DestroyDocuments() noexcept {
    while (!Documents.empty()) {
        TEditForm* last = Documents.back();
        if (QMdiSubWindow* window = WindowOf(last))
            delete window;
        else
            delete last;
        // Its end removed it from the list; make sure, so that this always ends.
        if (!Documents.empty() && Documents.back() == last) Documents.pop_back();
    }
}

void TForm1::closeEvent(QCloseEvent* Event) {
    Event->ignore();
    RunShowingErrors([&] {
        if (!DocumentsMayClose()) return;
        DestroyDocuments();
        Event->accept();
    });
}

// --- Commands ---

void TForm1::EnableCommands(const TCommandStates& States) {
    New1->setEnabled(States.CanNew);
    ToolButton1->setEnabled(States.CanNew);
    Open1->setEnabled(States.CanOpen);
    ToolButton2->setEnabled(States.CanOpen);
    Save1->setEnabled(States.CanSaveAs);
    ToolButton3->setEnabled(States.CanSaveAs);
    ToolButton20->setEnabled(States.CanSelectDialog);
    for (QToolButton* button : {ToolButton22, ToolButton28, ToolButton19})
        button->setEnabled(States.CanOptions);
    ToStart1->setEnabled(States.CanOptions);
    ToEnd1->setEnabled(States.CanOptions);
    ToolButton5->setEnabled(States.CanUndo);
    ToolButton6->setEnabled(States.CanRedo);
    ToolButton8->setEnabled(States.CanCopy);
    ToolButton9->setEnabled(States.CanPasteOverwrite);
    ToolButton10->setEnabled(States.CanPasteInsert);
    ToolButton11->setEnabled(States.CanCut);
    ToolButton12->setEnabled(States.CanDelete);
    ToolButton13->setEnabled(States.CanClear);
    P1->setEnabled(States.CanPlay);
    ToolButton15->setEnabled(States.CanPlay);
    S2->setEnabled(States.CanStop);
    ToolButton17->setEnabled(States.CanStop);
    S1->setEnabled(States.CanPlaySelection);
    for (QToolButton* button :
         {ToolButton16, ToolButton23, ToolButton24, ToolButton25, ToolButton26})
        button->setEnabled(States.CanPlaySelection);
    ComboBox1->setEnabled(States.CanOptions);
}

void TForm1::ResetCommands() {
    EnableCommands(NoDocumentStates());
}

void TForm1::RefreshCommands() {
    TCommandStates states = NoDocumentStates();
    if (Active != nullptr) {
        Active->GetCommandStates(states);
        ShowScale();
    }
    EnableCommands(states);
}

void TForm1::ShowScale() {
    const Extended scale = Active->SecPerPixel;
    const QString text = FormatFixed(scale, 3, 3);
    if (ComboBox1->itemText(AutoScaleIndex) != text) ComboBox1->setItemText(AutoScaleIndex, text);
    ComboBox1->setCurrentIndex(AutoScaleIndex);
    for (int i = 0; i < AutoScaleIndex; ++i)
        if (ScaleOf(ComboBox1->itemText(i)) == scale) ComboBox1->setCurrentIndex(i);
}

void TForm1::New1Click() {
    NewDocument();
}

void TForm1::Open1Click() {
    OpenDocument();
}

void TForm1::RunDocumentCommand(void (TEditForm::*Command)(), bool Refresh) {
    if (Active == nullptr) return;
    (Active->*Command)();
    if (Refresh) RefreshCommands();
}

void TForm1::Save1Click() {
    RunDocumentCommand(&TEditForm::SaveAs, true);
}

void TForm1::Exit1Click() {
    close();
}

void TForm1::About1Click() {
    ShowAboutBox(this);
}

void TForm1::P1Click() {
    if (Active != nullptr) Active->PlayCommand(0);
}

void TForm1::S1Click() {
    if (Active != nullptr) Active->PlaySelectionCommand(0);
}

void TForm1::S2Click() {
    RunDocumentCommand(&TEditForm::StopCommand, false);
}

void TForm1::ToolButton5Click() {
    RunDocumentCommand(&TEditForm::UndoGroup, true);
}

void TForm1::ToolButton6Click() {
    RunDocumentCommand(&TEditForm::RedoGroup, true);
}

void TForm1::ToolButton8Click() {
    RunDocumentCommand(&TEditForm::CopySelection, true);
}

void TForm1::ToolButton9Click() {
    RunDocumentCommand(&TEditForm::PasteOverwrite, true);
}

void TForm1::ToolButton10Click() {
    RunDocumentCommand(&TEditForm::PasteInsert, true);
}

void TForm1::ToolButton11Click() {
    RunDocumentCommand(&TEditForm::CutSelection, true);
}

void TForm1::ToolButton12Click() {
    RunDocumentCommand(&TEditForm::DeleteSelection, true);
}

void TForm1::ToolButton13Click() {
    RunDocumentCommand(&TEditForm::ClearSelection, true);
}

void TForm1::ToolButton20Click() {
    RunDocumentCommand(&TEditForm::SelectByDialog, false);
}

void TForm1::ToolButton19Click() {
    RunDocumentCommand(&TEditForm::ApplyOptions, false);
}

void TForm1::ToolButton15Click(QToolButton* Sender) {
    if (Active != nullptr) Active->PlayCommand(Sender->property("Tag").toInt());
}

void TForm1::ToolButton16Click(QToolButton* Sender) {
    if (Active != nullptr) Active->PlaySelectionCommand(Sender->property("Tag").toInt());
}

void TForm1::ComboBox1Change() {
    if (Active == nullptr) return;
    if (ComboBox1->currentText() == AutoScaleItem) {
        ComboBox1->setItemText(AutoScaleIndex, FormatFixed(Active->AutoScale(), 3, 3));
        ComboBox1->setCurrentIndex(AutoScaleIndex);
    } else {
        Active->SetScale(ScaleOf(ComboBox1->currentText()));
    }
}

void TForm1::ComboBox1DropDown() {
    S2Click(); // as the stop button does
    const int index = ComboBox1->currentIndex();
    ComboBox1->setItemText(AutoScaleIndex, AutoScaleItem);
    ComboBox1->setCurrentIndex(index);
}
