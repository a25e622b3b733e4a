// Shared fields: ShownLeft, ShownWidth: written by the GUI thread as it draws, read by the
// jobs on the view's worker; atomic. Work, Sum, Mix: the worker's only. Drawn and the image:
// the GUI thread's only (deliveries run there).
#include "view/OverviewPicture.h"
#include "audio/TCanvas.h"
#include "audio/ViewGeometry.h"
#include "edit/MixDown.h"
#include "view/ImageView.h"
#include "view/QImageCanvas.h"
#include "view/ScrolledPicture.h"
#include "view/TimeText.h"
#include "view/UiFont.h"
#include "view/ViewWorker.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <memory>

namespace {

constexpr TColor ColorGreen = static_cast<TColor>(0x008000);
constexpr int32_t RulerLabelTop = 87;
constexpr int32_t RulerFontPixels = 10;
constexpr uint32_t OverviewRate = 11025;
// Columns of the overview worked out by one job of the view's worker: small enough that bands
// appear steadily and a hold waits briefly, large enough that posting costs nothing.
constexpr int32_t OverviewJobColumns = 32;

} // namespace

void TOverviewPicture::Draw(const TOverviewInput& Input) {
    QImage& image = Image.Canvas();
    TQImageCanvas canvas(image);
    const int32_t w = image.width();
    const int32_t p = Input.ScrollX;
    // Only columns come into view here; of two (never after a resize, which forgets the
    // picture) the one on the right is drawn.
    const std::vector<TRect> bands =
        TScrolledPicture(image, Drawn).ScrollTo({p, 0, p + w, OverviewImageHeight});
    const TRect band = ClampRect(bands.empty() ? TRect{} : bands.back(), {0, 0, w, OverviewRows});
    // Jobs still to run for columns scrolled out pass over them.
    ShownLeft = Drawn.Left;
    ShownWidth = w;
    if (band.Right <= band.Left) {
        Image.update();
        return;
    }
    canvas.SetBrushColor(clBlack);
    canvas.FillRect(band);
    PostPeaks(Input, band);
    DrawRuler(canvas, Input, band);
    Image.update();
}

void TOverviewPicture::DrawColumns(const TOverviewInput& Input, int32_t Left, int32_t Right) {
    const TRect columns =
        ClampRect({Left, 0, Right, OverviewRows}, {0, 0, Image.Canvas().width(), OverviewRows});
    if (columns.Right <= columns.Left) return;
    TQImageCanvas canvas(Image.Canvas());
    canvas.SetBrushColor(clBlack);
    canvas.FillRect(columns);
    DrawGrid(canvas, columns, Input.ScrollX, Input.Grid);
    PostPeaks(Input, columns);
    Image.update();
}

void TOverviewPicture::PostPeaks(const TOverviewInput& Input, const TRect& Band) {
    ShownLeft = Drawn.Left;
    ShownWidth = Image.Canvas().width();
    for (int32_t x = Band.Left; x < Band.Right; x += OverviewJobColumns) {
        const int64_t first = int64_t{Drawn.Left} + x;
        auto peaks = std::make_shared<std::vector<TPeak>>(
            static_cast<size_t>(std::min(OverviewJobColumns, Band.Right - x)));
        Worker.Post(
            [this, Input, first, peaks](const std::atomic<bool>& Cancel) {
                MixPeaks(Input, first, *peaks, Cancel);
            },
            [this, Input, first, peaks] { ShowPeaks(Input, first, *peaks); });
    }
}

