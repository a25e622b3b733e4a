// Moving around a long document with the wheel and the zoom commands, on a shown document
// (offscreen): the wheel scrolls in time, with Shift through the tracks, with Ctrl through the
// scale presets keeping the time under the pointer; touchpad pixels scroll by themselves; the
// zoom commands work around the cursor, fit the document or the selection; Shift+press extends
// the selection from its anchor.
#include "ShownDocument.h"
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

class MovingAround : public TShownDocument {
protected:
    void SetUp() override {
        TShownDocument::SetUp();
        // 60 s on the first track: 6000 pixels at the starting scale, and eight lanes that
        // do not fit the view's height.
        const std::string path = Dir.Write(
            "long.wav", testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 60 * 11025)));
        Doc->SetSource(FindOrOpenSource(path));
        Doc->FormPaint();
        ASSERT_GT(Doc->ScrollBar1->maximum(), 1000);
        ASSERT_GT(Doc->ScrollBar2->maximum(), 100);
    }
    void Wheel(Qt::KeyboardModifiers Modifiers, QPoint Angle, QPoint Pixels = {}, int X = 200) {
        const QPointF at(X, 50);
        QWheelEvent event(at, Doc->Image4->mapToGlobal(at), Pixels, Angle, Qt::NoButton, Modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Doc->Image4, &event);
    }
    // The time at view x X.
    Extended TimeAt(int X) const {
        return PixelToTime(int64_t{X} + Doc->ScrollBar1->value(), Doc->SecPerPixel);
    }
};

TEST_F(MovingAround, TheWheelScrollsTimeAndWithShiftTheTracks) {
    const struct {
        const char* What;
        Qt::KeyboardModifiers Modifiers;
        QPoint Angle, Pixels;
        int Horizontal, Vertical; // the scroll bars' moves
    } cases[] = {
        {"a step towards the user: later", Qt::NoModifier, {0, -120}, {}, 63, 0},
        {"a step away: earlier", Qt::NoModifier, {0, 120}, {}, -63, 0},
        {"a horizontal wheel", Qt::NoModifier, {-240, 0}, {}, 126, 0},
        {"half a step", Qt::NoModifier, {0, -60}, {}, 31, 0},
        {"touchpad pixels", Qt::NoModifier, {0, -120}, {0, -7}, 7, 0},
        {"Shift: a lane down", Qt::ShiftModifier, {0, -120}, {}, 0, 70},
        {"Shift turned sideways by the system", Qt::ShiftModifier, {120, 0}, {}, 0, -70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Doc->ScrollBar1->setValue(1000);
        Doc->ScrollBar2->setValue(100);
        Wheel(c.Modifiers, c.Angle, c.Pixels);
        EXPECT_EQ(Doc->ScrollBar1->value(), 1000 + c.Horizontal);
        EXPECT_EQ(Doc->ScrollBar2->value(), 100 + c.Vertical);
        EXPECT_EQ(Doc->SecPerPixel, 0.01L);
    }
}

// Ctrl+wheel steps through the scale box's presets, the time under the pointer staying there;
// a scale between presets has its neighbours one step away, and the ends stay.
TEST_F(MovingAround, CtrlWheelZoomsThroughThePresetsAroundThePointer) {
    const struct {
        Extended From;
        int Steps; // away from the user: in
        Extended To;
    } cases[] = {
        {0.01L, 1, 0.005L}, {0.005L, 1, 0.001L}, {0.001L, 1, 0.001L},
        {0.01L, -1, 0.05L}, {1, -1, 5},          {5, -1, 5},
        {0.02L, 1, 0.01L},  {0.02L, -1, 0.05L},  {0.01L, 2, 0.001L},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.From) * 1000 + c.Steps);
        Doc->SetScale(c.From);
        Doc->ScrollBar1->setValue(Doc->ScrollBar1->maximum() / 3);
        const Extended before = TimeAt(300);
        Wheel(Qt::ControlModifier, {0, 120 * c.Steps}, {}, 300);
        EXPECT_EQ(Doc->SecPerPixel, c.To);
        // Within a pixel, where the scroll bar's range lets it stay there.
        const int64_t wanted = TimeToPixel(before, c.To) - 300;
        if (wanted >= 0 && wanted <= Doc->ScrollBar1->maximum())
            EXPECT_LE(std::fabs(static_cast<double>(TimeAt(300) - before)),
                      static_cast<double>(Doc->SecPerPixel));
        else
            EXPECT_EQ(Doc->ScrollBar1->value(), wanted < 0 ? 0 : Doc->ScrollBar1->maximum());
    }
}

