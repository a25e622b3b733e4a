// The waveform view: the shapes over it, the lanes, the overview with its ruler, the headers
// and grid lines, scrolling, resizing and the scale.
#include "audio/TCanvas.h"
#include "audio/ViewGeometry.h"
#include "document/ErrorBarrier.h"
#include "document/ImageView.h"
#include "document/NumberFormat.h"
#include "document/QImageCanvas.h"
#include "document/ScrolledPicture.h"
#include "document/UEditForm.h"
#include "document/UiFont.h"
#include "output/LowLVPCM.h"
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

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
// Columns of the overview worked out by one job of the view's worker: small enough that bands
// appear steadily and a hold waits briefly, large enough that posting costs nothing.
constexpr int32_t OverviewJobColumns = 32;
// Columns of a lane drawn by one job of the view's worker: a hold waits for one job at most,
// which at a far-out scale reads a jump of the source per column.
constexpr int32_t LaneJobColumns = 64;
// How long a redraw waits for the lanes and the overview's peaks before it lets the GUI
// thread go: most documents finish within it and show at once, larger ones fill in piece by
// piece.
constexpr auto RedrawWait = std::chrono::milliseconds(10);
// The columns beside an edit's times that its change can reach: a clip's peaks go one column
// past it, and times meet the grid of frames a little either side.
constexpr int64_t EditMargin = 2;

// What the grid lines are drawn from, taken on the GUI thread so that the worker can draw them.
struct TGridLines {
    bool Show;
    Extended Interval;
    Extended Offset;
    Extended Scale;
};

// The grid lines over Rect of a picture whose column 0 is content column Origin.
void DrawGrid(TCanvas& Canvas, const TRect& Rect, int64_t Origin, const TGridLines& Grid) {
    if (!Grid.Show || !GridLinesVisible(Grid.Interval, Grid.Scale)) return;
    const int64_t k0 = GridFirstIndex(Origin + Rect.Left, Grid.Scale, Grid.Interval, Grid.Offset);
    const int64_t k1 = GridEndIndex(Origin + Rect.Right, Grid.Scale, Grid.Interval, Grid.Offset);
    Canvas.SetPenMode(TPenMode::Copy);
    Canvas.SetPenColor(ColorTeal);
    Extended u = static_cast<Extended>(k0) * Grid.Interval + Grid.Offset;
    for (int64_t k = k0; k < k1; ++k, u += Grid.Interval) {
        const int32_t x = ClampPixel(TimeToPixel(u, Grid.Scale) - Origin);
        Canvas.MoveTo(x, Rect.Top);
        Canvas.LineTo(x, Rect.Bottom);
    }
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
    // A child, the status bar or a shape repainting reaches here too: only stale pictures are
    // drawn again.
    RunShowingErrors([this] {
        if (ViewStale) RedrawView();
        PlayLine->move(PlayLineLeft, 0);
        PlayLine->setVisible(PlayLineVisible);
    });
    QWidget::paintEvent(Event);
}

void TEditForm::InvalidateView() {
    ViewStale = true;
    update();
}

void TEditForm::HoldView() {
    if (ViewJobs.Hold()) {
        // What was left to draw is gone: the pictures have holes.
        TrackAreaDrawn = OverviewDrawn = TRect{};
        InvalidateView();
    }
}

void TEditForm::FinishView() {
    while (!ViewJobs.Finish(std::chrono::hours(1))) {
    }
}

void TEditForm::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    RunShowingErrors([this] { FormResize(); });
}

void TEditForm::FormPaint() {
    RedrawView();
    FinishView();
}

void TEditForm::RedrawView() {
    const auto start = std::chrono::steady_clock::now();
    ++ViewRedraws;
    ViewStale = false;
    ViewJobs.Hold();
    TrackAreaDrawn = OverviewDrawn = TRect{};
    if (!Tracks.empty()) {
        // The lanes and the overview's peaks are worked out on the view's worker, the lanes
        // first: they are what the user works on.
        DrawTrackArea();
        DrawOverview();
        DrawTrackHeaders();
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent < RedrawWait) ViewJobs.Finish(RedrawWait - spent);
    }
    PlaceSelectionShape();
}

