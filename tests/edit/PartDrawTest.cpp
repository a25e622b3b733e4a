// Lane drawing and the volume and balance drag feedback.
#include "EditTestWav.h"
#include "RecordingCanvas.h"
#include <algorithm>
#include <gtest/gtest.h>

using namespace edittest;

namespace {

using Calls = std::vector<std::string>;

// These hold for a lane drawn at top 10 and 640 wide. The lane is 70 rows high, so its last row is
// 10 + 69 = 79, while fills name the row after it, 80.
const Calls EdgeLines = {"pen white",  "move 0,10", "line 640,10",
                         "pen shadow", "move 0,79", "line 640,79"};

Calls Concat(Calls A, const Calls& B) {
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

TEST(PartDraw, AnEmptyLaneIsButtonFaceWithItsEdgeLines) {
    TPart track(0, nullptr);
    TRecordingCanvas canvas;
    track.Draw(canvas, {0, 10, 640, 0}, 0);
    EXPECT_EQ(canvas.Calls, Concat({"brush face", "fill 0,10,640,80"}, EdgeLines));
}

// At 100 pixels a second 44 steps are 0.4 pixels, so the clips end at 0.4, 0.8 and 100.8, rounded
// to 0, 1 and 101. Rounding each width by itself would give 0 + 0 + 100 and leave the last edge
// one pixel short.
TEST(PartDraw, ClipEdgesAreRoundedFromTheTimeSinceTheLeftEdge) {
    // Silence clips fill their rectangle (pulled in to their own end), which shows where
    // each clip went: the second is given 0 to 1 and fills up to its end at 0.4 pixels.
    TPart track(0, nullptr);
    track.InsertClip(SilenceClip(Steps(44)), 0, false);
    track.InsertClip(SilenceClip(Steps(44)), 1, false);
    track.InsertClip(SilenceClip(1), 2, false);
    TRecordingCanvas canvas;
    track.Draw(canvas, {0, 10, 640, 0}, 0);
    const Calls expected = {"brush face", "fill 0,10,0,80",   "brush face", "fill 0,10,0,80",
                            "brush face", "fill 1,10,101,80", "brush face", "fill 101,10,640,80"};
    EXPECT_EQ(canvas.Calls, Concat(expected, EdgeLines));
}

TEST(PartDraw, AViewStartingInsideAClipDrawsItFromThere) {
    TClipUnitScope unit;
    TempDir dir;
    WritePatternWav(dir.Path("two.wav"), 1, 11025, 8, 2 * 11025);
    TPart track(0, nullptr);
    track.InsertClip(SilenceClip(1), 0, false);
    track.InsertClip(SourceClip(OpenSource(dir.Path("two.wav")), 0, 2, 255, 0), 1, false);
    TRecordingCanvas canvas;
    // The ramp clip covers seconds 1 to 3, so at second 2 its volume is 255 / 2, cut to 127, and
    // one second of it remains.
    track.Draw(canvas, {0, 10, 640, 0}, 2); // half-way into the ramp, 100 pixels left
    // Volume 127 at the left edge is 127 * 20 div 256 = 9 rows above the band's bottom.
    auto volume = std::find_if(canvas.Calls.begin(), canvas.Calls.end(),
                               [](const std::string& c) { return c.starts_with("polygon"); });
    ASSERT_NE(volume, canvas.Calls.end());
    // The volume has reached 0 at the clip's end, so both right-hand corners fall on the same
    // point, 100,60.
    EXPECT_EQ(*volume, "polygon 0,51 100,60 100,60 0,60");
    EXPECT_EQ(std::count(canvas.Calls.begin(), canvas.Calls.end(), "fill 100,10,640,80"), 1);
}

// Rows 30 to 49 are the volume band and rows 50 to 69 the balance band. The values fit 255 * (50 -
// row) div 20 for volume, so row 40 gives 127, and 255 * (70 - row) div 20 - 128 for balance, so
// row 60 gives 127 - 128 = -1.
TEST(PartDraw, BeginDragReadsTheValueUnderTheRow) {
    const std::tuple<int32_t, int32_t, uint8_t> cases[] = {
        {10, DragNoValue, DragNone}, {29, DragNoValue, DragNone}, {30, 255, DragVolume},
        {40, 127, DragVolume},       {49, 12, DragVolume},        {50, 127, DragBalance},
        {60, -1, DragBalance},       {69, -116, DragBalance},
    };
    for (const auto& [row, value, mode] : cases) {
        SCOPED_TRACE(row);
        TPart track(0, nullptr);
        TRecordingCanvas canvas;
        // The canvas y and the row within the lane are passed separately: the row picks band and
        // value, the y goes into the drag points.
        EXPECT_EQ(track.BeginDrag(canvas, 5, 100 + row, row), value);
        EXPECT_EQ(track.DragMode, mode);
        EXPECT_EQ(track.DragFrom, (TPoint{5, 100 + row}));
        EXPECT_EQ(track.DragTo, track.DragFrom);
        EXPECT_TRUE(canvas.Calls.empty());
    }
}

// The band pressed first decides the mode for the whole drag, so row 55 still counts as volume
// after a press on row 40. The balance line may go down to row 70 because row 69 gives -116 and
// -128 would be out of reach; volume stops at row 49, which gives 12.
TEST(PartDraw, MoveDragHoldsTheLineInsideTheBand) {
    struct Case {
        int32_t PressRow, Row, Value, EndY;
    };
    const Case cases[] = {
        {40, 55, 12, 149},                       // volume, below the band: up by 6 rows to row 49
        {40, 20, 255, 130},                      // volume, above the band: down to row 30
        {40, 35, 191, 135}, {60, 75, -128, 170}, // balance, below: row 70, one row under the band
        {60, 45, 127, 150},                      // balance, above: row 50
        {60, 55, 63, 155},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PressRow) + " to " + std::to_string(c.Row));
        TPart track(0, nullptr);
        TRecordingCanvas canvas;
        // BeginDrag leaves DragTo equal to DragFrom, so the first line MoveDrag takes off has no
        // length.
        track.BeginDrag(canvas, 5, 100 + c.PressRow, c.PressRow);
        EXPECT_EQ(track.MoveDrag(canvas, 9, 100 + c.Row, c.Row), c.Value);
        EXPECT_EQ(track.DragTo, (TPoint{9, c.EndY}));
        const std::string from = "move 5," + std::to_string(100 + c.PressRow);
        // The old line is taken off with XOR, the new one drawn the same way.
        EXPECT_EQ(canvas.Calls,
                  (Calls{"mode xor", "pen white", from,
                         "line 5," + std::to_string(100 + c.PressRow), "mode copy", "mode xor",
                         "pen white", from, "line 9," + std::to_string(c.EndY), "mode copy"}));
    }
}

