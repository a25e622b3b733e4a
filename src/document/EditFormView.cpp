// The waveform view: the shapes over it, the lanes, the overview with its ruler, the headers
// and grid lines, scrolling, resizing and the scale.
#include "audio/TCanvas.h"
#include "document/ErrorBarrier.h"
#include "document/ImageView.h"
#include "document/NumberFormat.h"
#include "document/QImageCanvas.h"
#include "document/UEditForm.h"
#include "document/UiFont.h"
#include "document/ViewGeometry.h"
#include "output/LowLVPCM.h"
#include <QFontMetrics>
#include <QFrame>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr TColor ColorGreen = static_cast<TColor>(0x008000);
constexpr TColor ColorTeal = static_cast<TColor>(0x008080);
constexpr QRgb ColorLime = 0xFF00FF00;
constexpr QRgb ColorAqua = 0xFF00FFFF;
constexpr int32_t OverviewRows = 85; // the ruler below, to row 100
constexpr int32_t OverviewImageHeight = 100;
constexpr int32_t RulerLabelTop = 87;
constexpr int32_t RulerFontPixels = 10;
constexpr int32_t HeaderFontPixels = 20;
constexpr int32_t HiddenLaneTop = -100; // lanes far above the view are drawn here
constexpr uint32_t OverviewRate = 11025;

// Pixel positions far outside any image stay far outside it, without overflowing.
int32_t Pixel(int64_t X) {
    return static_cast<int32_t>(std::clamp<int64_t>(X, -(1 << 29), 1 << 29));
}

QFont PixelFont(int Pixels) {
    QFont font = UiFont();
    font.setPixelSize(Pixels);
    return font;
}

} // namespace

void TEditForm::BuildShapes() {
    const auto shape = [this](QRgb Color) {
        auto* line = new QWidget(Panel2);
        // The shapes pass the mouse to the image below them.
        line->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, QColor::fromRgb(Color));
        line->setPalette(palette);
        line->setAutoFillBackground(true);
        line->setGeometry(0, 0, 1, height());
        line->raise();
        return line;
    };
    Line = shape(ColorLime);
    PlayLine = shape(ColorAqua);
}

void TEditForm::paintEvent(QPaintEvent* Event) {
    RunShowingErrors([this] {
        FormPaint();
        PlayLine->move(PlayLineLeft, 0);
        PlayLine->setVisible(PlayLineVisible);
    });
    QWidget::paintEvent(Event);
}

void TEditForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    RunShowingErrors([this] { FormResize(); });
}

void TEditForm::FormPaint() {
    TrackAreaDrawn = OverviewDrawn = TRect{};
    if (!Tracks.empty()) {
        // The overview's peaks, a mixdown per column, take as long as all the lanes: a second
        // core works them out meanwhile. Each side draws into its own images.
        TQImageCanvas overview(Image3->Canvas());
        const TRect band = BeginOverview(overview);
        DrawHelper.RunBoth(
            [this] {
                DrawTrackArea();
                DrawTrackHeaders();
            },
            [&] { DrawOverviewPeaks(overview, band); });
        EndOverview(overview, band);
    }
    PlaceSelectionShape();
}

void TEditForm::FormResize() {
    Image3->ReleasePicture();
    Image4->ReleasePicture();
    Image2->ReleasePicture();
    TrackAreaDrawn = OverviewDrawn = TRect{};
    UpdateScrollRanges();
    update();
    Line->resize(1, height());
    PlayLine->resize(1, height());
}

void TEditForm::ScrollBar1Change() {
    DrawOverview();
    DrawTrackArea();
    PlaceSelectionShape();
    ShowPlayLine(Position.Get());
}

void TEditForm::ScrollBar2Change() {
    DrawTrackArea();
    PlaceSelectionShape();
    DrawTrackHeaders();
    ShowPlayLine(Position.Get());
}