void TEditForm::RedrawChanged(Extended From, Extended To, const std::vector<bool>& Touched) {
    if (Tracks.empty()) return;
    HoldView();
    // A picture that was never drawn, or was forgotten, is drawn whole.
    if (ViewStale || TrackAreaDrawn.Right <= TrackAreaDrawn.Left ||
        OverviewDrawn.Right <= OverviewDrawn.Left) {
        RedrawView();
        return;
    }
    const int32_t p = ScrollBar1->value();
    const int64_t maxPixel = std::numeric_limits<int32_t>::max();
    const int64_t left = TimeToPixel(std::max<Extended>(From, 0), SecPerPixel) - p - EditMargin;
    const int64_t right =
        To >= DocLength ? maxPixel : TimeToPixel(To, SecPerPixel) - p + 1 + EditMargin;

    // The lanes of the touched tracks, across the whole window as a whole redraw draws them (a
    // clip's columns are counted from the band's left edge); where the document's end moved,
    // every lane.
    const TRect window = LanesWindow();
    if (window != TrackAreaDrawn) {
        TrackAreaDrawn = TRect{};
        DrawTrackArea();
    } else if (right > 0 && left < window.Right - p) {
        TQImageCanvas canvas(Image4->Canvas());
        DrawLanes(canvas, {0, 0, window.Right - p, window.Bottom - window.Top}, &Touched);
        FillPastEnd(canvas);
        Image4->update();
    }

    // The overview's columns over those times, all tracks mixed.
    const TRect columns = ClampRect({ClampPixel(left), 0, ClampPixel(right), OverviewRows},
                                    {0, 0, Image3->Canvas().width(), OverviewRows});
    if (columns.Right > columns.Left) {
        TQImageCanvas canvas(Image3->Canvas());
        canvas.SetBrushColor(clBlack);
        canvas.FillRect(columns);
        DrawGridLines(canvas, columns);
        PostOverviewPeaks(columns);
        Image3->update();
    }
    ViewJobs.Finish(RedrawWait);
    PlaceSelectionShape();
    UpdateStatusBar();
}

void TEditForm::FormResize() {
    HoldView();
    Image3->ReleasePicture();
    Image4->ReleasePicture();
    Image2->ReleasePicture();
    TrackAreaDrawn = OverviewDrawn = TRect{};
    UpdateScrollRanges();
    InvalidateView();
    Line->resize(1, height());
    PlayLine->resize(1, height());
}

void TEditForm::ScrollBar1Change() {
    DrawTrackArea();
    DrawOverview();
    // What came into view is small: it is shown now rather than after a frame of old pixels.
    ViewJobs.Finish(RedrawWait);
    PlaceSelectionShape();
    ShowPlayLine(Position.Get());
}

void TEditForm::ScrollBar2Change() {
    DrawTrackArea();
    ViewJobs.Finish(RedrawWait);
    PlaceSelectionShape();
    DrawTrackHeaders();
    ShowPlayLine(Position.Get());
}

TRect TEditForm::LanesWindow() const {
    const QImage& image = Image4->Picture();
    const int32_t p = ScrollBar1->value();
    const int32_t q = ScrollBar2->value();
    const int64_t endX = TimeToPixel(DocLength, SecPerPixel) - p;
    TRect window{p, q, p + image.width(), q + image.height()};
    if (endX < image.width()) window.Right = ClampPixel(p + endX);
    return window;
}

