// The mouse over a document of real WAV files, driven by Qt Test's mouse events on its images
// (offscreen): snapping to the grid, selections on the overview and in a lane, volume and
// balance drags with their feedback line, header and corner clicks, the context menu, presses
// during playback, presses below the last track and edge scrolling.
#include "ShownDocument.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include "view/ImageView.h"
#include "view/QImageCanvas.h"
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr QRgb Black = 0xFF000000;

class Mouse : public TShownDocument {
protected:
    static void Press(QWidget* Image, int X, int Y, Qt::MouseButton Button = Qt::LeftButton) {
        QTest::mousePress(Image, Button, {}, QPoint(X, Y));
    }
    static void Move(QWidget* Image, int X, int Y) { QTest::mouseMove(Image, QPoint(X, Y)); }
    static void Release(QWidget* Image, int X, int Y, Qt::MouseButton Button = Qt::LeftButton) {
        QTest::mouseRelease(Image, Button, {}, QPoint(X, Y));
    }
    // Press, moves with the left button held, release at the last point.
    static void Drag(QWidget* Image, const std::vector<QPoint>& Points) {
        Press(Image, Points.front().x(), Points.front().y());
        for (size_t i = 1; i < Points.size(); ++i)
            Move(Image, Points[i].x(), Points[i].y());
        Release(Image, Points.back().x(), Points.back().y());
    }

    std::vector<bool> SelectedFlags() const {
        std::vector<bool> flags;
        for (const auto& track : Doc->Tracks)
            flags.push_back(track->Selected);
        return flags;
    }
    std::vector<bool> Only(int Track) const {
        std::vector<bool> flags(Doc->Tracks.size(), false);
        flags[static_cast<size_t>(Track)] = true;
        return flags;
    }
    // The header's fill, left of its number.
    QRgb Header(int Track) const {
        return Doc->Image2->Picture().pixel(2, Track * 70 - Doc->ScrollBar2->value() + 5);
    }
    // Pixels of the lanes shown inverted (the drag line), each checked against Area.
    int InvertedPixels(const QRect& Area = QRect(100, 250, 150, 10)) const {
        const QImage shown = Doc->Image4->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& lanes = Doc->Image4->Picture();
        int n = 0;
        for (int y = 0; y < lanes.height(); ++y)
            for (int x = 0; x < lanes.width(); ++x)
                if (shown.pixel(x, y) != lanes.pixel(x, y)) {
                    ++n;
                    EXPECT_EQ(shown.pixel(x, y), lanes.pixel(x, y) ^ 0x00FFFFFFu);
                    EXPECT_TRUE(Area.contains(x, y)) << x << "," << y;
                }
        return n;
    }
    static bool IsBlack(const QImage& Image) {
        for (int y = 0; y < Image.height(); ++y)
            for (int x = 0; x < Image.width(); ++x)
                if (Image.pixel(x, y) != Black) return false;
        return true;
    }
    static Extended Grid(Extended Seconds) { return QuantizeSec(Seconds); }
    bool OutputOpen() const { return Doc->LowLVPCM1->lhWaveOut() != 0; }
};

