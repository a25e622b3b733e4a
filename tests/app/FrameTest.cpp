/*
 * Checks the main window as it stands before a document is opened: size, font, menus, toolbar,
 * open dialog, the toolkit's translated texts and the version box. The tests that need a window
 * build a TForm1 of their own, so no window state passes from one to the next, while the
 * application object with its names is shared and must be set up before they run. Order is checked
 * by comparing lists of action or widget pointers, and captions are then checked one by one. A
 * size or null check stated with ASSERT guards the indexing or dereference that follows it.
 */
#include "ModalDriver.h"
#include "app/Application.h"
#include "app/UVer.h"
#include "app/main.h"
#include "document/CommandIcons.h"
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

TEST(Frame, HasItsCaptionSizeAndAnMdiClientArea) {
    TForm1 form;
    // Shown first, so that the layout has settled before the sizes are read.
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sorvane"));
    // 715 pixels, or wider where its toolbar needs more to show every control.
    EXPECT_EQ(form.height(), 483);
    EXPECT_GE(form.width(), 715);
    EXPECT_GE(form.width(), form.ToolBar1->sizeHint().width());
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
    // QFont gives back what was asked for, while QFontInfo reports the font the system matched, so
    // a substituted family shows up only here.
    const QFontInfo resolved(font);
    EXPECT_TRUE(resolved.family() == QStringLiteral("ＭＳ Ｐゴシック") ||
                resolved.family() == QStringLiteral("IPAPGothic"))
        << resolved.family().toStdString();
    EXPECT_EQ(resolved.pixelSize(), 12);
    // Children, and windows without a parent (dialogs), get it too.
    EXPECT_EQ(form.MdiArea->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    // A widget without a parent takes its font from the application, so a font set on the form
    // alone would fail here.
    QWidget dialog;
    EXPECT_EQ(dialog.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog.font().pixelSize(), 12);
}

// No form is built, so the names must come from the application's own start-up. Qt falls back to
// the application name when no display name is set, so setting the name alone satisfies both
// checks.
TEST(Frame, ApplicationTitleIsSorvane) {
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Sorvane"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("Sorvane"));
}

TEST(Frame, FileAndHelpMenusHoldTheirItemsInOrder) {
    TForm1 form;
    EXPECT_EQ(form.menuBar(), form.MainMenu1);
    // A menu sits in the bar as its menuAction(), which is why those are compared and not the
    // menus themselves.
    EXPECT_EQ(
        form.MainMenu1->actions(),
        QList<QAction*>({form.File1->menuAction(), form.View1->menuAction(), form.E1->menuAction(),
                         form.Window1->menuAction(), form.Help1->menuAction()}));
    EXPECT_EQ(form.File1->title(), QStringLiteral("ファイル(&F)"));
    const QList<QAction*> file = form.File1->actions();
    ASSERT_EQ(file.size(), 10);
    // The separator at index 4 has no member on the form, so it stands for itself in the expected
    // list and its kind is checked just below. The size check above must come first, as file[4] is
    // read here.
    EXPECT_EQ(file, QList<QAction*>({form.New1, form.Open1, form.OpenProject1, form.Recent1,
                                     file[4], form.Save1, form.SaveProject1, form.SaveProjectAs1,
                                     form.N1, form.Exit1}));
    EXPECT_TRUE(file[4]->isSeparator());
    EXPECT_EQ(form.OpenProject1->text(), QStringLiteral("プロジェクトを開く(&J)..."));
    EXPECT_EQ(form.Recent1->text(), QStringLiteral("最近使ったファイル(&R)"));
    EXPECT_NE(form.Recent1->menu(), nullptr);
    EXPECT_EQ(form.SaveProject1->text(), QStringLiteral("プロジェクトを保存(&W)"));
    EXPECT_EQ(form.SaveProject1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(form.SaveProjectAs1->text(), QStringLiteral("プロジェクトに名前を付けて保存(&A)..."));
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

TEST(Frame, ToolBarHoldsEveryControlInOrderWithItsTooltipAndIcon) {
    TForm1 form;
    // Without this isVisible() would be false for each control, and the toolbar would not have its
    // laid-out height.
    form.show();
    EXPECT_EQ(form.ToolBar1->height(), 29);
    // A null widget stands for a separator; Image -1 for a control without a picture.
    const struct {
        QWidget* Widget;
        // Doubles as a marker: "bevel" selects the frame check in the loop and is not compared
        // with a tooltip. An empty hint on a row with a widget demands an empty tooltip, as for
        // ToolButton22.
        const char* Hint;
        int Image;
    } places[] = {
        {form.ToolButton1, "新規作成", NewImage},
        {form.ToolButton2, "開く", OpenImage},
        {form.ToolButton3, "名前を付けて保存", SaveAsImage},
        {form.ToolButton4, "プロジェクトを保存", SaveProjectImage},
        {nullptr, "", -1},
        {form.ToolButton5, "元に戻す", UndoImage},
        {form.ToolButton6, "やり直し", RedoImage},
        {nullptr, "", -1},
        {form.ToolButton8, "コピー", CopyImage},
        {form.ToolButton9, "上書き", PasteOverwriteImage},
        {form.ToolButton10, "挿入", PasteInsertImage},
        {form.ToolButton11, "切り取り", CutImage},
        {form.ToolButton12, "削除", DeleteImage},
        {form.ToolButton13, "クリア", ClearImage},
        {form.ToolButton20, "範囲選択", SelectRangeImage},
        {nullptr, "", -1},
        {form.ToolButton15, "再生", PlayImage},
        {form.ToolButton17, "停止", StopImage},
        {form.ToolButton16, "選択範囲再生", PlaySelectionImage},
        {form.ToolButton22, "", ToStartImage},
        {form.ToolButton28, "", ToEndImage},
        {nullptr, "", -1},
        {form.ToolButton23, "イントロ　選択範囲まで再生", IntroToSelectionImage},
        {form.ToolButton24, "イントロ　選択開始位置から再生", IntroFromSelectionStartImage},
        {form.ToolButton25, "イントロ　選択終了位置まで再生", IntroToSelectionEndImage},
        {form.ToolButton26, "イントロ　選択範囲から再生", IntroFromSelectionImage},
        {nullptr, "", -1},
        {form.ToolButton19, "オプション", OptionsImage},
        {nullptr, "", -1},
        {nullptr, "bevel", -1},
        {form.Label1, "", -1},
        {form.ComboBox1, "表示スケール(秒／スケール)", -1},
    };
    const QList<QAction*> actions = form.ToolBar1->actions();
    // The table and the toolbar are walked with one index, so differing counts must stop the test
    // before an action is read out of range.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(places)));
    for (size_t i = 0; i < std::size(places); ++i) {
        const auto& place = places[i];
        SCOPED_TRACE(testing::Message() << "place " << i << " " << place.Hint);
        // The toolbar wraps an added widget in an action, and this gets the widget back.
        QWidget* shown = form.ToolBar1->widgetForAction(actions[static_cast<qsizetype>(i)]);
        // Must come before the null test, since the bevel's row (index 29) has a null Widget too
        // and would otherwise be taken for a separator.
        if (std::string_view(place.Hint) == "bevel") {
            auto* bevel = qobject_cast<QFrame*>(shown);
            ASSERT_NE(bevel, nullptr);
            EXPECT_EQ(bevel->frameShape(), QFrame::VLine);
            continue;
        }
        if (place.Widget == nullptr) {
            EXPECT_TRUE(actions[static_cast<qsizetype>(i)]->isSeparator());
            continue;
        }
        EXPECT_EQ(shown, place.Widget);
        EXPECT_EQ(place.Widget->toolTip(), QString::fromUtf8(place.Hint));
        EXPECT_TRUE(place.Widget->isVisible());
        // Ends the row for the label and the scale box, which are no QToolButton and would fail
        // the cast below.
        if (place.Image < 0) continue;
        // The picture of the image list's entry that the documents' menus use as well.
        auto* button = qobject_cast<QToolButton*>(place.Widget);
        ASSERT_NE(button, nullptr);
        // QIcon has no comparison, so both icons are rendered at 16 by 16 and their pixels
        // compared. The null check matters because two null images count as equal.
        const QImage picture = button->icon().pixmap(16, 16).toImage();
        EXPECT_FALSE(picture.isNull());
        EXPECT_EQ(picture, CommandIcon(place.Image).pixmap(16, 16).toImage());
    }
}

// Every file a source is read from shows at first; each format and every file can be chosen.
TEST(Frame, OpenDialogChoosesSoundFilesAndLivesWithTheFrame) {
    TForm1 form;
    QFileDialog* dialog = form.OpenDialog1;
    EXPECT_EQ(dialog->parent(), &form);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->defaultSuffix(), QStringLiteral("wav"));
    const QStringList filters = dialog->nameFilters();
    // One filter for all supported files, eight for single formats and one for every file.
    ASSERT_EQ(filters.size(), 10);
    EXPECT_TRUE(filters.contains(QStringLiteral("WaveFile(*.wav) (*.WAV *.wav)")));
    EXPECT_EQ(filters.back(), QStringLiteral("すべてのファイル (*)"));
    // The first type takes every extension of the others, in both letter cases.
    const QString all = filters.front();
    for (const char* extension :
         {"wav", "flac", "ogg", "oga", "opus", "mp3", "mp2", "aif", "aiff", "aifc", "caf", "w64"}) {
        SCOPED_TRACE(extension);
        // The character after the pattern is part of the match, so "*.aif" is not found merely
        // because "*.aiff" is listed. Twelve extensions in two cases make 24 patterns.
        for (const QString& pattern : {QStringLiteral("*.") + extension,
                                       QStringLiteral("*.") + QString(extension).toUpper()})
            EXPECT_TRUE(all.contains(pattern + QLatin1Char(' ')) ||
                        all.contains(pattern + QLatin1Char(')')));
    }
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // The object name Qt gives the type list inside its own dialog; a native dialog would have no
    // such child, hence the option checked above.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types->currentText(), QStringLiteral("すべての対応ファイル"));
    QStringList shown;
    for (int i = 0; i < types->count(); ++i)
        shown << types->itemText(i);
    // The list shows the filters without their closing pattern group: "WaveFile(*.wav) (*.WAV
    // *.wav)" reads "WaveFile(*.wav)".
    EXPECT_EQ(shown, QStringList({"すべての対応ファイル", "WaveFile(*.wav)", "FLAC", "Ogg Vorbis",
                                  "Opus", "MP3", "AIFF", "CAF", "Wave64", "すべてのファイル"}));
}

// The toolkit's own texts come in Japanese: the standard buttons of the message boxes, the
// file dialogs' buttons and the context menus of text fields.
TEST(Frame, TheToolkitsOwnTextsAreJapanese) {
    // Never shown: the buttons have their texts as soon as the box is constructed.
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));

    TForm1 form;
    auto* buttons = form.OpenDialog1->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));

    QLineEdit field;
    // The caller owns this menu. Declared after the field, it is destroyed before it.
    const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList items;
    for (const QAction* item : menu->actions())
        items << item->text();
    // Anchored at the start only, because Qt may append a tab and the shortcut to the caption.
    EXPECT_TRUE(items.filter(QRegularExpression(QStringLiteral("^コピー\\(&C\\)"))).size() == 1)
        << items.join('|').toStdString();
}

TEST(Frame, AboutShowsTheVersionBoxAndFreesIt) {
    TForm1 form;
    form.show();
    QString shownTitle;
    // Set up before the trigger, since the box has to be answered while trigger() runs: the title
    // is read soon after it returns.
    TModalDriver<TForm4> answer([&](TForm4& Box) {
        shownTitle = Box.windowTitle();
        EXPECT_EQ(Box.parent(), &form);
        Box.BitBtn1->click();
    });
    form.About1->trigger();
    // No event loop runs here, so an object released with deleteLater() would still be found among
    // the form's children; this carries out such deletions at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownTitle, QStringLiteral("バージョン情報"));
    EXPECT_TRUE(form.findChildren<TForm4*>().isEmpty());
}

} // namespace
