// main: the frame window's construction: its menus, toolbar, keys and scale box, built from
// the command table.
#include "app/main.h"
#include "app/AppTexts.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "view/UiFont.h"
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

namespace {

constexpr int FrameWidth = 715;
constexpr int FrameHeight = 483;
constexpr int ToolBarHeight = 29;
constexpr int ToolIconSize = 16;
constexpr int ScaleBoxWidth = 49; // at least
// The widest the ninth item gets in practice: a day's document fitted to a few hundred pixels
// takes a few hundred seconds a pixel.
const QString WidestScaleText = QStringLiteral("000.000");
constexpr int ScaleBoxRows = 10;

// The scale box, which tells before its list opens.
class TScaleBox final : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    std::function<void()> OnCloseUp;
    // Space opens the list and the arrows choose while the box has the focus, ahead of the
    // frame's play and cursor keys.
    bool event(QEvent* Event) override {
        if (Event->type() == QEvent::ShortcutOverride) {
            const QKeyCombination key = static_cast<QKeyEvent*>(Event)->keyCombination();
            for (const Qt::Key own : {Qt::Key_Space, Qt::Key_Left, Qt::Key_Right})
                if (key == QKeyCombination(own)) {
                    Event->accept();
                    return true;
                }
        }
        return QComboBox::event(Event);
    }
    void showPopup() override {
        RunShowingErrors([this] {
            if (OnDropDown) OnDropDown();
        });
        QComboBox::showPopup();
    }
    // Once the choice, if any, has been taken: the box may be closed before it is reported.
    void hidePopup() override {
        QComboBox::hidePopup();
        if (OnCloseUp) QTimer::singleShot(0, this, [this] { RunShowingErrors(OnCloseUp); });
    }
};

// Wide enough for every item and for the widest scale the ninth item shows, in the box's font
// and style; never narrower than ScaleBoxWidth.
int ScaleBoxWidthFor(const QComboBox& Box) {
    int text = Box.fontMetrics().horizontalAdvance(WidestScaleText);
    for (int i = 0; i < Box.count(); ++i)
        text = std::max(text, Box.fontMetrics().horizontalAdvance(Box.itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(&Box);
    option.editable = Box.isEditable();
    const QSize need = Box.style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                     QSize(text, Box.fontMetrics().height()), &Box);
    return std::max(ScaleBoxWidth, need.width());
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
    OpenDialog1->setNameFilters(OpenDialogFilters);
    // The same dialog on every desktop, and one that tests can drive.
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setOption(QFileDialog::HideNameFilterDetails);

    BuildCommandActions();
    BuildMenus();
    BuildToolBar();
    setAcceptDrops(true);
    connect(MdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* Window) {
        RunShowingErrors([&] { SubWindowActivated(Window); });
    });
    // Wide enough for every control of the toolbar, the scale box whole among them.
    resize(std::max(FrameWidth, ToolBar1->sizeHint().width()), FrameHeight);
    ResetCommands();
}

TForm1::~TForm1() {
    // The documents report their end to the frame, which must still be whole then.
    DestroyDocuments();
    QObject::disconnect(MdiArea, nullptr, this, nullptr);
}

// One action per command of the frame, shared by its menu item, its button and its keys. The
// keys work in the frame window whatever has the focus there, the documents included, and not
// in dialogs, which are windows of their own; a key does nothing while its action is off.
// Commands with an item in the document's Edit menu take their keys there instead.
void TForm1::BuildCommandActions() {
    for (const TCommandRow& row : CommandTable()) {
        if (row.FrameItem == nullptr && row.Button == nullptr) continue;
        QAction* action = MakeCommandAction(this, row, row.FrameCaption, row.EditItem == nullptr);
        // Keys of items that are not in a menu (a button's) work through the window.
        addAction(action);
        connect(action, &QAction::triggered, this,
                SlotShowingErrors([this, command = row.Command] { RunCommand(command); }));
        if (row.FrameItem != nullptr) this->*row.FrameItem = action;
        CommandActions[row.Command] = action;
    }
}

void TForm1::AddCommands(QWidget* Place, std::span<const TCommand> Layout) {
    for (const TCommand command : Layout) {
        if (command == TCommand::Separator) {
            auto* line = new QAction(Place);
            line->setSeparator(true);
            Place->addAction(line);
        } else {
            Place->addAction(CommandAction(command));
        }
    }
}

void TForm1::BuildMenus() {
    MainMenu1 = new QMenuBar(this);
    setMenuBar(MainMenu1);
    File1 = MainMenu1->addMenu(FileMenuCaption);
    AddCommands(File1, FileMenuLayout());
    for (QAction* item : File1->actions())
        if (item->isSeparator()) N1 = item;
    // The recent files, read afresh each time the submenu opens.
    auto* recent = new QMenu(File1);
    Recent1->setMenu(recent);
    connect(recent, &QMenu::aboutToShow, this, SlotShowingErrors([this] { FillRecentMenu(); }));
    // And as the File menu opens, so that the submenu shows as it is: a submenu that is
    // disabled cannot open to enable itself again.
    connect(File1, &QMenu::aboutToShow, this, SlotShowingErrors([this] { FillRecentMenu(); }));
    // The active document's Edit menu goes here, before the View menu.
    View1 = MainMenu1->addMenu(ViewMenuCaption);
    AddCommands(View1, ViewMenuLayout());
    E1 = MainMenu1->addMenu(PlayMenuCaption);
    AddCommands(E1, PlayMenuLayout());
    Window1 = MainMenu1->addMenu(WindowMenuCaption);
    AddCommands(Window1, WindowMenuLayout());
    connect(Window1, &QMenu::aboutToShow, this, SlotShowingErrors([this] { FillWindowMenu(); }));
    Help1 = MainMenu1->addMenu(HelpMenuCaption);
    AddCommands(Help1, HelpMenuLayout());
}

void TForm1::BuildToolBar() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setIconSize(QSize(ToolIconSize, ToolIconSize));
    ToolBar1->toggleViewAction()->setVisible(false); // no menu to hide the only toolbar
    addToolBar(ToolBar1);
    AddCommands(ToolBar1, ToolBarLayout());
    for (const TCommandRow& row : CommandTable()) {
        if (row.Button == nullptr) continue;
        auto* button =
            qobject_cast<QToolButton*>(ToolBar1->widgetForAction(CommandAction(row.Command)));
        button->setFocusPolicy(Qt::NoFocus);
        // The play buttons carry the mode they pass.
        if (row.RunWithMode != nullptr) button->setProperty("Tag", row.Tag);
        this->*row.Button = button;
    }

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
    scaleBox->setFixedWidth(ScaleBoxWidthFor(*scaleBox));
    scaleBox->setToolTip(ScaleBoxHint);
    scaleBox->setEnabled(false);
    scaleBox->OnDropDown = [this] { ComboBox1DropDown(); };
    scaleBox->OnCloseUp = [this] { ComboBox1CloseUp(); };
    connect(scaleBox, &QComboBox::activated, this,
            SlotShowingErrors([this] { ComboBox1Change(); }));
    ComboBox1 = scaleBox;
    ToolBar1->addWidget(ComboBox1);
}