TEST_F(Mouse, EveryTimeFromTheMouseSnapsToTheGrid) {
    Lay(0, 3);
    Doc->SetScale(0.001L); // one pixel a millisecond
    struct Case {
        Extended Interval, Offset, Time, Snapped;
    };
    const Case cases[] = {{0.1L, 0, 1.234L, 1.2L},   {0.1L, 0, 1.26L, 1.3L},
                          {0.1L, 0.04L, 0.01L, 0},   {0.1L, 0.04L, 0.03L, 0.04L},
                          {0.1L, 0.04L, 0.019L, 0},  {0.1L, 0.04L, 1.234L, 1.24L},
                          {0.25L, 0.1L, 0.5L, 0.6L}, {0.001L, 0, 1.235L, 1.235L}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(double(c.Interval)) + " " + std::to_string(double(c.Offset)) +
                     " " + std::to_string(double(c.Time)));
        Doc->GridInterval = c.Interval;
        Doc->GridOffset = c.Offset;
        const int pixel = static_cast<int>(Trunc(c.Time * 1000 + 0.5L));
        const int p = std::max(pixel - 50, 0);
        Doc->ScrollBar1->setValue(p);
        ASSERT_EQ(Doc->ScrollBar1->value(), p);
        // The press on the overview, and a move on the lanes to the same column.
        Press(Doc->Image3, pixel - p, 50);
        EXPECT_EQ(Doc->SelStart, Grid(c.Snapped));
        const Extended frames = Doc->SelStart * 11025; // on the 1/11,025 s grid
        EXPECT_NEAR(double(frames), double(std::roundl(frames)), 1e-6);
        EXPECT_EQ(Doc->Position.Get(), Grid(c.Snapped));
        EXPECT_EQ(Doc->PlayLineLeft, Trunc(Grid(c.Snapped) * 1000 + 0.5L) - p);
        Release(Doc->Image3, pixel - p, 50);
        Press(Doc->Image4, 10, 10);
        Move(Doc->Image4, pixel - p, 10);
        EXPECT_EQ(Doc->SelEnd, Grid(c.Snapped));
        Release(Doc->Image4, pixel - p, 10);
    }
    // Times before 0 snap to 0.
    EXPECT_EQ(Doc->SnapToGrid(-0.5L), 0);
    Doc->GridOffset = 0;
    EXPECT_EQ(Doc->SnapToGrid(-0.5L), 0);
}

TEST_F(Mouse, OverviewPressAndReleaseSelectAllTracksInOrder) {
    Lay(0, 5);
    Press(Doc->Image3, 200, 50);
    EXPECT_EQ(Doc->SelectionMode, SelAll);
    EXPECT_EQ(Doc->SelStart, Grid(2));
    EXPECT_EQ(Doc->SelEnd, Grid(2));
    EXPECT_EQ(SelectedFlags(), std::vector<bool>(8, true));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Header(i), Black) << i;
    Move(Doc->Image3, 150, 60);
    EXPECT_EQ(Doc->SelEnd, Grid(1.5L));
    // Over the overview and every lane.
    EXPECT_EQ(Doc->Select, QRect(149, 0, 53, 447));
    Move(Doc->Image3, 100, 60);
    Release(Doc->Image3, 100, 60);
    EXPECT_EQ(Doc->SelStart, Grid(1));
    EXPECT_EQ(Doc->SelEnd, Grid(2));
    EXPECT_EQ(Doc->SelectionMode, SelAll);
    EXPECT_EQ(Doc->Position.Get(), Grid(1));
    EXPECT_EQ(Doc->PlayLineLeft, 100);
    EXPECT_TRUE(Doc->Copy1->isEnabled());
}