void TEditForm::FillPastEnd(TQImageCanvas& Canvas) {
    const QImage& image = Image4->Picture();
    const int64_t endX = TimeToPixel(DocLength, SecPerPixel) - ScrollBar1->value();
    if (endX >= image.width()) return;
    Canvas.SetBrushColor(clBtnFace);
    Canvas.FillRect({ClampPixel(std::max<int64_t>(endX, 0)), 0, image.width(), image.height()});
}

void TEditForm::DrawTrackArea() {
    if (Tracks.empty()) return;
    QImage& image = Image4->Canvas();
    TQImageCanvas canvas(image);
    // Each band that came into view: the lanes across it, from the time of its left edge.
    for (const TRect& band : TScrolledPicture(image, TrackAreaDrawn).ScrollTo(LanesWindow()))
        DrawLanes(canvas, band, nullptr);
    // Past the end, after the bands: their grid lines may reach one line beyond it.
    FillPastEnd(canvas);
    Image4->update();
    UpdateStatusBar();
}

void TEditForm::DrawLanes(TQImageCanvas& Canvas, const TRect& Band,
                          const std::vector<bool>* Touched) {
    const int32_t w = Image4->Picture().width();
    const int32_t h = Image4->Picture().height();
    const int32_t p = ScrollBar1->value();
    const int32_t q = ScrollBar2->value();
    const int32_t lane = Tracks[0]->LaneHeight;
    const int32_t lanes = TrackCount();
    const int32_t first = LaneAt(Band.Top + q, lane, lanes);
    const int32_t last = LaneAt(Band.Bottom - 1 + q, lane, lanes);
    const Extended time = PixelToTime(p + Band.Left, SecPerPixel);
    const TGridLines grid{ShowGrid, GridInterval, GridOffset, SecPerPixel};
    const QPalette palette = QGuiApplication::palette();
    const int32_t width = Band.Right - Band.Left;
    // A piece draws the whole lane into a picture of its own columns, so the pieces together
    // are the lane drawn in one go; the band's last one carries the column past the band, where
    // a clip draws its last peaks.
    for (int32_t c0 = 0; c0 < width; c0 += LaneJobColumns) {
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
            TPart* track = Tracks[static_cast<size_t>(i)].get();
            auto piece = std::make_shared<QImage>();
            ViewJobs.Post(
                [=](const std::atomic<bool>& Cancel) {
                    if (Cancel) return;
                    *piece = QImage(columns, lane, QImage::Format_RGB32);
                    // Zero, alpha included, marks what the lane leaves unpainted.
                    std::memset(piece->bits(), 0, static_cast<size_t>(piece->sizeInBytes()));
                    TQImageCanvas canvas(*piece, palette);
                    track->Draw(canvas, {-c0, 0, width - c0, lane}, time);
                    DrawGrid(canvas, {0, 0, columns, lane}, atX, grid);
                },
                [this, piece, atX, y = int64_t{q} + top] { ShowLanePiece(atX, y, *piece); });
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
    DrawGridLines(Canvas, {Band.Left, 0, Band.Right + 1, h});
}

void TEditForm::ShowLanePiece(int64_t AtX, int64_t AtY, const QImage& Piece) {
    const TRect& shown = TrackAreaDrawn;
    const int64_t left = std::max<int64_t>(AtX, shown.Left);
    const int64_t right = std::min<int64_t>(AtX + Piece.width(), shown.Right);
    const int64_t top = std::max<int64_t>(AtY, shown.Top);
    const int64_t bottom = std::min<int64_t>(AtY + Piece.height(), shown.Bottom);
    if (right <= left || bottom <= top) return;
    QImage& image = Image4->Canvas();
    for (int64_t y = top; y < bottom; ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(Piece.constScanLine(static_cast<int>(y - AtY)));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y - shown.Top)));
        for (int64_t x = left; x < right; ++x) {
            const QRgb pixel = from[x - AtX];
            if (qAlpha(pixel) != 0) to[x - shown.Left] = pixel;
        }
    }
    Image4->update(static_cast<int>(left - shown.Left), static_cast<int>(top - shown.Top),
                   static_cast<int>(right - left), static_cast<int>(bottom - top));
}