void TEditForm::DrawTrackArea() {
    if (Tracks.empty()) return;
    QImage& image = Image4->Canvas();
    TQImageCanvas canvas(image);
    const int32_t w = image.width();
    const int32_t h = image.height();
    const int32_t p = ScrollBar1->value();
    const int32_t q = ScrollBar2->value();
    const int32_t lane = Tracks[0]->LaneHeight;
    const int32_t lanes = TrackCount();
    const TRect o = TrackAreaDrawn;
    const int64_t endX = TimeToPixel(DocLength, SecPerPixel) - p;
    TRect r{p, q, p + w, q + h};
    ShiftPixels(image, o.Left - r.Left, o.Top - r.Top);
    if (endX < w) r.Right = Pixel(p + endX);
    const TRect view{0, 0, w, h};
    const auto laneAt = [&](int32_t Y) { return LaneAt(Y, lane, lanes); };
    // Draws lanes First to Last over view columns Left to Right from Time on; returns the
    // bottom of the last lane, or -1 when the band lies outside the image.
    const auto band = [&](int32_t First, int32_t Last, int32_t Left, int32_t Right, Extended Time) {
        const TRect columns = ClampRect({Left, 0, Right, h}, view);
        // A document that ends left of the view leaves nothing to draw.
        if (columns.Right <= columns.Left) return -1;
        int32_t bottom = -1;
        for (int32_t i = First; i <= Last; ++i) {
            const TRect rect = ClampRect({Left, lane * i - q, Right, lane * i - q + lane},
                                         {0, HiddenLaneTop, w, h});
            Tracks[static_cast<size_t>(i)]->Draw(canvas, rect, Time);
            bottom = std::clamp(lane * (i + 1) - q, HiddenLaneTop, h);
        }
        // A clip draws its peaks one column past its rectangle: that column's grid line
        // goes back over them.
        DrawGridLines(canvas, {columns.Left, 0, columns.Right + 1, h});
        return bottom;
    };
    const Extended leftTime = PixelToTime(r.Left, SecPerPixel);
    if (r.Top < o.Top) band(laneAt(r.Top), laneAt(o.Top), 0, r.Right - r.Left, leftTime);
    if (r.Bottom > o.Bottom) {
        const int32_t bottom =
            band(laneAt(o.Bottom), laneAt(r.Bottom), 0, r.Right - r.Left, leftTime);
        if (bottom >= 0 && bottom < h) {
            canvas.SetBrushColor(clBtnFace);
            canvas.FillRect({0, bottom, w, h});
        }
    }
    if (r.Left < o.Left) band(laneAt(o.Top), laneAt(o.Bottom), 0, o.Left - r.Left, leftTime);
    if (o.Right < r.Right)
        band(laneAt(o.Top), laneAt(o.Bottom), o.Right - r.Left, r.Right - r.Left,
             PixelToTime(std::max(o.Right, r.Left), SecPerPixel));
    // Past the end, after the bands: their grid lines may reach one line beyond it.
    if (endX < w) {
        canvas.SetBrushColor(clBtnFace);
        canvas.FillRect({Pixel(std::max<int64_t>(endX, 0)), 0, w, h});
    }
    TrackAreaDrawn = r;
    Image4->update();
    UpdateStatusBar();
}

void TEditForm::DrawOverview() {
    if (Tracks.empty()) return;
    TQImageCanvas canvas(Image3->Canvas());
    const TRect band = BeginOverview(canvas);
    DrawOverviewPeaks(canvas, band);
    EndOverview(canvas, band);
}

TRect TEditForm::BeginOverview(TQImageCanvas& Canvas) {
    QImage& image = Image3->Canvas();
    const int32_t w = image.width();
    const int32_t p = ScrollBar1->value();
    const TRect o = OverviewDrawn;
    const TRect r{p, 0, p + w, OverviewImageHeight};
    ShiftPixels(image, o.Left - r.Left, 0);
    TRect band{};
    if (r.Left < o.Left) band = {0, 0, o.Left - r.Left, OverviewRows};
    if (o.Right < r.Right) band = {o.Right - r.Left, 0, r.Right - r.Left, OverviewRows};
    band = ClampRect(band, {0, 0, w, OverviewRows});
    OverviewDrawn = r;
    if (band.Right <= band.Left) return TRect{};
    Canvas.SetBrushColor(clBlack);
    Canvas.FillRect(band);
    Canvas.SetPenColor(clYellow);
    OverviewWork.resize(WorkBufferSize);
    OverviewSum.resize(MixBufferSize);
    OverviewMix.resize(MixBufferSize);
    return band;
}

