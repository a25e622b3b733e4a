// A track's lane: its clips, the empty rest, the edge lines, and the XOR drag feedback.
#include "audio/ViewGeometry.h"
#include "edit/UPart.h"
#include <algorithm>

void TPart::Draw(TCanvas& Canvas, const TRect& Rect, Extended Time) {
    const TLocation at = Locate(Time);
    int32_t i = at.Index;
    Extended d = at.Offset;
    int32_t x = Rect.Left;
    const int32_t bottom = Rect.Top + LaneHeight;
    if (i >= 0) {
        // Each edge comes from the time since the left edge, rounded once, so that rounding
        // does not add up along the lane.
        Extended acc = 0;
        do {
            TOnsetu& clip = *Clips[i];
            acc = acc + clip.Length - d;
            const int64_t px = ClampPixel(TimeToPixel(acc, SecPerPixel));
            const int32_t edge = std::min(ClampPixel(Rect.Left + px), Rect.Right);
            clip.Draw(Canvas, {x, Rect.Top, edge, bottom}, d, WaveHeight, VolumeBottom,
                      BalanceBottom, LaneHeight);
            x = edge;
            ++i;
            d = 0;
        } while (x < Rect.Right && i < Count());
    }
    if (x < Rect.Right) {
        Canvas.SetBrushColor(clBtnFace);
        Canvas.FillRect({x, Rect.Top, Rect.Right, bottom});
    }
    Canvas.SetPenColor(clWhite);
    Canvas.MoveTo(Rect.Left, Rect.Top);
    Canvas.LineTo(Rect.Right, Rect.Top);
    Canvas.SetPenColor(clBtnShadow);
    Canvas.MoveTo(Rect.Left, bottom - 1);
    Canvas.LineTo(Rect.Right, bottom - 1);
}

namespace {
// A band of no height would divide by zero; the layout never has one, but it is public.
int32_t Rows(int32_t Lower, int32_t Upper) {
    return std::max(1, Lower - Upper);
}
} // namespace

int32_t TPart::BeginDrag(TCanvas&, int32_t X, int32_t Y, int32_t Row) {
    int32_t value;
    if (Row >= VolumeBottom) {
        DragMode = DragBalance;
        value = (BalanceBottom - Row) * 255 / Rows(BalanceBottom, VolumeBottom) - 128;
    } else if (Row < WaveHeight) {
        DragMode = DragNone;
        value = DragNoValue;
    } else {
        DragMode = DragVolume;
        value = (VolumeBottom - Row) * 255 / Rows(VolumeBottom, WaveHeight);
    }
    DragFrom = {X, Y};
    DragTo = {X, Y};
    return value;
}

int32_t TPart::MoveDrag(TCanvas& Canvas, int32_t X, int32_t Y, int32_t Row) {
    DrawDragLine(Canvas);
    int32_t value = -1;
    if (DragMode == DragVolume) {
        // The line's end is held inside the band, as the value is.
        if (Row < WaveHeight) {
            Y += WaveHeight - Row;
            Row = WaveHeight;
        }
        if (Row > VolumeBottom - 1) {
            Y += VolumeBottom - 1 - Row;
            Row = VolumeBottom - 1;
        }
        value = (VolumeBottom - Row) * 255 / Rows(VolumeBottom, WaveHeight);
    } else if (DragMode == DragBalance) {
        if (Row < VolumeBottom) {
            Y += VolumeBottom - Row;
            Row = VolumeBottom;
        }
        if (Row > BalanceBottom) {
            Y += BalanceBottom - Row;
            Row = BalanceBottom;
        }
        value = (BalanceBottom - Row) * 255 / Rows(BalanceBottom, VolumeBottom) - 128;
    }
    DragTo = {X, Y};
    DrawDragLine(Canvas);
    return value;
}

uint8_t TPart::EndDrag(TCanvas& Canvas) {
    DrawDragLine(Canvas);
    const uint8_t mode = DragMode;
    DragMode = DragNone;
    return mode;
}

void TPart::DrawDragLine(TCanvas& Canvas) {
    if (DragMode != DragVolume && DragMode != DragBalance) return;
    Canvas.SetPenMode(TPenMode::Xor);
    Canvas.SetPenColor(clWhite);
    Canvas.MoveTo(DragFrom.X, DragFrom.Y);
    Canvas.LineTo(DragTo.X, DragTo.Y);
    Canvas.SetPenMode(TPenMode::Copy);
}

void TPart::ShiftDragAnchor(int32_t Dx) {
    if (DragMode != DragVolume && DragMode != DragBalance) return;
    DragFrom.X -= Dx;
}
