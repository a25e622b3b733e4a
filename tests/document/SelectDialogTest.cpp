// The selection dialog, driven through its own controls as a user would.
#include "DialogTestSupport.h"
#include "document/USelect.h"
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the dialog once; Act works the controls and closes it.
bool RunDialog(TForm5& Form, std::function<void(TForm5&)> Act) {
    // EditSelection returns only when the dialog has closed, so the driver has to stand ready
    // before the call. Checking Ran keeps a test from passing on a dialog that Act never worked.
    TModalDriver<TForm5> driver(std::move(Act));
    const bool confirmed = Form.EditSelection();
    EXPECT_TRUE(driver.Ran);
    return confirmed;
}

// Types the two ends and presses OK.
bool Type(TForm5& Form, const QString& StartText, const QString& EndText) {
    // setText puts in the whole text without key presses or validation, so even "abc" reaches the
    // code behind OK.
    return RunDialog(Form, [&](TForm5& f) {
        f.Edit1->setText(StartText);
        f.Edit2->setText(EndText);
        f.BitBtn1->click();
    });
}

TEST(SelectDialog, WindowAndControls) {
    TForm5 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("選択範囲"));
    EXPECT_EQ(form.size(), QSize(345, 226));
    // Equal least and greatest sizes mean that the user cannot resize the window.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    const QPoint middle = QGuiApplication::primaryScreen()->availableGeometry().center();
    // One pixel of difference is allowed because the centre of a rectangle with an even side is
    // rounded to a whole pixel.
    EXPECT_LE((form.frameGeometry().center() - middle).manhattanLength(), 1);

    EXPECT_EQ(form.GroupBox1->title(), QStringLiteral("選択するトラック"));
    EXPECT_EQ(form.ListBox1->parent(), form.GroupBox1);
    EXPECT_EQ(form.ListBox1->selectionMode(), QAbstractItemView::MultiSelection);
    EXPECT_EQ(form.Button1->text(), QStringLiteral("全トラック"));
    EXPECT_EQ(form.GroupBox2->title(), QStringLiteral("選択範囲"));
    for (QWidget* w : {static_cast<QWidget*>(form.Edit1), static_cast<QWidget*>(form.Edit2),
                       static_cast<QWidget*>(form.Label4), static_cast<QWidget*>(form.Button2)})
        EXPECT_EQ(w->parent(), form.GroupBox2);
    EXPECT_EQ(form.Label4->text(), QStringLiteral("から"));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("全体"));
    // "秒" after each box, on its line.
    int units = 0;
    // The unit labels are found by their text and matched to a box by height: one above "から"
    // belongs to Edit1, one below it to Edit2.
    for (const QLabel* label : form.GroupBox2->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("秒")) {
            ++units;
            const QLineEdit* box = label->y() < form.Label4->y() ? form.Edit1 : form.Edit2;
            EXPECT_GT(label->x(), box->geometry().right());
            EXPECT_LT(std::abs(label->geometry().center().y() - box->geometry().center().y()), 4);
        }
    // Without this count the loop would also pass if no label matched.
    EXPECT_EQ(units, 2);
    EXPECT_LT(form.Edit1->y(), form.Label4->y());
    EXPECT_LT(form.Label4->y(), form.Edit2->y());
    EXPECT_EQ(form.BitBtn1->text(), QStringLiteral("OK"));
    EXPECT_TRUE(form.BitBtn1->isDefault());
    EXPECT_FALSE(form.BitBtn2->isDefault());
    // Every control inside the client area.
    for (const QWidget* w : form.findChildren<QWidget*>())
        if (w->parent() == &form) {
            // Only direct children are compared, because geometry() is relative to the parent; a
            // control in a group box has coordinates of that box.
            EXPECT_TRUE(form.rect().contains(w->geometry())) << w;
        }
}

// The boxes show a rounded text while the stored ends keep their full precision: a third shows
// fifteen threes, yet RangeStart still equals 1.0L / 3, so it is not read back from the box.
TEST(SelectDialog, ShowsEndsWithFifteenSignificantDigits) {
    TForm5 form;
    EXPECT_EQ(form.Edit1->text(), "0");
    form.SetRangeStart(1.0L / 3);
    form.SetRangeEnd(12.5L);
    EXPECT_EQ(form.Edit1->text(), "0.333333333333333");
    EXPECT_EQ(form.Edit2->text(), "12.5");
    EXPECT_EQ(form.RangeStart(), 1.0L / 3);
    EXPECT_EQ(form.RangeEnd(), 12.5L);
}

