#include "view/LanesPicture.h"
#include "audio/TCanvas.h"
#include "audio/ViewGeometry.h"
#include "view/ImageView.h"
#include "view/QImageCanvas.h"
#include "view/ScrolledPicture.h"
#include "view/ViewWorker.h"
#include <QImage>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Columns of a lane drawn by one job of the view's worker: a hold waits for one job at most,
// which at a far-out scale reads a jump of the source per column.
constexpr int32_t LaneJobColumns = 64;
constexpr int32_t HiddenLaneTop = -100; // lanes far above the view are drawn here

} // namespace

TRect TLanesPicture::Window(const TLanesInput& Input) const {
    const QImage& image = Image.Picture();
    const int32_t p = Input.ScrollX;
    const int64_t endX = TimeToPixel(Input.DocLength, Input.Scale) - p;
    TRect window{p, Input.ScrollY, p + image.width(), Input.ScrollY + image.height()};
    if (endX < image.width()) window.Right = ClampPixel(p + endX);
    return window;
}

void TLanesPicture::Draw(const TLanesInput& Input) {
    QImage& image = Image.Canvas();
    TQImageCanvas canvas(image);
    // Each band that came into view: the lanes across it, from the time of its left edge.
    for (const TRect& band : TScrolledPicture(image, Drawn).ScrollTo(Window(Input)))
        DrawBand(canvas, Input, band, nullptr);
    // Past the end, after the bands: their grid lines may reach one line beyond it.
    FillPastEnd(canvas, Input);
    Image.update();
}

void TLanesPicture::DrawTouched(const TLanesInput& Input, const std::vector<bool>& Touched) {
    const TRect window = Window(Input);
    TQImageCanvas canvas(Image.Canvas());
    DrawBand(canvas, Input, {0, 0, window.Right - Input.ScrollX, window.Bottom - window.Top},
             &Touched);
    FillPastEnd(canvas, Input);
    Image.update();
}

void TLanesPicture::FillPastEnd(TQImageCanvas& Canvas, const TLanesInput& Input) {
    const QImage& image = Image.Picture();
    const int64_t endX = TimeToPixel(Input.DocLength, Input.Scale) - Input.ScrollX;
    if (endX >= image.width()) return;
    Canvas.SetBrushColor(clBtnFace);
    Canvas.FillRect({ClampPixel(std::max<int64_t>(endX, 0)), 0, image.width(), image.height()});
}

void TLanesPicture::DrawBand(TQImageCanvas& Canvas, const TLanesInput& Input, const TRect& Band,
                             const std::vector<bool>* Touched) {
    const int32_t w = Image.Picture().width();
    const int32_t h = Image.Picture().height();
    const int32_t p = Input.ScrollX;
    const int32_t q = Input.ScrollY;
    const int32_t lane = Input.LaneHeight;
    const auto lanes = static_cast<int32_t>(Input.Tracks.size());
    const int32_t first = LaneAt(Band.Top + q, lane, lanes);
    const int32_t last = LaneAt(Band.Bottom - 1 + q, lane, lanes);
    const Extended time = PixelToTime(p + Band.Left, Input.Scale);
    const int32_t width = Band.Right - Band.Left;
    for (int32_t c0 = 0; c0 < width; c0 += LaneJobColumns) {
        // The band's last piece carries the column past the band, where a clip draws its last
        // peaks.
        const int32_t c1 = std::min(width, c0 + LaneJobColumns);
        const int32_t columns = c1 - c0 + (c1 == width ? 1 : 0);
        const int64_t atX = int64_t{p} + Band.Left + c0;
        for (int32_t i = first; i <= last; ++i) {
            if (Touched != nullptr &&
                (static_cast<size_t>(i) >= Touched->size() || !(*Touched)[static_cast<size_t>(i)]))
                continue;
            // A lane far above the view is drawn out of sight, at HiddenLaneTop.
            const int32_t top =
                ClampRect({Band.Left, lane * i - q, Band.Right, lane * i - q + lane},
                          {0, HiddenLaneTop, w, h})
                    .Top;
            TPart* track = Input.Tracks[static_cast<size_t>(i)].get();
            auto piece = std::make_shared<QImage>();
            Worker.Post(
                [=, palette = Input.Palette, grid = Input.Grid](const std::atomic<bool>& Cancel) {
                    if (Cancel) return;
                    *piece = QImage(columns, lane, QImage::Format_RGB32);
                    // Zero, alpha included, marks what the lane leaves unpainted.
                    std::memset(piece->bits(), 0, static_cast<size_t>(piece->sizeInBytes()));
                    TQImageCanvas canvas(*piece, palette);
                    track->Draw(canvas, {-c0, 0, width - c0, lane}, time);
                    DrawGrid(canvas, {0, 0, columns, lane}, atX, grid);
                },
                [this, piece, atX, y = int64_t{q} + top] { ShowPiece(atX, y, *piece); });
        }
    }
    if (Touched == nullptr) {
        // Below the last lane, the face.
        const int32_t lanesBottom = std::clamp(lane * (last + 1) - q, 0, h);
        if (lanesBottom < Band.Bottom) {
            Canvas.SetBrushColor(clBtnFace);
            Canvas.FillRect({Band.Left, lanesBottom, Band.Right, Band.Bottom});
        }
    }
    // The grid lines go down the whole view, over the face too; a clip draws its peaks one
    // column past its rectangle, and that column's grid line goes back over them.
    DrawGrid(Canvas, {Band.Left, 0, Band.Right + 1, h}, p, Input.Grid);
}

void TLanesPicture::ShowPiece(int64_t AtX, int64_t AtY, const QImage& Piece) {
    const TRect& shown = Drawn;
    const int64_t left = std::max<int64_t>(AtX, shown.Left);
    const int64_t right = std::min<int64_t>(AtX + Piece.width(), shown.Right);
    const int64_t top = std::max<int64_t>(AtY, shown.Top);
    const int64_t bottom = std::min<int64_t>(AtY + Piece.height(), shown.Bottom);
    if (right <= left || bottom <= top) return;
    QImage& image = Image.Canvas();
    for (int64_t y = top; y < bottom; ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(Piece.constScanLine(static_cast<int>(y - AtY)));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y - shown.Top)));
        for (int64_t x = left; x < right; ++x) {
            const QRgb pixel = from[x - AtX];
            if (qAlpha(pixel) != 0) to[x - shown.Left] = pixel;
        }
    }
    Image.update(static_cast<int>(left - shown.Left), static_cast<int>(top - shown.Top),
                 static_cast<int>(right - left), static_cast<int>(bottom - top));
}
