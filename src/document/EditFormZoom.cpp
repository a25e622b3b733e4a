// Moving around a long document: selecting it all, zooming through the scale box's presets
// around the cursor or the pointer, fitting the document or the selection, and the wheel.
#include "audio/ViewGeometry.h"
#include "document/ErrorBarrier.h"
#include "document/UEditForm.h"
#include "output/LowLVPCM.h"
#include "settings/SettingsFile.h"
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The scale box's presets, finest first.
constexpr std::array<Extended, 8> ScalePresets = {0.001L, 0.005L, 0.01L, 0.05L,
                                                  0.1L,   0.5L,   1.0L,  5.0L};
constexpr int WheelNotch = 120; // eighths of a degree in one step of a wheel

// The preset Steps away from Scale, finer for Steps above 0; a scale between two presets has
// its neighbours one step away. Past the finest or coarsest preset the scale stays.
Extended PresetFrom(Extended Scale, int Steps) {
    const auto first = ScalePresets.begin();
    const auto count = static_cast<std::ptrdiff_t>(ScalePresets.size());
    if (Steps > 0) {
        const std::ptrdiff_t finer = std::lower_bound(first, ScalePresets.end(), Scale) - first;
        if (finer == 0) return Scale;
        return ScalePresets[static_cast<size_t>(std::max<std::ptrdiff_t>(finer - Steps, 0))];
    }
    if (Steps < 0) {
        const std::ptrdiff_t coarser = std::upper_bound(first, ScalePresets.end(), Scale) - first;
        if (coarser == count) return Scale;
        return ScalePresets[static_cast<size_t>(
            std::min<std::ptrdiff_t>(coarser - Steps - 1, count - 1))];
    }
    return Scale;
}

} // namespace

void TEditForm::SelectAll() {
    Image1MouseDown(Qt::LeftButton, {}, 0, 0);
}

void TEditForm::ZoomBy(int Steps, Extended Time, int32_t ViewX) {
    const Extended scale = PresetFrom(SecPerPixel, Steps);
    if (Steps == 0 || scale == SecPerPixel) return;
    SetScale(scale);
    ScrollBar1->setValue(ScrollPosition(TimeToPixel(Time, SecPerPixel) - ViewX));
    UpdateCommandState(); // the frame's scale box shows the new scale
}

namespace {
// The cursor's view x, or the middle of the view when the cursor is out of sight.
int32_t CursorViewX(Extended Cursor, Extended Scale, int32_t Scroll, int32_t Width) {
    const int64_t x = TimeToPixel(Cursor, Scale) - Scroll;
    return x >= 0 && x < Width ? static_cast<int32_t>(x) : Width / 2;
}
} // namespace

void TEditForm::TogglePeaks() {
    SetWholeColumnPeaks(!WholeColumnPeaks);
    UpdateCommandState();
    // Kept for new documents as the options dialog keeps it, the file's other values as
    // they are.
    DocumentSettings kept = SettingsForNewDocument();
    kept.WholeColumnPeaks = WholeColumnPeaks;
    WriteSettingsFile(kept);
}

void TEditForm::ZoomIn() {
    const Extended cursor = Position.Get();
    ZoomBy(1, cursor, CursorViewX(cursor, SecPerPixel, ScrollBar1->value(), Image4->width()));
}

void TEditForm::ZoomOut() {
    const Extended cursor = Position.Get();
    ZoomBy(-1, cursor, CursorViewX(cursor, SecPerPixel, ScrollBar1->value(), Image4->width()));
}

void TEditForm::ZoomFit() {
    AutoScale();
    UpdateCommandState();
}

void TEditForm::ZoomToSelection() {
    const Extended start = std::min(SelStart, SelEnd);
    const Extended length = std::max(SelStart, SelEnd) - start;
    if (SelectionMode == SelNone || !(length > 0) || Image4->width() <= 0) return;
    SetScale(length / Image4->width());
    ScrollBar1->setValue(ScrollPosition(TimeToPixel(start, SecPerPixel)));
    UpdateCommandState();
}

void TEditForm::ViewWheel(Qt::KeyboardModifiers Modifiers, QPoint AngleDelta, QPoint PixelDelta,
                          int32_t X) {
    if (Modifiers.testFlag(Qt::ControlModifier)) {
        WheelZoomAngle += AngleDelta.y() != 0 ? AngleDelta.y() : AngleDelta.x();
        const int steps = WheelZoomAngle / WheelNotch;
        WheelZoomAngle -= steps * WheelNotch;
        if (steps != 0)
            ZoomBy(steps, PixelToTime(int64_t{X} + ScrollBar1->value(), SecPerPixel), X);
        return;
    }
    const bool tracks = Modifiers.testFlag(Qt::ShiftModifier);
    QScrollBar* bar = tracks ? ScrollBar2 : ScrollBar1;
    // Either axis: a horizontal wheel, or one the system turned for Shift.
    const auto along = [](QPoint Delta) { return Delta.y() != 0 ? Delta.y() : Delta.x(); };
    int64_t pixels = 0;
    if (!PixelDelta.isNull()) {
        pixels = along(PixelDelta);
    } else {
        // A step of the wheel moves a lane, or a tenth of the view.
        const int32_t step =
            tracks ? Tracks[0]->LaneHeight : std::max(Image4->width() / 10, bar->singleStep());
        pixels = int64_t{along(AngleDelta)} * step / WheelNotch;
    }
    // The wheel turned away from the user shows what lies before.
    bar->setValue(ScrollPosition(int64_t{bar->value()} - pixels));
    UpdateStatusBar();
}

bool TEditForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Wheel && (Watched == Image3 || Watched == Image4)) {
        const auto& wheel = *static_cast<QWheelEvent*>(Event);
        RunShowingErrors([&] {
            ViewWheel(wheel.modifiers(), wheel.angleDelta(), wheel.pixelDelta(),
                      static_cast<int32_t>(wheel.position().x()));
        });
        Event->accept();
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

bool TEditForm::Paused() const {
    return LowLVPCM1 && LowLVPCM1->lhWaveOut() != 0 && !Timer1->isActive();
}
