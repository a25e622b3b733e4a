// What a newcomer meets first in a document window: the status bar in step with every
// selection and edit (Shift+click, select all, cut, paste), the cursor where a cut took its
// material, a click anywhere in an empty lane placing the cursor there, the cursor keys
// stepping along the grid, and times in the chosen format on the status bar (with a tooltip
// on each panel), the ruler and the selection dialog. A shown window on the offscreen
// platform, real WAV files, Qt Test's mouse events.
#include "DialogTestSupport.h"
#include "ShownDocument.h"
#include "audio/Grov.h"
#include "audio/ViewGeometry.h"
#include "document/USelect.h"
#include "edit/UClip.h"
#include "view/NumberFormat.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FirstHourView : public TShownDocument {
protected:
    void SetUp() override {
        TShownDocument::SetUp();
        Clipboard->Clear();
    }
    void TearDown() override {
        Clipboard->Clear();
        TShownDocument::TearDown();
    }
    QString Panel(int I) const { return Doc->StatusPanels[I]->text(); }
    // The press at content x, lane y; times are 0.01 s a pixel.
    void Press(QWidget* Image, int X, int Y, Qt::KeyboardModifiers Keys = {}) {
        QTest::mousePress(Image, Qt::LeftButton, Keys, QPoint(X, Y));
    }
    void Release(QWidget* Image, int X, int Y, Qt::KeyboardModifiers Keys = {}) {
        QTest::mouseRelease(Image, Qt::LeftButton, Keys, QPoint(X, Y));
    }
    // A drag in lane 0's waveform band from X1 to X2, the mouse then resting at X2.
    void Drag(int X1, int X2) {
        Press(Doc->Image4, X1, 10);
        QTest::mouseMove(Doc->Image4, QPoint(X2, 10));
        Release(Doc->Image4, X2, 10);
    }
};

// No mouse move follows any of these: the panels must show the selection and the cursor at
// once, as they do after a move.
TEST_F(FirstHourView, TheStatusBarFollowsEverySelectionAndEditAtOnce) {
    Lay(0, 3);
    Drag(100, 150);
    EXPECT_EQ(Panel(6), "(1.000 - 1.500)");
    // Shift+click extends from where the drag began.
    Press(Doc->Image4, 200, 10, Qt::ShiftModifier);
    EXPECT_EQ(Panel(6), "(1.000 - 2.000)");
    EXPECT_EQ(Panel(4), "2.000");
    Release(Doc->Image4, 200, 10, Qt::ShiftModifier);
    // Select all, as Ctrl+A does.
    Doc->SelectAll();
    EXPECT_EQ(Panel(6), "(0.000 - 3.000)");
    // Cut 1 s to 2 s: the length, the cursor and the selection follow.
    Drag(100, 200);
    Doc->CutSelection();
    EXPECT_EQ(Panel(0), "2秒");
    EXPECT_EQ(Panel(4), "1.000");
    EXPECT_EQ(Panel(6), "(1.000)");
    // Paste it back at 0.5 s.
    Press(Doc->Image4, 50, 10);
    Release(Doc->Image4, 50, 10);
    Doc->PasteInsert();
    EXPECT_EQ(Panel(0), "3秒");
    EXPECT_EQ(Panel(6), "(0.500)");
}

TEST_F(FirstHourView, AfterACutTheCursorAndItsLineStandWhereTheMaterialWas) {
    Lay(0, 3);
    Drag(100, 200); // the cursor rests at 2 s, the release
    ASSERT_EQ(Doc->Position.Get(), QuantizeSec(2));
    Doc->CutSelection();
    EXPECT_EQ(Doc->Position.Get(), QuantizeSec(1));
    EXPECT_EQ(Doc->PlayLineLeft, 100);
    EXPECT_EQ(Doc->PlayLine->x(), 100);
}