TEST_F(MovingAround, ZoomCommandsWorkAroundTheCursorFitTheDocumentOrTheSelection) {
    Doc->SetPosition(30);
    Doc->ScrollBar1->setValue(2800); // the cursor at view x 200
    Doc->ZoomIn();
    EXPECT_EQ(Doc->SecPerPixel, 0.005L);
    EXPECT_EQ(TimeToPixel(30, Doc->SecPerPixel) - Doc->ScrollBar1->value(), 200);
    Doc->ZoomOut();
    Doc->ZoomOut();
    EXPECT_EQ(Doc->SecPerPixel, 0.05L);
    EXPECT_EQ(TimeToPixel(30, Doc->SecPerPixel) - Doc->ScrollBar1->value(), 200);

    Doc->ZoomFit();
    EXPECT_EQ(Doc->SecPerPixel, FitScale(Doc->DocLength, Doc->Image4->width()));

    Doc->SelectionMode = SelTrack;
    Doc->SelStart = 20;
    Doc->SelEnd = 30;
    Doc->ZoomToSelection();
    EXPECT_EQ(Doc->SecPerPixel, Extended{10} / Doc->Image4->width());
    EXPECT_LE(std::fabs(static_cast<double>(TimeAt(0) - 20)),
              static_cast<double>(Doc->SecPerPixel));
}

// A Shift+press extends the selection from where the last plain press began it, snapped as
// any press; on the overview it takes every track.
TEST_F(MovingAround, ShiftPressExtendsTheSelectionFromItsAnchor) {
    QWidget* lanes = Doc->Image4;
    QTest::mousePress(lanes, Qt::LeftButton, {}, QPoint(100, 10)); // 1 s on track 0
    QTest::mouseRelease(lanes, Qt::LeftButton, {}, QPoint(150, 10));
    QTest::mousePress(lanes, Qt::LeftButton, Qt::ShiftModifier, QPoint(402, 80)); // 4.02 s
    QTest::mouseRelease(lanes, Qt::LeftButton, Qt::ShiftModifier, QPoint(402, 80));
    EXPECT_EQ(Doc->SelectionMode, SelTrack);
    EXPECT_EQ(Doc->CurrentTrack, 0) << "the track stays";
    EXPECT_EQ(Doc->SelStart, QuantizeSec(1));
    EXPECT_EQ(Doc->SelEnd, QuantizeSec(4));
    EXPECT_EQ(Doc->Position.Get(), QuantizeSec(4));

    // Back before the anchor, on the overview: every track, ordered at the release.
    QTest::mousePress(Doc->Image3, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
    QTest::mouseRelease(Doc->Image3, Qt::LeftButton, Qt::ShiftModifier, QPoint(50, 50));
    EXPECT_EQ(Doc->SelectionMode, SelAll);
    EXPECT_TRUE(Doc->Tracks[3]->Selected);
    EXPECT_EQ(Doc->SelStart, QuantizeSec(0.5L));
    EXPECT_EQ(Doc->SelEnd, QuantizeSec(1));

    // Without a selection to extend, Shift+press is a plain press.
    Doc->SetSelectionMode(SelNone);
    QTest::mousePress(lanes, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 10));
    QTest::mouseRelease(lanes, Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 10));
    EXPECT_EQ(Doc->SelStart, QuantizeSec(2));
    EXPECT_EQ(Doc->SelEnd, QuantizeSec(2));
}

} // namespace
