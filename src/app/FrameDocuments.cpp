// The frame's documents and files: new and opened documents, files named on the command line
// or dropped on the frame, the end of a document, the sources nothing uses any more, the
// active document and its Edit menu, and closing the frame.
#include "app/AppTexts.h"
#include "app/NativeFileNames.h"
#include "app/main.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include "document/ErrorBarrier.h"
#include "document/FileDialogs.h"
#include "document/MessageBoxes.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include "files/RecoveryJournal.h"
#include "output/WaveOut.h"
#include "settings/RecentFiles.h"
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <sys/stat.h>

namespace {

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

// The size from a window's place to the far corner of Area, or the window's least size.
QSize ToTheCorner(const QMdiSubWindow& Window, QSize Area) {
    return (Area - QSize(Window.x(), Window.y())).expandedTo(Window.minimumSizeHint());
}

// Windows that reach the far corner of the frame's area keep reaching it as the area changes
// size: the frame may still be growing to its place when the first document opens (the window
// manager sizes it after it is shown), and a document that filled it should go on filling it.
class TFillingWindows : public QObject {
public:
    static inline const QString Name = QStringLiteral("FillingWindows");
    explicit TFillingWindows(QMdiArea* Of) : QObject(Of->viewport()), Area(Of) {
        setObjectName(Name);
    }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Resize && Watched == Area->viewport()) {
            const auto* resize = static_cast<QResizeEvent*>(Event);
            const QPoint corner = QRect(QPoint(0, 0), resize->oldSize()).bottomRight();
            for (QMdiSubWindow* window : Area->subWindowList())
                if (!window->isMaximized() && !window->isMinimized() &&
                    window->geometry().bottomRight() == corner)
                    window->resize(ToTheCorner(*window, resize->size()));
        }
        return false;
    }

private:
    QMdiArea* Area;
};

bool ClipboardUsesFile(const std::string& Name) {
    if (Clipboard == nullptr) return false;
    for (int32_t i = 0; i < Clipboard->Count(); ++i)
        if (const TPart* entry = Clipboard->Items(i); entry != nullptr && entry->UsesFile(Name))
            return true;
    return false;
}
} // namespace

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
    window->resize(DocumentWindowSize);
    window->move(NextWindowPosition(window));
    // It fills the frame's area from where it stands to the area's far corner, and goes on
    // filling it as the area grows.
    if (MdiArea->isVisible()) window->resize(ToTheCorner(*window, MdiArea->viewport()->size()));
    if (MdiArea->viewport()->findChild<QObject*>(TFillingWindows::Name,
                                                 Qt::FindDirectChildrenOnly) == nullptr)
        MdiArea->viewport()->installEventFilter(new TFillingWindows(MdiArea));
    document->OnCommandStateChanged = [this] { RefreshCommands(); };
    document->OnDocumentDestroyed = [this](TEditForm* Gone) { RemoveDocument(Gone); };
    Documents.push_back(document);
    window->show();
    // A new window is the active one, also while the frame is not shown.
    MdiArea->setActiveSubWindow(window);
    return document;
}

TEditForm* TForm1::NewDocument() {
    TEditForm* document = CreateDocument();
    document->BeginJournal();
    RefreshCommands();
    return document;
}

TEditForm* TForm1::OpenDocument() {
    TEditForm* document = nullptr;
    if (RunFileDialog(*OpenDialog1) == QDialog::Accepted &&
        !OpenDialog1->selectedFiles().isEmpty()) {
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
        source->Open(Name);
    }
    // A refused file has been named in its warning; it makes no document.
    if (source->FileName.empty()) {
        PruneSources();
        return nullptr;
    }
    TEditForm* document = CreateDocument();
    document->SetSource(source);
    // The whole document in view, where the options ask for it; its window has its size.
    if (document->Options().FitOnOpen) document->AutoScale();
    document->BeginJournal();
    AddRecentFile(Name);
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
    // The area reports no active window while the frame itself is not active (minimised, or
    // another program in front); its current window is still the document the user works on,
    // which goes on playing.
    if (Window == nullptr) Window = MdiArea->currentSubWindow();
    TEditForm* next = Window == nullptr ? nullptr : qobject_cast<TEditForm*>(Window->widget());
    if (std::find(Documents.begin(), Documents.end(), next) == Documents.end()) next = nullptr;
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
        MainMenu1->insertAction((View1 != nullptr ? View1 : Help1)->menuAction(), ShownEditMenu);
}

void TForm1::FillWindowMenu() {
    // The arrangements stay; the documents after them are listed afresh.
    const QList<QAction*> items = Window1->actions();
    for (qsizetype i = std::ssize(WindowMenuLayout()); i < items.size(); ++i)
        delete items[i];
    if (Documents.empty()) return;
    Window1->addSeparator();
    int number = 0;
    for (TEditForm* document : Documents) {
        QMdiSubWindow* window = WindowOf(document);
        if (window == nullptr) continue;
        QAction* item =
            Window1->addAction(QStringLiteral("&%1 %2").arg(++number).arg(window->windowTitle()));
        item->setCheckable(true);
        item->setChecked(document == Active);
        connect(item, &QAction::triggered, this,
                SlotShowingErrors([this, window = QPointer<QMdiSubWindow>(window)] {
                    if (window) MdiArea->setActiveSubWindow(window);
                }));
    }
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
