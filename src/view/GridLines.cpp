/*
 * Draws vertical lines at regular times by turning a rectangle's columns into a range of line
 * numbers, then each line's time back into a column.
 */
#include "view/GridLines.h"
#include "audio/TCanvas.h"
#include "audio/ViewGeometry.h"

namespace {
constexpr TColor ColorTeal = static_cast<TColor>(0x008080);
} // namespace

void DrawGrid(TCanvas& Canvas, const TRect& Rect, int64_t Origin, const TGridLines& Grid) {
    if (!Grid.Show || !GridLinesVisible(Grid.Interval, Grid.Scale)) return;
    // Origin shifts picture columns to content columns: Left 20 with Origin 1000 searches from
    // 1020.
    const int64_t k0 = GridFirstIndex(Origin + Rect.Left, Grid.Scale, Grid.Interval, Grid.Offset);
    const int64_t k1 = GridEndIndex(Origin + Rect.Right, Grid.Scale, Grid.Interval, Grid.Offset);
    Canvas.SetPenMode(TPenMode::Copy);
    Canvas.SetPenColor(ColorTeal);
    Extended u = static_cast<Extended>(k0) * Grid.Interval + Grid.Offset;
    // k1 itself is not drawn; u keeps step with k.
    for (int64_t k = k0; k < k1; ++k, u += Grid.Interval) {
        const int32_t x = ClampPixel(TimeToPixel(u, Grid.Scale) - Origin);
        Canvas.MoveTo(x, Rect.Top);
        Canvas.LineTo(x, Rect.Bottom);
    }
}
