/*
 * Builds the About box at fixed pixel positions and runs it modally. The constructor creates the
 * children first, then sets fonts, and only then measures and places the name and version, since
 * their positions depend on the font. The OK button accepts the dialog, which ends exec.
 */
#include "app/UVer.h"
#include "app/AppTexts.h"
#include "document/WindowPlacement.h"
#include "view/UiFont.h"
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int BoxWidth = 287;
constexpr int BoxHeight = 186;
constexpr int Margin = 16;
constexpr int NamePixelSize = 32;
constexpr int NameTop = 14;
constexpr int VersionGap = 10;
constexpr int FirstLineTop = 70;
constexpr int LineHeight = 18;
constexpr int BevelTop = 138;
constexpr int ButtonTop = 150;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;

// The label is a child of Box, which frees it. With tops of 70, 88 and 106 the three lines end at
// 124, above the bevel at 138.
QLabel* MakeLine(QWidget* Box, const QString& Text, int Top) {
    auto* label = new QLabel(Text, Box);
    label->setGeometry(Margin, Top, BoxWidth - 2 * Margin, LineHeight);
    return label;
}
} // namespace

TForm4::TForm4(QWidget* Owner)
    : QDialog(Owner), Label1(new QLabel(ApplicationTitle, this)),
      Label2(new QLabel(AboutVersion, this)), Label3(MakeLine(this, AboutLine1, FirstLineTop)),
      Label4(MakeLine(this, AboutLine2, FirstLineTop + LineHeight)),
      Label5(MakeLine(this, AboutLine3, FirstLineTop + 2 * LineHeight)), Bevel1(new QFrame(this)),
      BitBtn1(new QPushButton(AboutOk, this)) {
    setWindowTitle(AboutCaption);
    // Children without a font of their own inherit this one, so it must be set before Label2 is
    // measured.
    setFont(UiFont());
    setFixedSize(BoxWidth, BoxHeight);

    QFont nameFont = UiFont();
    nameFont.setPixelSize(NamePixelSize);
    Label1->setFont(nameFont);
    Label1->adjustSize();
    Label1->move(Margin, NameTop);
    // The version sits on the name's baseline, just right of it.
    Label2->adjustSize();
    const int nameBaseline = Label1->y() + QFontMetrics(nameFont).ascent();
    // Aligning by ascent lets the two font sizes share a baseline: with ascents of 30 and 12, the
    // baseline is 14 + 30 = 44 and the version's top 32.
    Label2->move(Label1->geometry().right() + VersionGap,
                 nameBaseline - QFontMetrics(Label2->font()).ascent());

    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(Margin / 2, BevelTop, BoxWidth - Margin, 2);

    // Centred: (287 - 75) / 2 puts the left edge at 106.
    BitBtn1->setGeometry((BoxWidth - ButtonWidth) / 2, ButtonTop, ButtonWidth, ButtonHeight);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    CentreOnScreen(*this);
}

void ShowAboutBox(QWidget* Owner) {
    // Freed by exec itself on return, also when the owner goes first while the box is open.
    auto* box = new TForm4(Owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->exec();
}