TEST(PartDraw, WithoutADragNothingIsDrawnOrShifted) {
    TPart track(0, nullptr);
    TRecordingCanvas canvas;
    EXPECT_EQ(track.BeginDrag(canvas, 5, 15, 10), DragNoValue);
    // MoveDrag still stores the point without a drag. Its -1 is also the balance of row 60, so
    // DragMode, not the value, tells whether a drag is running.
    EXPECT_EQ(track.MoveDrag(canvas, 8, 40, 40), -1);
    EXPECT_EQ(track.DragTo, (TPoint{8, 40}));
    track.ShiftDragAnchor(3);
    EXPECT_EQ(track.DragFrom, (TPoint{5, 15}));
    EXPECT_EQ(track.EndDrag(canvas), DragNone);
    EXPECT_TRUE(canvas.Calls.empty());
}

TEST(PartDraw, EndDragRemovesTheLineAndReportsTheMode) {
    for (const int32_t row : {40, 60}) {
        TPart track(0, nullptr);
        TRecordingCanvas canvas;
        track.BeginDrag(canvas, 20, row, row);
        track.MoveDrag(canvas, 30, row + 2, row + 2);
        // The shift is subtracted from the anchor's x, 20 - 4 = 16, and leaves the other end at
        // 30. EndDrag then takes the line off from the shifted anchor.
        track.ShiftDragAnchor(4);
        EXPECT_EQ(track.DragFrom, (TPoint{16, row}));
        canvas.Calls.clear();
        EXPECT_EQ(track.EndDrag(canvas), row == 40 ? DragVolume : DragBalance);
        EXPECT_EQ(canvas.Calls, (Calls{"mode xor", "pen white", "move 16," + std::to_string(row),
                                       "line 30," + std::to_string(row + 2), "mode copy"}));
        // The first EndDrag has reset the mode. A second XOR here would draw the line again
        // instead of removing it, so the repeated call must draw nothing.
        canvas.Calls.clear();
        EXPECT_EQ(track.EndDrag(canvas), DragNone);
        EXPECT_TRUE(canvas.Calls.empty());
    }
}

} // namespace