TEST_F(Mouse, LanePressSelectsItsTrackOrStartsAVolumeOrBalanceDrag) {
    Lay(0, 5);
    Lay(3, 5);
    Press(Doc->Image1, 5, 5); // everything selected first
    Release(Doc->Image1, 5, 5);
    ASSERT_EQ(SelectedFlags(), std::vector<bool>(8, true));

    // Row 10: the waveform band.
    Press(Doc->Image4, 100, 3 * 70 + 10);
    EXPECT_EQ(Doc->SelectionMode, SelTrack);
    EXPECT_EQ(Doc->CurrentTrack, 3);
    EXPECT_EQ(Doc->PressRow, 10);
    EXPECT_EQ(SelectedFlags(), Only(3));
    EXPECT_EQ(Header(3), Black);
    EXPECT_NE(Header(0), Black);
    EXPECT_EQ(Doc->Tracks[3]->DragMode, DragNone);
    Move(Doc->Image4, 250, 3 * 70 + 10);
    Release(Doc->Image4, 250, 3 * 70 + 10);
    EXPECT_EQ(Doc->Select, QRect(99, 100 + 210, 153, 70));
    EXPECT_TRUE(Doc->Split1->isEnabled());

    // Modes as the handlers set them, in order.
    std::vector<int> modes;
    Doc->OnCommandStateChanged = [&] { modes.push_back(Doc->SelectionMode); };
    struct Case {
        const char* What;
        int FromX, FromRow, ToX, ToRow;
        int StartValue, EndValue;
        uint8_t DragKind; // the track's drag and the mode it answers at the release
        Extended SelStart, SelEnd, Cursor;
    };
    const Case cases[] = {
        {"volume, to the right", 100, 40, 300, 35, 127, 191, DragVolume, 1, 3, 3},
        {"balance, to the left", 100, 60, 50, 65, -1, -65, DragBalance, 0.5L, 1, 0.5L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Press(Doc->Image4, c.FromX, 3 * 70 + c.FromRow);
        EXPECT_EQ(Doc->SelectionMode, SelVolumeDrag);
        EXPECT_EQ(Doc->CurrentTrack, 3);
        EXPECT_EQ(Doc->DragStartValue, c.StartValue);
        EXPECT_EQ(Doc->DragRow, c.FromRow);
        EXPECT_EQ(Doc->Tracks[3]->DragMode, c.DragKind);
        EXPECT_EQ(SelectedFlags(), Only(3));
        EXPECT_EQ(Doc->Select.width(), 0); // no selection shape while dragging
        Move(Doc->Image4, c.ToX, 3 * 70 + c.ToRow);
        EXPECT_EQ(Doc->DragEndValue, c.EndValue);
        EXPECT_EQ(Doc->SelectionMode, SelVolumeDrag);
        modes.clear();
        Release(Doc->Image4, c.ToX, 3 * 70 + c.ToRow);
        ASSERT_FALSE(modes.empty());
        EXPECT_EQ(modes.front(), c.DragKind);
        EXPECT_EQ(modes.back(), SelNone);
        EXPECT_EQ(Doc->SelectionMode, SelNone);
        EXPECT_EQ(Doc->Tracks[3]->DragMode, DragNone);
        EXPECT_EQ(Doc->SelStart, Grid(c.SelStart));
        EXPECT_EQ(Doc->SelEnd, Grid(c.SelEnd));
        EXPECT_EQ(Doc->Position.Get(), Grid(c.Cursor));
    }
}

TEST_F(Mouse, ReleasingADragRampsItsTrackInTheOrderDragged) {
    struct Case {
        const char* What;
        int FromX, FromRow, ToX, ToRow;
        bool Balance;
        int At1, At3; // the ramp's values at 1 s and at 3 s
    };
    const Case cases[] = {
        {"volume, to the right", 100, 40, 300, 35, false, 127, 191},
        {"volume, to the left", 300, 40, 100, 35, false, 191, 127},
        {"balance, to the right", 100, 52, 300, 58, true, 101, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Lay(3, 5);
        Lay(0, 5);
        Drag(Doc->Image4, {{c.FromX, 3 * 70 + c.FromRow}, {c.ToX, 3 * 70 + c.ToRow}});
        EXPECT_EQ(Doc->SelectionMode, SelNone);
        EXPECT_EQ(Doc->SelStart, Grid(1));
        EXPECT_EQ(Doc->SelEnd, Grid(3));
        EXPECT_TRUE(Doc->Modified);
        // Split at 1 s and 3 s; the middle clip carries the ramp, the others and track 0 not.
        const TPart& track = *Doc->Tracks[3];
        ASSERT_EQ(track.Count(), 3);
        EXPECT_NEAR(double(track.Clips[1]->Length), 2.0, 1e-3);
        const TOnsetu& ramped = *track.Clips[1];
        if (c.Balance) {
            EXPECT_EQ(ramped.BalanceStart, c.At1);
            EXPECT_EQ(ramped.BalanceEnd, c.At3);
            EXPECT_EQ(ramped.VolumeStart, 255);
        } else {
            EXPECT_EQ(ramped.VolumeStart, c.At1);
            EXPECT_EQ(ramped.VolumeEnd, c.At3);
            EXPECT_EQ(ramped.BalanceStart, 0);
        }
        EXPECT_EQ(track.Clips[0]->VolumeEnd, 255);
        EXPECT_EQ(track.Clips[2]->BalanceStart, 0);
        EXPECT_EQ(Doc->Tracks[0]->Count(), 1);
    }
}

TEST_F(Mouse, DragLineStaysInItsOwnLane) {
    Lay(3, 5);
    Lay(4, 5);
    const int top = 3 * 70;
    Press(Doc->Image4, 100, top + 40);
    Move(Doc->Image4, 200, top + 45);
    EXPECT_EQ(Doc->DragRow, 45);
    // Into lane 4: the line keeps to lane 3 at row 45.
    Move(Doc->Image4, 250, 4 * 70 + 10);
    EXPECT_EQ(Doc->CurrentTrack, 3);
    EXPECT_EQ(Doc->DragRow, 45);
    EXPECT_EQ(Doc->Tracks[3]->DragTo, (TPoint{250, top + 45}));
    EXPECT_EQ(Doc->Tracks[4]->DragMode, DragNone);
    EXPECT_EQ(Doc->DragEndValue, 63);
    // Shown inverted along (100, 250)-(250, 255) only, and still after the window repaints.
    QApplication::processEvents();
    Doc->FormPaint();
    EXPECT_EQ(InvertedPixels(), 150);
    // Back in lane 3 below its volume band: the row follows, the line's end stays in the band.
    Move(Doc->Image4, 100, top + 55);
    EXPECT_EQ(Doc->DragRow, 55);
    EXPECT_EQ(Doc->Tracks[3]->DragTo, (TPoint{100, top + 49}));
    EXPECT_EQ(Doc->DragEndValue, 12);
    EXPECT_EQ(InvertedPixels(), 9);
    // Released where it started: nothing to ramp, and the line is gone.
    Release(Doc->Image4, 100, top + 55);
    EXPECT_EQ(Doc->SelectionMode, SelNone);
    EXPECT_EQ(InvertedPixels(), 0);
}

TEST_F(Mouse, HeaderClicksToggleTracks) {
    Lay(2, 3);
    Lay(4, 4);
    const auto click = [this](int Track, Qt::MouseButton Button = Qt::LeftButton) {
        Press(Doc->Image2, 20, Track * 70 + 30, Button);
        Release(Doc->Image2, 20, Track * 70 + 30, Button);
    };
    std::vector<bool> both(8, false);
    both[2] = both[4] = true;

    click(2);
    EXPECT_EQ(SelectedFlags(), Only(2));
    EXPECT_EQ(Doc->CurrentTrack, 2);
    EXPECT_EQ(Doc->SelectionMode, SelHeaders);
    EXPECT_EQ(Doc->SelEnd, Doc->Tracks[2]->Length);
    click(4);
    EXPECT_EQ(SelectedFlags(), both);
    EXPECT_EQ(Doc->CurrentTrack, 4);
    EXPECT_EQ(Doc->SelStart, 0);
    EXPECT_EQ(Doc->SelEnd, Doc->Tracks[4]->Length);
    EXPECT_EQ(Doc->Select, QRect(-1, 100 + 280, 403, 70));
    EXPECT_EQ(Header(2), Black);
    EXPECT_EQ(Header(4), Black);
    // Another button changes nothing.
    click(4, Qt::RightButton);
    EXPECT_EQ(SelectedFlags(), both);
    // Header 4 again: off, and the range with it.
    click(4);
    EXPECT_EQ(SelectedFlags(), Only(2));
    EXPECT_EQ(Doc->CurrentTrack, 0);
    EXPECT_EQ(Doc->SelectionMode, SelHeaders);
    EXPECT_EQ(Doc->SelStart, 0);
    EXPECT_EQ(Doc->SelEnd, 0);
    EXPECT_NE(Header(4), Black);
    EXPECT_EQ(Header(2), Black);
    // Deselecting a track other than the current one touches nothing else.
    click(4);
    click(2);
    EXPECT_EQ(SelectedFlags(), Only(4));
    EXPECT_EQ(Doc->CurrentTrack, 4);
    EXPECT_EQ(Doc->SelEnd, Doc->Tracks[4]->Length);
    EXPECT_NE(Header(2), Black);
}

TEST_F(Mouse, CornerSelectsEverything) {
    Lay(0, 5);
    Press(Doc->Image2, 20, 30);
    Release(Doc->Image2, 20, 30);
    Press(Doc->Image1, 5, 5, Qt::RightButton);
    Release(Doc->Image1, 5, 5, Qt::RightButton);
    EXPECT_EQ(Doc->SelectionMode, SelHeaders);
    Press(Doc->Image1, 5, 5);
    Release(Doc->Image1, 5, 5);
    EXPECT_EQ(Doc->SelectionMode, SelAll);
    EXPECT_EQ(Doc->SelStart, 0);
    EXPECT_EQ(Doc->SelEnd, Doc->DocLength);
    EXPECT_EQ(Doc->CurrentTrack, -1);
    EXPECT_EQ(SelectedFlags(), std::vector<bool>(8, true));
    EXPECT_EQ(Doc->Select, QRect(-1, 0, 503, 447));
    EXPECT_EQ(Header(3), Black);
}

TEST_F(Mouse, OtherButtonsOpenTheContextMenuAndOnlyStopPlayback) {
    Lay(0, 5);
    Lay(1, 5);
    Drag(Doc->Image4, {{100, 80}, {200, 80}}); // track 1, 1 s to 2 s
    struct Case {
        const char* What;
        TImageView* Image;
        Qt::MouseButton Button;
    };
    const Case cases[] = {{"right on the lanes", Doc->Image4, Qt::RightButton},
                          {"right on the overview", Doc->Image3, Qt::RightButton},
                          {"middle on the lanes", Doc->Image4, Qt::MiddleButton}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Doc->SetPosition(3);
        Doc->PlayCommand(0);
        ASSERT_TRUE(OutputOpen());
        Press(c.Image, 400, 20, c.Button);
        EXPECT_TRUE(Doc->PopupMenu1->isVisible());
        EXPECT_FALSE(OutputOpen());
        EXPECT_FALSE(Device->IsOpen());
        EXPECT_EQ(Doc->SelectionMode, SelTrack);
        EXPECT_EQ(Doc->CurrentTrack, 1);
        EXPECT_EQ(Doc->SelStart, Grid(1));
        EXPECT_EQ(Doc->SelEnd, Grid(2));
        EXPECT_EQ(SelectedFlags(), Only(1));
        // The timer's next tick finds the output closed.
        Doc->Timer1Timer();
        EXPECT_FALSE(Doc->Playing);
        // The release goes to the open menu.
        Doc->PopupMenu1->hide();
        Release(Doc->Panel1, 1, 1, c.Button);
    }
}

TEST_F(Mouse, LeftPressDuringPlaybackStopsAndPutsTheCursorThere) {
    Lay(0, 5);
    Doc->SetPosition(0.5L);
    Doc->PlayCommand(0);
    ASSERT_TRUE(OutputOpen());
    Press(Doc->Image4, 300, 10);
    EXPECT_FALSE(OutputOpen());
    EXPECT_EQ(Doc->Position.Get(), Grid(3));
    Doc->Timer1Timer();
    EXPECT_FALSE(Doc->Playing);
    EXPECT_FALSE(Doc->Timer1->isActive());
    EXPECT_EQ(Doc->Position.Get(), Grid(3)); // not back where playback started
    Release(Doc->Image4, 300, 10);
    EXPECT_EQ(Doc->Position.Get(), Grid(3));
}

TEST_F(Mouse, PressBelowTheLastTrackCountsForIt) {
    Doc->SetTrackCount(3);
    Lay(2, 5);
    // Row 160 of track 2: no band there, so a selection on it rather than a balance drag.
    Press(Doc->Image4, 100, 300);
    EXPECT_EQ(Doc->CurrentTrack, 2);
    EXPECT_EQ(Doc->PressRow, 160);
    EXPECT_EQ(Doc->SelectionMode, SelTrack);
    EXPECT_EQ(Doc->Tracks[2]->DragMode, DragNone);
    EXPECT_EQ(SelectedFlags(), Only(2));
    Move(Doc->Image4, 200, 320);
    Release(Doc->Image4, 200, 320);
    EXPECT_EQ(Doc->SelStart, Grid(1));
    EXPECT_EQ(Doc->SelEnd, Grid(2));
    // Inside its balance band a drag starts as usual.
    Press(Doc->Image4, 100, 2 * 70 + 69);
    EXPECT_EQ(Doc->SelectionMode, SelVolumeDrag);
    EXPECT_EQ(Doc->DragStartValue, -116);
    Release(Doc->Image4, 100, 2 * 70 + 69);
    EXPECT_EQ(Doc->SelectionMode, SelNone);
    // A header click below the last header toggles the last track, selected by the drag.
    Press(Doc->Image2, 20, 300);
    Release(Doc->Image2, 20, 300);
    EXPECT_EQ(SelectedFlags(), std::vector<bool>(3, false));
    EXPECT_EQ(Doc->CurrentTrack, 0);
    Press(Doc->Image2, 20, 300);
    Release(Doc->Image2, 20, 300);
    EXPECT_EQ(SelectedFlags(), Only(2));
    EXPECT_EQ(Doc->CurrentTrack, 2);
    EXPECT_EQ(Doc->SelEnd, Doc->Tracks[2]->Length);
}

TEST_F(Mouse, MouseLineFollowsThePointerWithoutAButton) {
    Lay(0, 5);
    EXPECT_TRUE(Doc->Image3->hasMouseTracking());
    EXPECT_TRUE(Doc->Image4->hasMouseTracking());
    Doc->ScrollBar1->setValue(0);
    Doc->SelectionMode = SelNone;
    Move(Doc->Image4, 123, 40);
    EXPECT_EQ(Doc->Line->x(), 123);
    EXPECT_EQ(Doc->StatusPanels[5]->text(), QString::number(1.23, 'f', 3));
    Move(Doc->Image3, 45, 40);
    EXPECT_EQ(Doc->Line->x(), 45);
    EXPECT_EQ(Doc->SelectionMode, SelNone);
}

TEST_F(Mouse, DraggingPastAnEdgeScrollsAndKeepsTheAnchor) {
    Lay(0, 20); // 2,000 pixels wide
    Doc->ScrollBar1->setValue(500);
    // A volume drag in lane 0 from 8 s.
    Press(Doc->Image4, 300, 40);
    ASSERT_EQ(Doc->SelectionMode, SelVolumeDrag);
    struct Step {
        int X;
        Extended SelEnd;
        int P, AnchorX;
    };
    const Step steps[] = {
        {650, 11.5L, 500 + 13 + 5, 282},   // right: the snapped x is 650
        {650, 11.7L, 518 + 15 + 5, 262},   // the same place again: 11.68 s snaps to 11.7, x 652
        {600, 11.4L, 538, 262},            // inside: no scrolling
        {-10, 5.3L, 538 - 8 - 5, 262 + 13} // left: 5.28 s snaps to 5.3, x -8
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.X);
        Move(Doc->Image4, s.X, 40);
        EXPECT_EQ(Doc->SelEnd, Grid(s.SelEnd));
        EXPECT_EQ(Doc->ScrollBar1->value(), s.P);
        EXPECT_EQ(Doc->Tracks[0]->DragFrom, (TPoint{s.AnchorX, 40}));
        // The anchor stays at 8 s.
        EXPECT_EQ(s.AnchorX, 800 - s.P);
        // The overlay holds that one line and nothing left from before the scroll; the
        // lanes scrolled as a full redraw draws them.
        QImage overlay = Doc->Image4->Overlay().copy();
        EXPECT_FALSE(IsBlack(overlay));
        TQImageCanvas canvas(overlay);
        Doc->Tracks[0]->DrawDragLine(canvas);
        EXPECT_TRUE(IsBlack(overlay));
        Doc->FinishView();
        const QImage scrolled = Doc->Image4->Picture().copy();
        Doc->TrackAreaDrawn = {};
        Doc->DrawTrackArea();
        Doc->FinishView();
        EXPECT_TRUE(Doc->Image4->Picture() == scrolled);
    }
    Release(Doc->Image4, -10, 40);
    EXPECT_EQ(Doc->SelectionMode, SelNone);
    EXPECT_EQ(Doc->SelStart, Grid(5.3L));
    EXPECT_EQ(Doc->SelEnd, Grid(8));

    // A selection on the overview scrolls too; at the left end the scroll bar stops at 0.
    Doc->ScrollBar1->setValue(0);
    Press(Doc->Image3, 100, 50);
    Move(Doc->Image3, 660, 50); // past the overview's 653 pixels
    EXPECT_EQ(Doc->ScrollBar1->value(), 12);
    EXPECT_EQ(Doc->SelEnd, Grid(6.6L));
    Move(Doc->Image3, -20, 50);
    EXPECT_EQ(Doc->ScrollBar1->value(), 0);
    EXPECT_EQ(Doc->SelEnd, Grid(0));
    Release(Doc->Image3, -20, 50);
    EXPECT_EQ(Doc->SelStart, 0);
    EXPECT_EQ(Doc->SelEnd, Grid(1));
}

} // namespace
