/*
 * Checks the about box in two ways: its texts, fonts and layout on a box that is built but not
 * shown, and its modal run, where a driver presses OK from inside the box's event loop. The layout
 * is tested mostly by order and limits between neighbouring controls, not by exact positions.
 */
#include "ModalDriver.h"
#include "app/UVer.h"
#include "view/UiFont.h"
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

TEST(AboutBox, ShowsNameVersionAndThreeLinesInAFixedCentredBox) {
    QWidget owner;
    TForm4 box(&owner);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(box.size(), QSize(287, 186));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    // One pixel of slack, as centres are whole pixels and halves get rounded.
    EXPECT_LE((box.frameGeometry().center() - middle).manhattanLength(), 1);

    EXPECT_EQ(box.Label1->text(), QStringLiteral("Sorvane"));
    EXPECT_EQ(box.Label1->font().pixelSize(), 32);
    EXPECT_EQ(box.Label1->font().families().value(0), UiFontFamily);
    EXPECT_EQ(box.font().pixelSize(), UiFontPixelSize);

    EXPECT_EQ(box.Label2->text(), QStringLiteral("Version 0.53β"));
    EXPECT_GT(box.Label2->x(), box.Label1->geometry().right());
    // Label2 starts above Label1's bottom edge, so it stands beside the name and not under it.
    EXPECT_LT(box.Label2->y(), box.Label1->geometry().bottom());

    // Carries the bottom of the previous line through the loop, and at the end that of Label5,
    // which the bevel must clear.
    int above = box.Label1->geometry().bottom();
    for (const QLabel* line : {box.Label3, box.Label4, box.Label5}) {
        SCOPED_TRACE(line->text().toStdString());
        EXPECT_FALSE(line->text().isEmpty());
        EXPECT_GT(line->y(), above);
        EXPECT_LT(line->geometry().right(), box.width());
        above = line->geometry().bottom();
    }

    EXPECT_EQ(box.Bevel1->frameShape(), QFrame::HLine);
    EXPECT_EQ(box.Bevel1->frameShadow(), QFrame::Sunken);
    EXPECT_GT(box.Bevel1->y(), above);
    EXPECT_LT(box.Bevel1->geometry().bottom(), box.BitBtn1->y());
    EXPECT_LE(box.BitBtn1->geometry().bottom(), box.height());
    EXPECT_EQ(box.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(box.BitBtn1->isDefault());
}

// What the modal box looked like while it was open, from inside its own event loop.
struct TSeenBox {
    bool Seen = false;
    bool Modal = false;
    QString Title;
    QWidget* Parent = nullptr;
};

TEST(AboutBox, ShowAboutBoxRunsTheBoxModallyUntilOkAndFreesIt) {
    QWidget owner;
    TSeenBox seen;
    // Set up before ShowAboutBox, which returns only after the box is closed. The state is copied
    // into seen because the box is gone by then.
    TModalDriver<TForm4> user([&](TForm4& Box) {
        seen = {true, QApplication::activeModalWidget() == &Box && Box.isVisible(),
                Box.windowTitle(), Box.parentWidget()};
        Box.BitBtn1->click();
    });
    ShowAboutBox(&owner);
    ASSERT_TRUE(seen.Seen);
    EXPECT_TRUE(seen.Modal);
    EXPECT_EQ(seen.Title, QStringLiteral("バージョン情報"));
    EXPECT_EQ(seen.Parent, &owner);
    // The box was a child of owner, so one that was not freed would still be found here.
    EXPECT_TRUE(owner.findChildren<TForm4*>().isEmpty());
}

TEST(AboutBox, OkAcceptsTheBox) {
    TForm4 box(nullptr);
    TModalDriver<TForm4> user([](TForm4& Box) { Box.BitBtn1->click(); });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