TEST(SelectDialog, ListHasAnItemPerTrackUpToTheHighestIndexSet) {
    TForm5 form;
    // Tracks 0, 3 and 6 are selected. The list grows as the indices are set, without being given a
    // track count first.
    for (uint8_t i = 0; i < 8; ++i)
        form.SetTrackSelected(i, i % 3 == 0);
    ASSERT_EQ(form.ListBox1->count(), 8);
    for (int i = 0; i < 8; ++i) {
        // Indices count from 0 but the texts from 1, so item 0 is "トラック1".
        EXPECT_EQ(form.ListBox1->item(i)->text(), QStringLiteral("トラック%1").arg(i + 1));
        EXPECT_EQ(form.IsTrackSelected(static_cast<uint8_t>(i)), i % 3 == 0) << i;
    }
    // Asking for a track past the end of the list answers false and does not need an item there.
    EXPECT_FALSE(form.IsTrackSelected(8));
    EXPECT_FALSE(form.IsTrackSelected(255));

    // Setting a far index fills the gap with unselected items.
    TForm5 wide;
    // 255 is the highest index a uint8_t can hold, so 256 items are the longest list this call can
    // make.
    wide.SetTrackSelected(255, true);
    ASSERT_EQ(wide.ListBox1->count(), 256);
    EXPECT_EQ(wide.ListBox1->item(9)->text(), QStringLiteral("トラック10"));
    EXPECT_EQ(wide.ListBox1->item(255)->text(), QStringLiteral("トラック256"));
    EXPECT_TRUE(wide.IsTrackSelected(255));
    EXPECT_FALSE(wide.IsTrackSelected(254));
    // Deselecting goes through the same call and leaves the item in the list.
    wide.SetTrackSelected(255, false);
    EXPECT_FALSE(wide.IsTrackSelected(255));
}

TEST(SelectDialog, ClicksToggleOneTrackAndAllTracksSelectsEvery) {
    TForm5 form;
    for (uint8_t i = 0; i < 8; ++i)
        form.SetTrackSelected(i, i == 0);
    const bool confirmed = RunDialog(form, [](TForm5& f) {
        QWidget* viewport = f.ListBox1->viewport();
        // visualItemRect gives coordinates of the viewport, which is why the clicks are sent to
        // the viewport and not to the list itself.
        const QPoint third = f.ListBox1->visualItemRect(f.ListBox1->item(2)).center();
        const QPoint first = f.ListBox1->visualItemRect(f.ListBox1->item(0)).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, third);
        EXPECT_TRUE(f.IsTrackSelected(2));
        EXPECT_TRUE(f.IsTrackSelected(0)); // not cleared by the click elsewhere
        QTest::mouseClick(viewport, Qt::LeftButton, {}, first);
        EXPECT_FALSE(f.IsTrackSelected(0));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, third);
        EXPECT_FALSE(f.IsTrackSelected(2));
        // At this point no track is selected, so the button alone accounts for all eight.
        f.Button1->click();
        for (uint8_t i = 0; i < 8; ++i)
            EXPECT_TRUE(f.IsTrackSelected(i)) << int{i};
        f.BitBtn1->click();
    });
    EXPECT_TRUE(confirmed);
    // The selection can still be read after the dialog has closed, which is how a caller gets it.
    EXPECT_TRUE(form.IsTrackSelected(7));
    EXPECT_FALSE(form.IsTrackSelected(8));
}

TEST(SelectDialog, RangeIsReadClampedAndOrderedOnOk) {
    // OK reads each box, keeps the caller's end if the text is no number, brings the value into 0
    // to Limit and then orders the two. "11" and "-1" with limit 10 become 10 and 0, then 0 and
    // 10. "x" and "2" with a caller's start of 9 give 9 and 2, then 2 and 9. Spaces around a
    // number and an exponent are accepted.
    const struct {
        Extended CallerStart, CallerEnd, Limit;
        const char* StartText;
        const char* EndText;
        Extended Start, End;
    } cases[] = {
        {1, 2, 10, "abc", "5", 1, 5}, // not a number: the caller's start stays
        {1, 2, 10, "3", "", 3, 2},    // start past the kept end: swapped below
        {0, 0, 10, "-2", "12", 0, 10},
        {0, 0, 10, "7", "3", 3, 7},
        {0, 0, 10, "11", "-1", 0, 10},
        {9, 9.5L, 10, "x", "2", 2, 9},
        {0, 0, 10, " 2.5 ", "1e-2", 0.01L, 2.5L},
        {0, 0, 10, "3.14159265358979", "10", 3.14159265358979L, 10},
        {0, 0, 0, "1", "2", 0, 0},
        {4, 6, 10, "4", "6", 4, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.StartText) + " / " + c.EndText);
        TForm5 form;
        form.SetRangeStart(c.CallerStart);
        form.SetRangeEnd(c.CallerEnd);
        // The limit has to be set before OK is pressed, since the ends are held against it then.
        form.RangeLimit = c.Limit;
        ASSERT_TRUE(Type(form, QString::fromUtf8(c.StartText), QString::fromUtf8(c.EndText)));
        // Start and End of a row may stand in either order; the row with "3" and an empty end
        // lists 3 and 2, and the form must answer 2 and 3.
        const Extended start = c.Start <= c.End ? c.Start : c.End;
        const Extended end = c.Start <= c.End ? c.End : c.Start;
        EXPECT_EQ(form.RangeStart(), start);
        EXPECT_EQ(form.RangeEnd(), end);
    }
}