// The rows of an empty lane below its waveform band show nothing: a press there is a press on
// the track, not the start of a volume or balance drag over sound that is not there. So is one
// past the end of a track's sound.
TEST_F(FirstHourView, APressAnywhereInAnEmptyLanePlacesTheCursorThereAndTakesAPaste) {
    Lay(0, 2);
    Drag(50, 100);
    Doc->CopySelection();
    for (const int row : {10, 35, 50, 65}) {
        SCOPED_TRACE(row);
        Press(Doc->Image4, 120, 70 * 2 + row); // lane 2, empty
        EXPECT_EQ(Doc->SelectionMode, SelTrack);
        EXPECT_EQ(Doc->CurrentTrack, 2);
        Release(Doc->Image4, 120, 70 * 2 + row);
        EXPECT_EQ(Doc->SelectionMode, SelTrack);
        EXPECT_EQ(Doc->SelStart, QuantizeSec(1.2L));
        EXPECT_TRUE(Doc->O1->isEnabled());
        EXPECT_TRUE(Doc->Insert1->isEnabled());
    }
    Doc->PasteInsert();
    // Silence up to the cursor, then the half second copied.
    EXPECT_NEAR(static_cast<double>(Doc->Tracks[2]->Length), 1.7, 1.0 / 11025);
    // Past the end of track 0's sound, in its volume band: a cursor too.
    Press(Doc->Image4, 300, 40);
    EXPECT_EQ(Doc->SelectionMode, SelTrack);
    Release(Doc->Image4, 300, 40);
    EXPECT_EQ(Doc->SelectionMode, SelTrack);
    // Over its sound the volume band still starts a drag.
    Press(Doc->Image4, 50, 40);
    EXPECT_EQ(Doc->SelectionMode, SelVolumeDrag);
    Release(Doc->Image4, 50, 40);
}

TEST_F(FirstHourView, TheCursorKeysStepAlongTheGridAndShiftExtends) {
    Lay(0, 3);
    Doc->GridOffset = 0.05L;
    Press(Doc->Image4, 121, 10); // snaps to 1.25
    Release(Doc->Image4, 121, 10);
    ASSERT_EQ(Doc->Position.Get(), QuantizeSec(1.25L));
    Doc->CursorRight();
    EXPECT_EQ(Doc->Position.Get(), QuantizeSec(1.35L));
    EXPECT_EQ(Doc->SelStart, Doc->SelEnd);
    EXPECT_EQ(Doc->SelectionMode, SelTrack);
    EXPECT_EQ(Panel(4), "1.350");
    Doc->CursorLeft();
    Doc->CursorLeft();
    EXPECT_EQ(Doc->Position.Get(), QuantizeSec(1.15L));
    EXPECT_EQ(Doc->PlayLineLeft, TimeToPixel(QuantizeSec(1.15L), Doc->SecPerPixel));
    // Shift: the end away from where the selection began moves, on both sides of it.
    Doc->ExtendRight();
    Doc->ExtendRight();
    EXPECT_EQ(Doc->SelStart, QuantizeSec(1.15L));
    EXPECT_EQ(Doc->SelEnd, QuantizeSec(1.35L));
    EXPECT_EQ(Panel(6), "(1.150 - 1.350)");
    for (int i = 0; i < 3; ++i)
        Doc->ExtendLeft();
    EXPECT_EQ(Doc->SelStart, QuantizeSec(1.05L));
    EXPECT_EQ(Doc->SelEnd, QuantizeSec(1.15L));
    EXPECT_TRUE(Doc->Copy1->isEnabled());
    // Held at the ends of the document.
    for (int i = 0; i < 40; ++i)
        Doc->CursorRight();
    EXPECT_EQ(Doc->Position.Get(), Doc->DocLength);
    for (int i = 0; i < 40; ++i)
        Doc->CursorLeft();
    EXPECT_EQ(Doc->Position.Get(), 0);
    // Without a selection, Shift starts one on every track from the cursor.
    Doc->SetSelectionMode(SelNone);
    Doc->ExtendRight();
    EXPECT_EQ(Doc->SelectionMode, SelAll);
    EXPECT_EQ(Doc->SelStart, 0);
    EXPECT_EQ(Doc->SelEnd, QuantizeSec(0.05L));
}

