#include "app/Application.h"
#include "app/main.h"
#include <QFontInfo>
#include <QMdiArea>
#include <gtest/gtest.h>

namespace {

TEST(Frame, HasItsCaptionSizeAndAnMdiClientArea) {
    TForm1 form;
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sorvane"));
    EXPECT_EQ(form.size(), QSize(715, 483));
    ASSERT_NE(form.MdiArea, nullptr);
    EXPECT_EQ(form.centralWidget(), form.MdiArea);
    EXPECT_TRUE(form.MdiArea->subWindowList().isEmpty());
}

// The font is asked for by its own name; where that family is missing it must still come
// out as a Japanese proportional Gothic, not the toolkit's default.
TEST(Frame, UsesTheUiFontAtTwelvePixels) {
    TForm1 form;
    const QFont font = form.font();
    EXPECT_EQ(font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(font.pixelSize(), 12);
    const QFontInfo resolved(font);
    EXPECT_TRUE(resolved.family() == QStringLiteral("ＭＳ Ｐゴシック") ||
                resolved.family() == QStringLiteral("IPAPGothic"))
        << resolved.family().toStdString();
    EXPECT_EQ(resolved.pixelSize(), 12);
    // Children, and windows without a parent (dialogs), get it too.
    EXPECT_EQ(form.MdiArea->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QWidget dialog;
    EXPECT_EQ(dialog.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog.font().pixelSize(), 12);
}

TEST(Frame, ApplicationTitleIsSorvane) {
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Sorvane"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Sorvane"));
}

} // namespace
