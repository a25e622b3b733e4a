// The waveform view: the shapes over it, the lanes, the overview with its ruler, the headers
// and grid lines, scrolling, resizing and the scale.
#include "audio/TCanvas.h"
#include "audio/ViewGeometry.h"
#include "document/ErrorBarrier.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include "view/ImageView.h"
#include "view/LanesPicture.h"
#include "view/NumberFormat.h"
#include "view/OverviewPicture.h"
#include "view/QImageCanvas.h"
#include "view/ScrolledPicture.h"
#include "view/UiFont.h"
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

constexpr QRgb ColorLime = 0xFF00FF00;
constexpr QRgb ColorAqua = 0xFF00FFFF;
constexpr int32_t HeaderFontPixels = 20;
// How long a redraw waits for the lanes and the overview's peaks before it lets the GUI
// thread go: most documents finish within it and show at once, larger ones fill in piece by
// piece.
constexpr auto RedrawWait = std::chrono::milliseconds(10);
// The columns beside an edit's times that its change can reach: a clip's peaks go one column
// past it, and times meet the grid of frames a little either side.
constexpr int64_t EditMargin = 2;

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
    if (ViewJobs.Hold()) ForgetPictures();
}

void TEditForm::ForgetPictures() {
    // What was left to draw is gone: the pictures have holes.
    TrackAreaDrawn = OverviewDrawn = TRect{};
    InvalidateView();
}

bool TEditForm::DeferredWhileHeld() {
    if (!ViewJobs.Held()) return false;
    // Drawn once the change is over: nothing is posted to the worker meanwhile.
    ForgetPictures();
    return true;
}

void TEditForm::ChangeView(const TViewChange& Shown, const std::function<void()>& Change) {
    std::exception_ptr error;
    {
        const TViewWorker::TLasting held(ViewJobs);
        if (held.Dropped()) ForgetPictures();
        try {
            Change();
        } catch (...) {
            // The tracks may have changed before the error: the view follows them first.
            error = std::current_exception();
        }
    }
    if (ViewJobs.Held()) {
        InvalidateView();
    } else {
        switch (Shown.Kind) {
        case TViewChange::TKind::Stale:
            InvalidateView();
            break;
        case TViewChange::TKind::Whole:
            RedrawView();
            break;
        case TViewChange::TKind::Edit:
            RedrawChanged(Shown.From, Shown.To, Shown.Touched);
            break;
        }
    }
    if (error) std::rethrow_exception(error);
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
    if (DeferredWhileHeld()) return;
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
    if (Tracks.empty() || DeferredWhileHeld()) return;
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
    const TLanesInput lanes = LanesInput();
    const TRect window = Lanes->Window(lanes);
    if (window != TrackAreaDrawn) {
        TrackAreaDrawn = TRect{};
        DrawTrackArea();
    } else if (right > 0 && left < window.Right - p) {
        Lanes->DrawTouched(lanes, Touched);
    }
    // The overview's columns over those times, all tracks mixed.
    Overview->DrawColumns(OverviewInput(), ClampPixel(left), ClampPixel(right));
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

void TEditForm::DrawTrackArea() {
    if (Tracks.empty() || DeferredWhileHeld()) return;
    Lanes->Draw(LanesInput());
    UpdateStatusBar();
}

void TEditForm::DrawOverview() {
    if (Tracks.empty() || DeferredWhileHeld()) return;
    Overview->Draw(OverviewInput());
}

TGridLines TEditForm::GridLines() const {
    return {ShowGrid, GridInterval, GridOffset, SecPerPixel};
}

TLanesInput TEditForm::LanesInput() const {
    return {Tracks,
            ScrollBar1->value(),
            ScrollBar2->value(),
            Tracks.empty() ? 0 : Tracks[0]->LaneHeight,
            SecPerPixel,
            DocLength,
            GridLines(),
            QGuiApplication::palette()};
}

TOverviewInput TEditForm::OverviewInput() const {
    return {Tracks,     ScrollBar1->value(),          SecPerPixel, WholeColumnPeaks, GridLines(),
            TimeFormat, OutputFormat.nSamplesPerSec()};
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
    QFont font = UiFont();
    font.setPixelSize(HeaderFontPixels);
    painter.setFont(font);
    for (const TNumber& number : numbers) {
        painter.setPen(number.Color);
        painter.drawText(number.Place, Qt::AlignLeft | Qt::AlignTop, number.Text);
    }
    painter.end();
    Image2->update();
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
        const int32_t scrolledFrom = ScrollBar1->value();
        // Drawn once, where the view ends up, rather than drawn and then scrolled.
        ChangeView(TViewChange::Whole(), [this, Scale] {
            SecPerPixel = Scale;
            for (auto& track : Tracks) {
                track->SetScale(Scale);
                track->SetWholeColumnPeaks(WholeColumnPeaks);
            }
            const QSignalBlocker quiet(ScrollBar1);
            UpdateScrollRanges();
            CenterView(Position.Get());
        });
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
    ChangeView(TViewChange::Stale(), [this, On] {
        WholeColumnPeaks = On;
        for (auto& track : Tracks)
            track->SetWholeColumnPeaks(On);
    });
}