TEST(SelectDialog, CancelAndEscapeReturnFalseAndKeepTheCallersRange) {
    // Both ways out have to behave alike: the Cancel button and the Escape key.
    for (const bool escape : {false, true}) {
        TForm5 form;
        form.SetRangeStart(1);
        form.SetRangeEnd(2);
        form.RangeLimit = 10;
        form.SetTrackSelected(0, true);
        const bool confirmed = RunDialog(form, [escape](TForm5& f) {
            f.Edit1->setText("5");
            f.Edit2->setText("-3");
            f.Button2->click();
            f.Button1->click();
            // Escape is sent to a box, not to the form, so it must also pass from the line edit up
            // to the dialog.
            if (escape)
                QTest::keyClick(f.Edit1, Qt::Key_Escape);
            else
                f.BitBtn2->click();
        });
        EXPECT_FALSE(confirmed) << escape;
        EXPECT_FALSE(form.isVisible());
        // "全体" changed the stored ends at once; the caller reads nothing after a cancel.
        EXPECT_EQ(form.RangeEnd(), 10);
    }
}

TEST(SelectDialog, EnterInABoxConfirms) {
    TForm5 form;
    form.RangeLimit = 10;
    const bool confirmed = RunDialog(form, [](TForm5& f) {
        f.Edit2->setText("4");
        // Return in a line edit presses the default button, BitBtn1, which reads the box just as a
        // click does.
        QTest::keyClick(f.Edit2, Qt::Key_Return);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(form.RangeEnd(), 4);
}

TEST(SelectDialog, WholeGivesZeroToTheLimitAndKeepsItAgainstTextThatIsNoNumber) {
    // "全体" stores 0 and the limit at once, so they replace the caller's 3 and 4 as the values that
    // unreadable text falls back to. In the last row "-" is no number and the start stays 0, not
    // 3.
    const struct {
        Extended Limit;
        const char* StartText; // typed after "全体"; nothing typed when null
        Extended Start, End;
        const char* Shown;
    } cases[] = {
        {0, nullptr, 0, 0, "0"}, {10, nullptr, 0, 10, "10"}, {12.5L, "-", 0, 12.5L, "12.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.Limit));
        TForm5 form;
        form.SetRangeStart(3);
        form.SetRangeEnd(4);
        form.RangeLimit = c.Limit;
        const char* text = c.StartText;
        QString shownEnd;
        ASSERT_TRUE(RunDialog(form, [&](TForm5& f) {
            f.Button2->click();
            // The text is taken while the dialog is open, before OK reads the boxes, so it shows
            // what "全体" alone wrote.
            shownEnd = f.Edit2->text();
            EXPECT_EQ(f.Edit1->text(), "0");
            if (text != nullptr) f.Edit1->setText(QString::fromUtf8(text));
            f.BitBtn1->click();
        }));
        EXPECT_EQ(shownEnd, c.Shown);
        EXPECT_EQ(form.RangeStart(), c.Start);
        EXPECT_EQ(form.RangeEnd(), c.End);
    }
}

TEST(SelectDialog, GermanLocaleShowsAndReadsTheDecimalComma) {
    // The locale is set before the form is made and outlives it, so writing the boxes, reading
    // them on OK and showing them again all use the comma.
    const TLocaleScope german(German());
    TForm5 form;
    form.RangeLimit = 10;
    form.SetRangeStart(2.5L);
    form.SetRangeEnd(3);
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("2,5"));
    ASSERT_TRUE(Type(form, "1,25", "7.5"));
    EXPECT_EQ(form.RangeStart(), 1.25L);
    EXPECT_EQ(form.RangeEnd(), 3); // "7.5" is no number there
    EXPECT_EQ(form.Edit1->text(), QStringLiteral("1,25"));
}

} // namespace
