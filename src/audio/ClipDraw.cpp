// Drawing a clip's part of a lane: per-column peaks and the two envelopes.
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Seconds of a column rendered at once: what a whole column at a far-out scale covers is read
// in pieces of this, a whole number of frames at the peaks' rate.
constexpr Extended PeakPiece = 4;
} // namespace

void TOnsetu::Draw(TCanvas& Canvas, TRect Rect, Extended Offset, uint8_t WaveHeight,
                   uint8_t VolumeBottom, uint8_t BalanceBottom, uint8_t LaneHeight) {
    TRect R = Rect;
    if (R.Right < R.Left) std::swap(R.Left, R.Right);
    const int32_t x0 = R.Left, y0 = R.Top;
    int64_t W = int64_t(R.Right) - x0;
    if (Offset + W * SecPerPixel > Length) {
        R.Right = ClampPixel(x0 + TimeToPixel(Length - Offset, SecPerPixel));
        W = int64_t(R.Right) - x0;
    }
    const int32_t x1 = R.Right;

    if (!Source) {
        Canvas.SetBrushColor(clBtnFace);
        Canvas.FillRect(R);
        return;
    }
    // A source clip of no length (its file was refused) has nothing to show.
    if (Length <= 0) return;

    Canvas.SetBrushColor(clBlack);
    Canvas.FillRect(R);
    Canvas.SetPenMode(TPenMode::Copy);
    Canvas.SetPenColor(clYellow);

    Canvas.SetBrushColor(clBtnFace);
    Canvas.FillRect({x0, y0 + WaveHeight, x1, y0 + WaveHeight + 1});
    Canvas.FillRect({x0, y0 + VolumeBottom, x1, y0 + VolumeBottom + 1});
    Canvas.FillRect({x0, y0 + BalanceBottom, x1, y0 + LaneHeight});

    const Extended span = WholeColumnPeaks ? SecPerPixel : std::min(SecPerPixel, 0.01L);
    // Of this thread: the view's worker and the GUI thread both draw clips.
    thread_local std::vector<uint8_t> buffer;
    const int64_t most = FrameAt(std::min(span, PeakPiece), PeakFmt.nSamplesPerSec());
    buffer.resize(static_cast<size_t>(most) + 2); // a piece's ends round to the nearest frame
    // Only the columns the canvas shows: a lane drawn in pieces draws the whole lane into each.
    const auto [shownFirst, shownLast] = Canvas.ShownColumns();
    const int64_t first = std::max<int64_t>(0, int64_t{shownFirst} - x0);
    const int64_t last = std::min<int64_t>(W, int64_t{shownLast} - 1 - x0);
    for (int64_t i = first; i <= last; ++i) {
        const Extended t = QuantizeSec(Offset + i * SecPerPixel);
        uint8_t hi = 0, lo = 255;
        bool any = false;
        for (Extended from = 0; from < span; from += PeakPiece) {
            // The frames rendered, counted exactly: seconds times the rate in floating point
            // falls a hair short of the whole number now and then, which would drop the last.
            int64_t n = 0;
            RenderCounted(buffer.data(), PeakFmt, t + from, std::min(PeakPiece, span - from), n);
            if (n <= 0) break;
            any = true;
            for (int64_t k = 0; k < n; ++k) {
                hi = std::max(hi, buffer[static_cast<size_t>(k)]);
                lo = std::min(lo, buffer[static_cast<size_t>(k)]);
            }
        }
        if (any) {
            const int32_t x = ClampPixel(x0 + i);
            Canvas.MoveTo(x, y0 + (hi * WaveHeight) / 255);
            Canvas.LineTo(x, y0 + (lo * WaveHeight) / 255 - 1); // the far row included
        }
    }

    const Extended tEnd = Offset + W * SecPerPixel;
    const int h = VolumeBottom - WaveHeight;
    const int dv = VolumeEnd - VolumeStart;
    const int64_t e0 = (Trunc(dv * Offset / Length + VolumeStart) * h) / 256;
    const int64_t e1 = (Trunc(dv * tEnd / Length + VolumeStart) * h) / 256;
    Canvas.SetBrushColor(clAqua);
    Canvas.SetPenColor(clAqua);
    const int32_t vb = y0 + VolumeBottom;
    const TPoint volume[] = {
        {x0, ClampPixel(vb - e0)}, {x1, ClampPixel(vb - e1)}, {x1, vb}, {x0, vb}};
    Canvas.Polygon(volume);

    const int hb = BalanceBottom - VolumeBottom;
    const int db = BalanceEnd - BalanceStart;
    const int32_t m = y0 + (BalanceBottom + VolumeBottom) / 2;
    const int64_t c0 = (Trunc(db * Offset / Length + BalanceStart) * hb) / 256 + hb / 2;
    const int64_t c1 = (Trunc(db * tEnd / Length + BalanceStart) * hb) / 256 + hb / 2;
    Canvas.SetBrushColor(clRed);
    Canvas.SetPenColor(clRed);
    const int32_t bb = y0 + BalanceBottom;
    const TPoint balance[] = {
        {x0, ClampPixel(bb - c0)}, {x1, ClampPixel(bb - c1)}, {x1, m}, {x0, m}};
    Canvas.Polygon(balance);
}