void TEditForm::DrawOverview() {
    if (Tracks.empty()) return;
    TQImageCanvas canvas(Image3->Canvas());
    const TRect band = BeginOverview(canvas);
    PostOverviewPeaks(band);
    EndOverview(canvas, band);
}

TRect TEditForm::BeginOverview(TQImageCanvas& Canvas) {
    QImage& image = Image3->Canvas();
    const int32_t w = image.width();
    const int32_t p = ScrollBar1->value();
    // Only columns come into view here; of two (never after a resize, which forgets the
    // picture) the one on the right is drawn.
    const std::vector<TRect> bands =
        TScrolledPicture(image, OverviewDrawn).ScrollTo({p, 0, p + w, OverviewImageHeight});
    const TRect band = ClampRect(bands.empty() ? TRect{} : bands.back(), {0, 0, w, OverviewRows});
    if (band.Right <= band.Left) return TRect{};
    Canvas.SetBrushColor(clBlack);
    Canvas.FillRect(band);
    return band;
}

void TEditForm::PostOverviewPeaks(const TRect& Band) {
    const Extended scale = SecPerPixel;
    const bool whole = WholeColumnPeaks;
    OverviewShown = OverviewDrawn.Left;
    OverviewShownWidth = Image3->Canvas().width();
    for (int32_t x = Band.Left; x < Band.Right; x += OverviewJobColumns) {
        const int64_t first = int64_t{OverviewDrawn.Left} + x;
        auto peaks = std::make_shared<std::vector<TOverviewPeak>>(
            static_cast<size_t>(std::min(OverviewJobColumns, Band.Right - x)));
        ViewJobs.Post(
            [this, first, scale, whole, peaks](const std::atomic<bool>& Cancel) {
                MixOverviewPeaks(first, scale, whole, *peaks, Cancel);
            },
            [this, first, peaks] { ShowOverviewPeaks(first, *peaks); });
    }
}

void TEditForm::MixOverviewPeaks(int64_t First, Extended Scale, bool WholeColumn,
                                 std::vector<TOverviewPeak>& Peaks,
                                 const std::atomic<bool>& Cancel) {
    const TWavFmt format = MakeWavFmt(1, OverviewRate, 8);
    OverviewWork.resize(WorkBufferSize);
    OverviewSum.resize(MixBufferSize);
    OverviewMix.resize(MixBufferSize);
    // Columns scrolled out of view before their turn came are not worked out.
    const int64_t shown = OverviewShown;
    if (First + std::ssize(Peaks) <= shown || First >= shown + OverviewShownWidth) return;
    // A column's reads start and last on the grid; a whole column is mixed in pieces the mix
    // buffer holds.
    const Extended span = QuantizeSec(WholeColumn ? Scale : OverviewSpan(Scale));
    const Extended piece = static_cast<Extended>(MixBufferSize) / OverviewRate;
    for (size_t i = 0; i < Peaks.size() && !Cancel; ++i) {
        const Extended t = PixelToTime(First + static_cast<int64_t>(i), Scale);
        TOverviewPeak& peak = Peaks[i];
        for (Extended from = 0; from < span && !Cancel; from += piece) {
            const Extended len = std::min(piece, span - from);
            // The mixdown starts from silence over one output buffer only; a piece may be longer.
            const auto bytes = std::min<int64_t>(FrameAt(len, OverviewRate) + 2, MixBufferSize);
            std::fill_n(OverviewMix.begin(), bytes, uint8_t{128});
            const Extended mixed = MixDownWith(OverviewWork.data(), OverviewSum.data(),
                                               OverviewMix.data(), format, t + from, len, true);
            const auto n = static_cast<uint32_t>(
                std::min<int64_t>(SpanFrames(t + from, mixed, OverviewRate), MixBufferSize));
            for (uint32_t k = 0; k < n; ++k) {
                peak.High = std::max(peak.High, OverviewMix[k]);
                peak.Low = std::min(peak.Low, OverviewMix[k]);
            }
            if (n == 0) break;
            peak.Mixed = true;
        }
    }
}