// Reads the tracks and the overview's buffers and draws into Canvas only: it may run on
// DrawHelper's thread.
void TEditForm::DrawOverviewPeaks(TQImageCanvas& Canvas, const TRect& Band) {
    const TWavFmt format = MakeWavFmt(1, OverviewRate, 8);
    const int32_t p = OverviewDrawn.Left;
    // A column's reads start and last on the grid.
    const Extended span = QuantizeSec(OverviewSpan(SecPerPixel));
    for (int32_t x = Band.Left; x < Band.Right; ++x) {
        const Extended t = PixelToTime(p + x, SecPerPixel);
        const Extended mixed = MixDownWith(OverviewWork.data(), OverviewSum.data(),
                                           OverviewMix.data(), format, t, span, true);
        const auto n = static_cast<uint32_t>(
            std::min<int64_t>(SpanFrames(t, mixed, OverviewRate), MixBufferSize));
        uint8_t hi = 0;
        uint8_t lo = 255;
        for (uint32_t i = 0; i < n; ++i) {
            hi = std::max(hi, OverviewMix[i]);
            lo = std::min(lo, OverviewMix[i]);
        }
        if (n > 0) {
            Canvas.MoveTo(x, OverviewRow(hi) + 1);
            Canvas.LineTo(x, OverviewRow(lo));
        }
    }
}

