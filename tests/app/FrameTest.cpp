#include "app/Application.h"
#include "app/UVer.h"
#include "app/main.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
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

TEST(Frame, FileAndHelpMenusHoldTheirItemsInOrder) {
    TForm1 form;
    EXPECT_EQ(form.menuBar(), form.MainMenu1);
    EXPECT_EQ(form.MainMenu1->actions(),
              QList<QAction*>(
                  {form.File1->menuAction(), form.E1->menuAction(), form.Help1->menuAction()}));
    EXPECT_EQ(form.File1->title(), QStringLiteral("ファイル(&F)"));
    EXPECT_EQ(form.File1->actions(),
              QList<QAction*>({form.New1, form.Open1, form.Save1, form.N1, form.Exit1}));
    EXPECT_EQ(form.New1->text(), QStringLiteral("新規作成(&N)"));
    EXPECT_EQ(form.Open1->text(), QStringLiteral("開く(&O)..."));
    EXPECT_EQ(form.Save1->text(), QStringLiteral("名前を付けて保存(&S)..."));
    EXPECT_TRUE(form.N1->isSeparator());
    EXPECT_EQ(form.Exit1->text(), QStringLiteral("終了(&X)"));
    EXPECT_EQ(form.Help1->title(), QStringLiteral("ヘルプ(&H)"));
    EXPECT_EQ(form.Help1->actions(), QList<QAction*>({form.About1}));
    EXPECT_EQ(form.About1->text(), QStringLiteral("バージョン情報(&V)"));
    for (QAction* item : {form.New1, form.Open1, form.Save1})
        EXPECT_FALSE(item->icon().isNull()) << item->text().toStdString();
}

TEST(Frame, ToolBarHoldsTheFileButtonsWithTheirTooltipsAndIcons) {
    TForm1 form;
    form.show();
    EXPECT_EQ(form.ToolBar1->height(), 29);
    const struct {
        QToolButton* Button;
        const char* Hint;
    } buttons[] = {{form.ToolButton1, "新規作成"},
                   {form.ToolButton2, "開く"},
                   {form.ToolButton3, "名前を付けて保存"}};
    const QList<QAction*> places = form.ToolBar1->actions();
    ASSERT_GE(places.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(buttons[i].Hint);
        EXPECT_EQ(form.ToolBar1->widgetForAction(places[i]), buttons[i].Button);
        EXPECT_EQ(buttons[i].Button->toolTip(), QString::fromUtf8(buttons[i].Hint));
        EXPECT_FALSE(buttons[i].Button->icon().pixmap(16, 16).isNull());
        EXPECT_TRUE(buttons[i].Button->isVisible());
    }
}

TEST(Frame, OpenDialogChoosesWaveFilesAndLivesWithTheFrame) {
    TForm1 form;
    QFileDialog* dialog = form.OpenDialog1;
    EXPECT_EQ(dialog->parent(), &form);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("wav"));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("WaveFile(*.wav) (*.WAV *.wav)")});
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("WaveFile(*.wav)"));
}

TEST(Frame, AboutShowsTheVersionBoxAndFreesIt) {
    TForm1 form;
    form.show();
    QString shownTitle;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<TForm4*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        shownTitle = box->windowTitle();
        EXPECT_EQ(box->parent(), &form);
        box->BitBtn1->click();
    });
    answer.start(5);
    form.About1->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownTitle, QStringLiteral("バージョン情報"));
    EXPECT_TRUE(form.findChildren<TForm4*>().isEmpty());
}

} // namespace