void TEditForm::ShowOverviewPeaks(int64_t First, const std::vector<TOverviewPeak>& Peaks) {
    if (OverviewDrawn.Right <= OverviewDrawn.Left) return;
    // Where the columns are now: the picture may have scrolled since they were asked for.
    const int64_t offset = First - OverviewDrawn.Left;
    const int32_t w = Image3->Canvas().width();
    const auto left = static_cast<int32_t>(std::clamp<int64_t>(offset, 0, w));
    const auto right = static_cast<int32_t>(std::clamp<int64_t>(offset + std::ssize(Peaks), 0, w));
    if (right <= left) return;
    QImage& image = Image3->Canvas();
    // The loudest peaks reach a row into the ruler, which was drawn over them when both were
    // drawn in one go: it is kept as it is.
    const QImage ruler =
        image.copy(left, OverviewRows, right - left, OverviewImageHeight - OverviewRows);
    TQImageCanvas canvas(image);
    canvas.SetPenColor(clYellow);
    for (int32_t x = left; x < right; ++x) {
        const TOverviewPeak& peak = Peaks[static_cast<size_t>(x - offset)];
        if (!peak.Mixed) continue;
        canvas.MoveTo(x, OverviewRow(peak.High) + 1);
        canvas.LineTo(x, OverviewRow(peak.Low));
    }
    // The grid lines go over the peaks, as they do over the black they were drawn on.
    DrawGridLines(canvas, {left, 0, right, OverviewRows});
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(left, OverviewRows, ruler);
    painter.end();
    Image3->update(left, 0, right - left, OverviewImageHeight);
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
        const int32_t x = ClampPixel(RulerTickPixel(u, SecPerPixel) - p);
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
    DrawGrid(Canvas, Rect, ScrollBar1->value(), {ShowGrid, GridInterval, GridOffset, SecPerPixel});
}

void TEditForm::PlaceSelectionShape() {
    if (Tracks.empty()) return;
    const int32_t p = ScrollBar1->value();
    const int32_t q = ScrollBar2->value();
    const int32_t lane = Tracks[0]->LaneHeight;
    if (SelectionMode == SelAll || SelectionMode == SelTrack || SelectionMode == SelHeaders) {
        const int32_t left =
            ClampPixel(TimeToPixel(std::min(SelStart, SelEnd), SecPerPixel) - p - 1);
        const int32_t right =
            ClampPixel(TimeToPixel(std::max(SelStart, SelEnd), SecPerPixel) - p + 2);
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
        ViewJobs.Hold();
        SecPerPixel = Scale;
        for (auto& track : Tracks) {
            track->SetScale(Scale);
            track->SetWholeColumnPeaks(WholeColumnPeaks);
        }
        const int32_t scrolledFrom = ScrollBar1->value();
        {
            // Drawn once, where the view ends up, rather than drawn and then scrolled.
            const QSignalBlocker quiet(ScrollBar1);
            UpdateScrollRanges();
            CenterView(Position.Get());
        }
        RedrawView();
        update();
        if (ScrollBar1->value() != scrolledFrom) ShowPlayLine(Position.Get());
    });
}

Extended TEditForm::AutoScale() {
    // An empty document keeps the scale it has.
    SetScale(FitScale(DocLength, Image4->width()));
    return SecPerPixel;
}

void TEditForm::SetWholeColumnPeaks(bool On) {
    if (On == WholeColumnPeaks) return;
    HoldView();
    WholeColumnPeaks = On;
    for (auto& track : Tracks)
        track->SetWholeColumnPeaks(On);
    InvalidateView();
}
