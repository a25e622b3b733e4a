// The frame's place on the desktop: on the first start large enough for a document window
// whole, then where and how large it was when the program last ended, maximised or not, kept
// in a section of its own of the settings file that leaves the other lines alone.
#include "SettingsScope.h"
#include "WaitUntil.h"
#include "WavFixture.h"
#include "app/main.h"
#include "document/UEditForm.h"
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <string>

namespace {

class FramePlacement : public testing::Test {
protected:
    // The settings file as text.
    QString SettingsText() const {
        const testwav::Bytes bytes = testwav::ReadFile(Settings.Path);
        QStringDecoder sjis("Shift_JIS");
        return sjis(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                               static_cast<qsizetype>(bytes.size())));
    }
    static void ShowAndSettle(TForm1& Form) {
        Form.show();
        QApplication::processEvents();
    }
    // The document's window lies whole inside the frame's area.
    static void ExpectWholeInside(TForm1& Form, TEditForm* Document) {
        const QRect area = Form.MdiArea->viewport()->rect();
        const QRect window = Form.WindowOf(Document)->geometry();
        EXPECT_TRUE(area.contains(window))
            << "area " << area.width() << "x" << area.height() << ", window at " << window.x()
            << "," << window.y() << " " << window.width() << "x" << window.height();
    }

    testwav::TempDir Dir;
    TSettingsScope Settings{Dir};
};

TEST_F(FramePlacement, TheFirstStartHoldsADocumentWindowWhole) {
    TForm1 form;
    form.RestorePlacement();
    ShowAndSettle(form);
    EXPECT_TRUE(form.screen()->availableGeometry().contains(form.geometry()));
    TEditForm* document = form.NewDocument();
    // The frame has room for a document of its design size, which fills it.
    const QSize size = form.WindowOf(document)->size();
    EXPECT_EQ(size, form.MdiArea->viewport()->size());
    EXPECT_TRUE(size.width() >= DocumentWindowSize.width() &&
                size.height() >= DocumentWindowSize.height());
    ExpectWholeInside(form, document);
}

// In a frame made smaller than a document window, a new document fits what there is.
TEST_F(FramePlacement, ADocumentFitsAFrameSmallerThanIt) {
    TForm1 form;
    form.resize(500, 400);
    ShowAndSettle(form);
    TEditForm* document = form.NewDocument();
    ExpectWholeInside(form, document);
    EXPECT_EQ(form.WindowOf(document)->size(), form.MdiArea->viewport()->size());
}

TEST_F(FramePlacement, TheFrameComesBackWhereItWasAndAsLarge) {
    Settings.Write(QStringLiteral("; mine\r\n[編集]\r\nトラック=3\r\n[他]\r\nキー=値\r\n"));
    const QRect geometry(40, 50, 640, 480);
    {
        TForm1 form;
        form.setGeometry(geometry);
        ShowAndSettle(form);
        form.SavePlacement();
    }
    const QString text = SettingsText();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("; mine\r\n[編集]\r\nトラック=3\r\n[他]\r\nキー=値\r\n")))
        << text.toStdString();
    EXPECT_TRUE(
        text.contains(QStringLiteral("[ウィンドウ]\r\n左=40\r\n上=50\r\n幅=640\r\n高さ=480\r\n"
                                     "最大化=0\r\n")))
        << text.toStdString();

    TForm1 form;
    form.RestorePlacement();
    ShowAndSettle(form);
    EXPECT_EQ(form.geometry(), geometry);
    EXPECT_FALSE(form.isMaximized());
}

TEST_F(FramePlacement, AMaximisedFrameComesBackMaximisedWithItsNormalPlace) {
    const QRect geometry(30, 20, 600, 450);
    {
        TForm1 form;
        form.setGeometry(geometry);
        ShowAndSettle(form);
        form.showMaximized();
        ASSERT_TRUE(WaitUntil([&] { return form.isMaximized(); }, std::chrono::seconds(5),
                              [] { QApplication::processEvents(); }));
        form.SavePlacement();
    }
    TForm1 form;
    form.RestorePlacement();
    ShowAndSettle(form);
    EXPECT_TRUE(form.isMaximized());
    EXPECT_EQ(form.normalGeometry(), geometry);
}

// A place from a larger screen, or one off every screen, is brought onto the screen whole.
TEST_F(FramePlacement, APlaceOffTheScreenIsBroughtBack) {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    Settings.Write(QStringLiteral("[ウィンドウ]\r\n左=%1\r\n上=%2\r\n幅=%3\r\n高さ=%4\r\n")
                       .arg(available.right() + 500)
                       .arg(available.bottom() + 500)
                       .arg(available.width() * 2)
                       .arg(available.height() * 2));
    TForm1 form;
    form.RestorePlacement();
    EXPECT_TRUE(available.contains(form.geometry()));
}

} // namespace
