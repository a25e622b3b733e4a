/*
 * Scrolls a picture by moving the pixels that the old and new windows share and returning the rest
 * as bands for the caller to draw. The new window is recorded as drawn at once, so a band left
 * unpainted keeps stale pixels.
 */
#include "view/ScrolledPicture.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool HasArea(const TRect& R) {
    return R.Right > R.Left && R.Bottom > R.Top;
}

} // namespace

std::vector<TRect> TScrolledPicture::ScrollTo(const TRect& Window) {
    const TRect old = Drawn;
    Drawn = Window;
    std::vector<TRect> bands;
    const auto add = [&](int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
        const TRect band{Left - Window.Left, Top - Window.Top, Right - Window.Left,
                         Bottom - Window.Top};
        if (HasArea(band)) bands.push_back(band);
    };
    if (!HasArea(old)) {
        add(Window.Left, Window.Top, Window.Right, Window.Bottom);
        return bands;
    }
    // Window {30, 10, 130, 60} after {0, 0, 100, 50} shifts by -30, -10 and leaves {0, 40, 100,
    // 50} below and {70, 0, 100, 40} at the right to draw.
    ShiftPixels(Image, old.Left - Window.Left, old.Top - Window.Top);
    if (Window.Top < old.Top)
        add(Window.Left, Window.Top, Window.Right, std::min(old.Top, Window.Bottom));
    if (Window.Bottom > old.Bottom)
        add(Window.Left, std::max(old.Bottom, Window.Top), Window.Right, Window.Bottom);
    // The side bands span only the rows both windows share, so they do not overlap the bands above
    // and below; without shared rows they have no area and are dropped.
    const int32_t top = std::max(old.Top, Window.Top);
    const int32_t bottom = std::min(old.Bottom, Window.Bottom);
    if (Window.Left < old.Left) add(Window.Left, top, std::min(old.Left, Window.Right), bottom);
    if (old.Right < Window.Right) add(std::max(old.Right, Window.Left), top, Window.Right, bottom);
    return bands;
}

void ShiftPixels(QImage& Image, int Dx, int Dy) {
    const int w = Image.width();
    const int h = Image.height();
    // A shift by the full width or height leaves no pixel to keep, so the image stays as it is.
    if ((Dx == 0 && Dy == 0) || std::abs(Dx) >= w || std::abs(Dy) >= h) return;
    Image.bits(); // detached once, before rows are read and written
    const int bytesPerPixel = Image.depth() / 8;
    const int keep = (w - std::abs(Dx)) * bytesPerPixel;
    const int from = Dx < 0 ? -Dx : 0;
    const int to = Dx > 0 ? Dx : 0;
    const auto moveRow = [&](int Target, int Source) {
        std::memmove(Image.scanLine(Target) + to * bytesPerPixel,
                     Image.constScanLine(Source) + from * bytesPerPixel, static_cast<size_t>(keep));
    };
    // Rows in the order that never overwrites one still to be read.
    if (Dy > 0)
        for (int y = h - 1; y >= Dy; --y)
            moveRow(y, y - Dy);
    else
        for (int y = 0; y < h + Dy; ++y)
            moveRow(y, y - Dy);
}
