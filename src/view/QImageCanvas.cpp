#include "view/QImageCanvas.h"
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t SystemColorFlag = 0x80000000u;

QRgb Opaque(uint32_t Rgb) {
    return 0xFF000000u | (Rgb & 0x00FFFFFFu);
}

} // namespace

TQImageCanvas::TQImageCanvas(QImage& Target) : TQImageCanvas(Target, QGuiApplication::palette()) {}

TQImageCanvas::TQImageCanvas(QImage& Target, const QPalette& Palette)
    : Image(Target), BtnFace(Palette.color(QPalette::Active, QPalette::Button).rgb()),
      BtnShadow(Palette.color(QPalette::Active, QPalette::Dark).rgb()), Brush(Opaque(clWhite)),
      Pen(Opaque(clBlack)) {
    // Exact XOR needs 32-bit pixels without alpha blending.
    if (Image.format() != QImage::Format_RGB32) Image.convertTo(QImage::Format_RGB32);
}

QRgb TQImageCanvas::Resolve(TColor Color) const {
    const uint32_t c = Color;
    if ((c & SystemColorFlag) == 0) return Opaque(c);
    switch (Color) {
    case clBtnFace:
        return BtnFace;
    case clBtnShadow:
        return BtnShadow;
    default:
        return Opaque(clBlack); // a system colour this canvas does not know
    }
}

void TQImageCanvas::FillSpan(int32_t Y, int32_t X0, int32_t X1, QRgb Color) {
    if (Y < 0 || Y >= Image.height()) return;
    X0 = std::max(X0, 0);
    X1 = std::min(X1, Image.width());
    if (X0 >= X1) return;
    auto* row = reinterpret_cast<QRgb*>(Image.scanLine(Y));
    std::fill(row + X0, row + X1, Color);
}

void TQImageCanvas::FillRect(const TRect& R) {
    const int32_t top = std::max(R.Top, 0);
    const int32_t bottom = std::min(R.Bottom, Image.height());
    for (int32_t y = top; y < bottom; ++y)
        FillSpan(y, R.Left, R.Right, Brush);
}

void TQImageCanvas::Plot(int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || X >= Image.width() || Y >= Image.height()) return;
    QRgb& p = reinterpret_cast<QRgb*>(Image.scanLine(Y))[X];
    p = Painted(p);
}

QRgb TQImageCanvas::Painted(QRgb Pixel) const {
    return PenMode == TPenMode::Xor ? (Pixel ^ (Pen & 0x00FFFFFFu)) : Pen;
}

void TQImageCanvas::LineTo(int32_t X, int32_t Y) {
    Line(PenPos, {X, Y});
    PenPos = {X, Y};
}

// Bresenham's line from From towards To without To itself. Pixel i along the major axis has
// the minor offset round(i * dMinor / dMajor), ties toward the start, computed directly so
// that only the steps inside the image are visited.
void TQImageCanvas::Line(TPoint From, TPoint To) {
    __extension__ using Wide = __int128; // products of two 33-bit distances
    const int64_t dx = int64_t{To.X} - From.X;
    const int64_t dy = int64_t{To.Y} - From.Y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    if (major == 0) return;
    // Straight lines, most of what the lanes draw (a column per pixel), without the division.
    if (minor == 0) {
        StraightLine(From, xMajor, xMajor ? dx : dy);
        return;
    }
    const int64_t majorStart = xMajor ? From.X : From.Y;
    const int64_t minorStart = xMajor ? From.Y : From.X;
    const int64_t majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const int64_t majorLimit = xMajor ? Image.width() : Image.height();

    // Steps i whose major coordinate majorStart + majorStep * i lies in [0, majorLimit).
    int64_t first = 0, last = major - 1;
    if (majorStep > 0) {
        first = std::max(first, -majorStart);
        last = std::min(last, majorLimit - 1 - majorStart);
    } else {
        first = std::max(first, majorStart - (majorLimit - 1));
        last = std::min(last, majorStart);
    }
    for (int64_t i = first; i <= last; ++i) {
        const auto offset =
            static_cast<int64_t>((Wide{2} * minor * i + major - 1) / (Wide{2} * major));
        const int64_t a = majorStart + majorStep * i;
        const int64_t b = minorStart + minorStep * offset;
        if (b < INT32_MIN || b > INT32_MAX) continue;
        if (xMajor)
            Plot(static_cast<int32_t>(a), static_cast<int32_t>(b));
        else
            Plot(static_cast<int32_t>(b), static_cast<int32_t>(a));
    }
}

void TQImageCanvas::StraightLine(TPoint From, bool Horizontal, int64_t Length) {
    // The pixels from From for Length steps (towards negative when Length < 0), the end not
    // included, clipped to the image.
    const int64_t start = Horizontal ? From.X : From.Y;
    const int64_t lo = Length > 0 ? start : start + Length + 1;
    const int64_t hi = Length > 0 ? start + Length : start + 1; // exclusive
    const int64_t limit = Horizontal ? Image.width() : Image.height();
    const auto from = static_cast<int32_t>(std::max<int64_t>(lo, 0));
    const auto to = static_cast<int32_t>(std::min<int64_t>(hi, limit));
    const int32_t across = Horizontal ? From.Y : From.X;
    if (from >= to || across < 0 || across >= (Horizontal ? Image.height() : Image.width())) return;
    if (Horizontal) {
        auto* row = reinterpret_cast<QRgb*>(Image.scanLine(across));
        for (int32_t x = from; x < to; ++x)
            row[x] = Painted(row[x]);
    } else {
        uchar* bits = Image.bits();
        const qsizetype stride = Image.bytesPerLine();
        for (int32_t y = from; y < to; ++y) {
            QRgb& pixel = reinterpret_cast<QRgb*>(bits + y * stride)[across];
            pixel = Painted(pixel);
        }
    }
}

// Fills the pixels whose centres lie inside the polygon (even-odd rule), so a rectangle's
// right and bottom edges stay outside the fill; the outline then closes it with the pen.
void TQImageCanvas::Polygon(std::span<const TPoint> Points) {
    if (Points.empty()) return;
    const size_t n = Points.size();
    int64_t minY = Points[0].Y, maxY = Points[0].Y;
    for (const TPoint& p : Points) {
        minY = std::min<int64_t>(minY, p.Y);
        maxY = std::max<int64_t>(maxY, p.Y);
    }
    minY = std::max<int64_t>(minY, 0);
    maxY = std::min<int64_t>(maxY, Image.height());
    std::vector<double> crossings;
    for (int64_t y = minY; y < maxY; ++y) {
        const double yc = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (size_t k = 0; k < n; ++k) {
            const TPoint& a = Points[k];
            const TPoint& b = Points[(k + 1) % n];
            if (a.Y == b.Y) continue;
            const bool spans = (a.Y <= yc && yc < b.Y) || (b.Y <= yc && yc < a.Y);
            if (!spans) continue;
            crossings.push_back(a.X + (yc - a.Y) * (static_cast<double>(b.X) - a.X) /
                                          (static_cast<double>(b.Y) - a.Y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // Pixel x is inside when its centre x + 0.5 lies in [from, to).
            const double from = std::clamp(std::ceil(crossings[k] - 0.5), -1.0, 1e9);
            const double to = std::clamp(std::ceil(crossings[k + 1] - 0.5), -1.0, 1e9);
            FillSpan(static_cast<int32_t>(y), static_cast<int32_t>(from), static_cast<int32_t>(to),
                     Brush);
        }
    }
    for (size_t k = 0; k < n; ++k)
        Line(Points[k], Points[(k + 1) % n]);
}
