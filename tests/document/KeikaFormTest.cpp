#include "document/UKeika.h"
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The shape of the application's cursor override, or -1 when there is none.
int OverrideShape() {
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor == nullptr ? -1 : cursor->shape();
}

class KeikaForm : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(OverrideShape(), -1); }
    QWidget Owner;
};

TEST_F(KeikaForm, IsVisibleFromCreationWithZeroPercentCentredAndCaptioned) {
    TKeikaForm form(&Owner);
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isWindow());
    EXPECT_FALSE(form.isModal());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("保存しています。"));
    EXPECT_EQ(form.size(), QSize(168, 52));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("0%"));
    EXPECT_EQ(form.ProgressBar1->value(), 0);
    EXPECT_EQ(form.ProgressBar1->minimum(), 0);
    EXPECT_EQ(form.ProgressBar1->maximum(), 100);
    EXPECT_EQ(form.ProgressBar1->size(), QSize(150, 17));
    EXPECT_FALSE(form.ProgressBar1->isTextVisible());
    EXPECT_EQ(form.CancelButton, nullptr);
    // The label at the top, centred over the bar.
    EXPECT_LT(form.Label1->geometry().bottom(), form.ProgressBar1->geometry().top());
    EXPECT_TRUE(form.Label1->alignment().testFlag(Qt::AlignHCenter));
    EXPECT_EQ(form.Label1->geometry().center().x(), form.ProgressBar1->geometry().center().x());
    // On the desktop's middle, not over its owner.
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((form.frameGeometry().center() - middle).manhattanLength(), 1);
}

TEST_F(KeikaForm, HasNoTitleBarButtons) {
    TKeikaForm form(&Owner);
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

// The bar stays within its range; the label tells the number it was given.
TEST_F(KeikaForm, SetProgressMovesTheBarAndWritesThePercentage) {
    struct TCase {
        int32_t Percent;
        int Bar;
        const char* Label;
    };
    const TCase cases[] = {{37, 37, "37%"},    {100, 100, "100%"}, {0, 0, "0%"},
                           {150, 100, "150%"}, {-5, 0, "-5%"},     {99, 99, "99%"}};
    TKeikaForm form(&Owner);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Percent);
        form.SetProgress(c.Percent);
        EXPECT_EQ(form.ProgressBar1->value(), c.Bar);
        EXPECT_EQ(form.Label1->text(), QString::fromUtf8(c.Label));
    }
}

// The saving loop gives the event loop no turn: the new text must be painted already.
TEST_F(KeikaForm, SetProgressPaintsTheLabelBeforeReturning) {
    TKeikaForm form(&Owner);
    QApplication::processEvents(); // the first showing's paints out of the way
    struct TPaintCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++Paints;
            return false;
        }
    } counter;
    form.Label1->installEventFilter(&counter);
    form.SetProgress(42);
    EXPECT_GE(counter.Paints, 1);
}

TEST_F(KeikaForm, RefusesEveryCloseRequest) {
    TKeikaForm form(&Owner);
    QSignalSpy finished(&form, &QDialog::finished);

    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());

    form.reject();
    EXPECT_TRUE(form.isVisible());

    QCloseEvent request;
    QApplication::sendEvent(&form, &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(form.isVisible());

    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
}

// Given what a cancel does, the window has a button for it under the bar, which does it once;
// the window is then modal to the whole program, so that the saving loop may let events in
// for the button alone. Closing it is still refused.
TEST_F(KeikaForm, ACancelButtonCancelsOnceAndKeepsEverythingElseOut) {
    int cancelled = 0;
    TKeikaForm form(&Owner, [&] { ++cancelled; });
    ASSERT_NE(form.CancelButton, nullptr);
    EXPECT_EQ(form.CancelButton->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(form.windowModality(), Qt::ApplicationModal);
    EXPECT_GT(form.CancelButton->geometry().top(), form.ProgressBar1->geometry().bottom());
    EXPECT_TRUE(form.rect().contains(form.CancelButton->geometry()));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.Label1->text(), QStringLiteral("0%"));
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(form.CancelButton->isEnabled());
    EXPECT_FALSE(form.close());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
}

TEST_F(KeikaForm, BusyCursorWhileShownAndRestoredWhenHiddenOrFreed) {
    auto form = std::make_unique<TKeikaForm>(&Owner);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    form->hide();
    EXPECT_EQ(OverrideShape(), -1);
    form->hide(); // a second hide restores nothing more
    EXPECT_EQ(OverrideShape(), -1);
    form->show();
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    form.reset(); // freed while visible, as after a failed save
    EXPECT_EQ(OverrideShape(), -1);
}

// Another cursor override set by someone else survives the window's coming and going.
TEST_F(KeikaForm, RestoresOnlyTheCursorItSet) {
    QApplication::setOverrideCursor(Qt::CrossCursor);
    {
        TKeikaForm form(&Owner);
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
        form.hide();
        form.hide();
        EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
        form.show();
    }
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(OverrideShape(), -1);
}

// The document owns the window: freeing the document frees it and gives the cursor back.
TEST(KeikaFormOwner, FreeingTheOwnerFreesTheWindowAndRestoresTheCursor) {
    auto owner = std::make_unique<QWidget>();
    QPointer<TKeikaForm> form = new TKeikaForm(owner.get());
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    owner.reset();
    EXPECT_TRUE(form.isNull());
    EXPECT_EQ(OverrideShape(), -1);
}

} // namespace