TEST_F(FirstHourView, TheStatusBarShowsTimesInTheChosenFormatWithATooltipOnEachPanel) {
    Lay(0, 3);
    Drag(100, 160); // times on whole frames of 11,025 Hz
    struct Case {
        TTimeFormat Format;
        const char* Length;
        const char* Cursor;
        const char* Selection;
        const char* Name;
    };
    const Case cases[] = {
        {TTimeFormat::Seconds, "3秒", "1.600", "(1.000 - 1.600)", "秒"},
        {TTimeFormat::Clock, "0:00:03.000", "0:00:01.600", "(0:00:01.000 - 0:00:01.600)",
         "時:分:秒.ミリ秒"},
        {TTimeFormat::Samples, "33075", "17640", "(11025 - 17640)", "サンプル"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        DocumentSettings options = Doc->Options();
        options.TimeFormat = c.Format;
        Doc->TakeOptions(options);
        Doc->UpdateStatusBar();
        EXPECT_EQ(Panel(0), QString::fromUtf8(c.Length));
        EXPECT_EQ(Panel(4), QString::fromUtf8(c.Cursor));
        EXPECT_EQ(Panel(6), QString::fromUtf8(c.Selection));
        EXPECT_EQ(Doc->StatusPanels[0]->toolTip(),
                  QStringLiteral("文書の長さ（") + QString::fromUtf8(c.Name) + "）");
        EXPECT_EQ(Doc->StatusPanels[4]->toolTip(),
                  QStringLiteral("カーソルの位置（") + QString::fromUtf8(c.Name) + "）");
    }
    EXPECT_EQ(Doc->StatusPanels[1]->toolTip(), QStringLiteral("サンプリング周波数"));
    for (const QLabel* panel : Doc->StatusPanels)
        EXPECT_FALSE(panel->toolTip().isEmpty());
    // An hour is never "3.6E+003" outside the seconds format.
    Doc->DocLength = 3600;
    Doc->UpdateStatusBar();
    EXPECT_EQ(Panel(0), "39690000");
    DocumentSettings options = Doc->Options();
    options.TimeFormat = TTimeFormat::Clock;
    Doc->TakeOptions(options);
    Doc->DocLength = 3600;
    Doc->UpdateStatusBar();
    EXPECT_EQ(Panel(0), "1:00:00.000");
}

// The ruler's labels follow the format: another format draws other pixels in the ruler, and the
// same format the same ones.
TEST_F(FirstHourView, TheRulerIsRedrawnInTheChosenFormat) {
    Lay(0, 10);
    const auto ruler = [this] {
        Doc->FormPaint();
        return Doc->Image3->Picture().copy(0, 85, Doc->Image3->width(), 15);
    };
    const QImage seconds = ruler();
    for (const TTimeFormat format : {TTimeFormat::Clock, TTimeFormat::Samples}) {
        DocumentSettings options = Doc->Options();
        options.TimeFormat = format;
        Doc->TakeOptions(options);
        EXPECT_NE(ruler(), seconds) << static_cast<int>(format);
    }
    DocumentSettings options = Doc->Options();
    options.TimeFormat = TTimeFormat::Seconds;
    Doc->TakeOptions(options);
    EXPECT_EQ(ruler(), seconds);
}

// The selection dialog shows the range in the format and reads what is typed in it; a box
// left as shown keeps the exact time, which the format rounds.
TEST_F(FirstHourView, TheSelectionDialogReadsAndShowsTheChosenFormat) {
    const struct {
        TTimeFormat Format;
        const char* ShownStart;
        const char* Typed;
        Extended End;
        const char* Unit;
    } cases[] = {
        {TTimeFormat::Clock, "0:00:01.234", "0:01:02.5", 62.5L, ""},
        {TTimeFormat::Samples, "54415", "88200", 2, "サンプル"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ShownStart);
        TForm5 dialog;
        dialog.SetTimeFormat(c.Format, 44100);
        dialog.SetRangeStart(1.2339L);
        dialog.SetRangeEnd(3);
        dialog.RangeLimit = 100;
        EXPECT_EQ(dialog.Edit1->text(), QString::fromLatin1(c.ShownStart));
        EXPECT_EQ(dialog.StartUnit->text(), QString::fromUtf8(c.Unit));
        TModalDriver<TForm5> driver([&](TForm5& Shown) {
            Shown.Edit2->setText(QString::fromLatin1(c.Typed));
            Shown.BitBtn1->click();
        });
        ASSERT_TRUE(dialog.EditSelection());
        EXPECT_EQ(dialog.RangeStart(), 1.2339L);
        EXPECT_NEAR(static_cast<double>(dialog.RangeEnd()), static_cast<double>(c.End), 1e-12);
    }
}

} // namespace