void TEditForm::EndOverview(TQImageCanvas& Canvas, const TRect& Band) {
    if (Band.Right <= Band.Left) {
        Image3->update();
        return;
    }
    QImage& image = Image3->Canvas();
    const int32_t p = OverviewDrawn.Left;
    DrawGridLines(Canvas, Band);

    // The ruler.
    const Extended tick = RulerTick(SecPerPixel);
    const int64_t k0 = RulerFirstTick(p + Band.Left, SecPerPixel, tick);
    const int64_t k1 = RulerLastTick(p + Band.Right, SecPerPixel, tick);
    const QColor face = QColor::fromRgb(Canvas.Resolve(clBtnFace));
    const QColor green = QColor::fromRgb(Canvas.Resolve(ColorGreen));
    QPainter painter(&image);
    painter.setFont(PixelFont(RulerFontPixels));
    painter.setPen(Qt::black);
    painter.setBackground(face);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.fillRect(Band.Left, OverviewRows, Band.Right - Band.Left,
                     OverviewImageHeight - OverviewRows, face);
    const QFontMetrics metrics(painter.font());
    for (int64_t k = k0; k <= k1; ++k) {
        const Extended u = static_cast<Extended>(k) * tick;
        const int32_t x = Pixel(RulerTickPixel(u, SecPerPixel) - p);
        painter.fillRect(x, OverviewRows, 1, OverviewImageHeight - OverviewRows, green);
        const QString label = FormatGeneral(u, 15);
        const int32_t width = metrics.horizontalAdvance(label);
        painter.drawText(QRect(x - width / 2, RulerLabelTop, width, metrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, label);
    }
    painter.end();
    Image3->update();
}

void TEditForm::DrawTrackHeaders() {
    if (Tracks.empty()) return;
    QImage& image = Image2->Canvas();
    TQImageCanvas canvas(image);
    const int32_t w = image.width();
    const int32_t h = image.height();
    const int32_t q = ScrollBar2->value();
    const int32_t lane = Tracks[0]->LaneHeight;
    struct TNumber {
        QRect Place;
        QColor Color;
        QString Text;
    };
    std::vector<TNumber> numbers;
    for (int32_t i = q / lane; i <= (q + h) / lane; ++i) {
        const TRect header{0, lane * i - q, w, lane * i - q + lane};
        if (i < TrackCount()) {
            const bool selected = Tracks[static_cast<size_t>(i)]->Selected;
            canvas.SetBrushColor(selected ? clBlack : clBtnFace);
            canvas.FillRect(header);
            canvas.SetPenColor(clWhite);
            canvas.MoveTo(header.Left, header.Top);
            canvas.LineTo(header.Right, header.Top);
            canvas.SetPenColor(clBtnShadow);
            canvas.MoveTo(header.Left, header.Bottom - 1);
            canvas.LineTo(header.Right, header.Bottom - 1);
            numbers.push_back({QRect(header.Left + 10, (header.Top + header.Bottom) / 2 - 10, w,
                                     HeaderFontPixels * 2),
                               selected ? Qt::white : Qt::black, QString::number(i + 1)});
        } else {
            canvas.SetBrushColor(clBtnFace);
            canvas.FillRect(header);
        }
    }
    QPainter painter(&image);
    painter.setFont(PixelFont(HeaderFontPixels));
    for (const TNumber& number : numbers) {
        painter.setPen(number.Color);
        painter.drawText(number.Place, Qt::AlignLeft | Qt::AlignTop, number.Text);
    }
    painter.end();
    Image2->update();
}

void TEditForm::DrawGridLines(TCanvas& Canvas, const TRect& Rect) {
    if (!ShowGrid || !GridLinesVisible(GridInterval, SecPerPixel)) return;
    const int32_t p = ScrollBar1->value();
    const int64_t k0 = GridFirstIndex(p + Rect.Left, SecPerPixel, GridInterval, GridOffset);
    const int64_t k1 = GridEndIndex(p + Rect.Right, SecPerPixel, GridInterval, GridOffset);
    Canvas.SetPenMode(TPenMode::Copy);
    Canvas.SetPenColor(ColorTeal);
    Extended u = static_cast<Extended>(k0) * GridInterval + GridOffset;
    for (int64_t k = k0; k < k1; ++k, u += GridInterval) {
        const int32_t x = Pixel(TimeToPixel(u, SecPerPixel) - p);
        Canvas.MoveTo(x, Rect.Top);
        Canvas.LineTo(x, Rect.Bottom);
    }
}

void TEditForm::PlaceSelectionShape() {
    if (Tracks.empty()) return;
    const int32_t p = ScrollBar1->value();
    const int32_t q = ScrollBar2->value();
    const int32_t lane = Tracks[0]->LaneHeight;
    if (SelectionMode == SelAll || SelectionMode == SelTrack || SelectionMode == SelHeaders) {
        const int32_t left = Pixel(TimeToPixel(std::min(SelStart, SelEnd), SecPerPixel) - p - 1);
        const int32_t right = Pixel(TimeToPixel(std::max(SelStart, SelEnd), SecPerPixel) - p + 2);
        int32_t top = lane * CurrentTrack - q + OverviewImageHeight;
        int32_t height = lane;
        if (SelectionMode == SelAll) {
            top = 0;
            height = Image3->height() + Image4->height();
        } else if (top + height < OverviewImageHeight) {
            // The lane is scrolled out upward.
            height = 0;
            top = OverviewImageHeight;
        } else if (top < OverviewImageHeight) {
            height = top + height - OverviewImageHeight;
            top = OverviewImageHeight;
        }
        Select = QRect(left, top, right - left, height);
    } else {
        Select.setWidth(0);
    }
    Image3->SetInverted(Select.translated(-Image3->pos()));
    Image4->SetInverted(Select.translated(-Image4->pos()));
}

void TEditForm::UpdateScrollRanges() {
    ScrollBar1->setMaximum(ScrollMaximum(ContentWidth(DocLength, SecPerPixel), Image4->width()));
    const int64_t lane = Tracks.empty() ? 0 : Tracks[0]->LaneHeight;
    ScrollBar2->setMaximum(ScrollMaximum(lane * TrackCount(), Image4->height()));
}

void TEditForm::RedrawPaused(const std::function<void()>& Change) {
    // No block is mixed while the view is redrawn.
    const bool pause = Playing && LowLVPCM1 && LowLVPCM1->lhWaveOut() != 0;
    if (pause) LowLVPCM1->TogglePause();
    Change();
    if (pause) LowLVPCM1->TogglePause();
}

void TEditForm::SetScale(Extended Scale) {
    // A scale of 0 or less (or none at all) cannot map times to pixels.
    if (!(Scale > 0) || !std::isfinite(Scale)) return;
    RedrawPaused([this, Scale] {
        SecPerPixel = Scale;
        for (auto& track : Tracks)
            track->SetScale(Scale);
        UpdateScrollRanges();
        FormPaint();
        update();
        CenterView(Position.Get());
    });
}

Extended TEditForm::AutoScale() {
    // An empty document keeps the scale it has.
    SetScale(FitScale(DocLength, Image4->width()));
    return SecPerPixel;
}