void TOverviewPicture::MixPeaks(const TOverviewInput& Input, int64_t First,
                                std::vector<TPeak>& Peaks, const std::atomic<bool>& Cancel) {
    const TWavFmt format = MakeWavFmt(1, OverviewRate, 8);
    Work.resize(WorkBufferSize);
    Sum.resize(MixBufferSize);
    Mix.resize(MixBufferSize);
    // Columns scrolled out of view before their turn came are not worked out.
    const int64_t shown = ShownLeft;
    if (First + std::ssize(Peaks) <= shown || First >= shown + ShownWidth) return;
    // A column's reads start and last on the grid; a whole column is mixed in pieces the mix
    // buffer holds.
    const Extended span = QuantizeSec(Input.WholeColumn ? Input.Scale : OverviewSpan(Input.Scale));
    const Extended piece = static_cast<Extended>(MixBufferSize) / OverviewRate;
    for (size_t i = 0; i < Peaks.size() && !Cancel; ++i) {
        const Extended t = PixelToTime(First + static_cast<int64_t>(i), Input.Scale);
        TPeak& peak = Peaks[i];
        for (Extended from = 0; from < span && !Cancel; from += piece) {
            const Extended len = std::min(piece, span - from);
            // Silence under every frame of the piece: the tracks add to it.
            const auto bytes = static_cast<size_t>(
                std::min<int64_t>(FrameAt(len, OverviewRate) + 2, MixBufferSize));
            const Extended mixed = MixTracks(Input.Tracks, {Work.data(), Sum.data()}, Mix.data(),
                                             format, t + from, len, true, bytes);
            const auto n = static_cast<uint32_t>(
                std::min<int64_t>(SpanFrames(t + from, mixed, OverviewRate), MixBufferSize));
            for (uint32_t k = 0; k < n; ++k) {
                peak.High = std::max(peak.High, Mix[k]);
                peak.Low = std::min(peak.Low, Mix[k]);
            }
            if (n == 0) break;
            peak.Mixed = true;
        }
    }
}

void TOverviewPicture::ShowPeaks(const TOverviewInput& Input, int64_t First,
                                 const std::vector<TPeak>& Peaks) {
    if (Drawn.Right <= Drawn.Left) return;
    // Where the columns are now: the picture may have scrolled since they were asked for.
    const int64_t offset = First - Drawn.Left;
    const int32_t w = Image.Canvas().width();
    const auto left = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, w));
    const auto right = static_cast<int32_t>(std::clamp<int64_t>(offset + std::ssize(Peaks), 0, w));
    if (right <= left) return;
    QImage& image = Image.Canvas();
    // The loudest peaks reach a row into the ruler, which was drawn over them when both were
    // drawn in one go: it is kept as it is.
    const QImage ruler =
        image.copy(left, OverviewRows, right - left, OverviewImageHeight - OverviewRows);
    TQImageCanvas canvas(image);
    canvas.SetPenColor(clYellow);
    for (int32_t x = left; x < right; ++x) {
        const TPeak& peak = Peaks[static_cast<size_t>(x - offset)];
        if (!peak.Mixed) continue;
        canvas.MoveTo(x, OverviewRow(peak.High) + 1);
        canvas.LineTo(x, OverviewRow(peak.Low));
    }
    // The grid lines go over the peaks, as they do over the black they were drawn on.
    DrawGrid(canvas, {left, 0, right, OverviewRows}, Drawn.Left, Input.Grid);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(left, OverviewRows, ruler);
    painter.end();
    Image.update(left, 0, right - left, OverviewImageHeight);
}

void TOverviewPicture::DrawRuler(TQImageCanvas& Canvas, const TOverviewInput& Input,
                                 const TRect& Band) {
    QImage& image = Image.Canvas();
    const int32_t p = Drawn.Left;
    const Extended scale = Input.Scale;
    DrawGrid(Canvas, Band, p, Input.Grid);
    QFont font = UiFont();
    font.setPixelSize(RulerFontPixels);
    const QFontMetrics metrics(font);
    const TRulerTicks ticks = RulerTicks(Input.TimeFormat, scale, Input.Rate, metrics);
    const Extended tick = ticks.Step;
    const int64_t k0 = RulerFirstTick(p + Band.Left, scale, tick);
    const int64_t k1 = RulerLastTick(p + Band.Right, scale, tick);
    const QColor face = QColor::fromRgb(Canvas.Resolve(clBtnFace));
    const QColor green = QColor::fromRgb(Canvas.Resolve(ColorGreen));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBackground(face);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.fillRect(Band.Left, OverviewRows, Band.Right - Band.Left,
                     OverviewImageHeight - OverviewRows, face);
    for (int64_t k = k0; k <= k1; ++k) {
        const Extended u = static_cast<Extended>(k) * tick;
        const int32_t x = ClampPixel(RulerTickPixel(u, scale) - p);
        painter.fillRect(x, OverviewRows, 1, OverviewImageHeight - OverviewRows, green);
        const QString label = RulerLabel(k, ticks, Input.TimeFormat);
        const int32_t width = metrics.horizontalAdvance(label);
        painter.drawText(QRect(x - width / 2, RulerLabelTop, width, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, label);
    }
    painter.end();
}
