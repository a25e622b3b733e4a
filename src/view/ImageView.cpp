#include "view/ImageView.h"
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// The pixel under the pointer: positions may fall between pixels on scaled screens.
int PixelX(const QMouseEvent& Event) {
    return static_cast<int>(std::floor(Event.position().x()));
}
int PixelY(const QMouseEvent& Event) {
    return static_cast<int>(std::floor(Event.position().y()));
}

// Hands the event to Hook in the image's pixels; false when there is no hook.
template <typename THook, typename TButtons>
bool Forward(const THook& Hook, QMouseEvent& Event, TButtons Buttons) {
    if (!Hook) return false;
    Event.accept();
    Hook(Buttons, Event.modifiers(), PixelX(Event), PixelY(Event));
    return true;
}

} // namespace

TImageView::TImageView(QWidget* Parent) : QWidget(Parent) {
    // The picture covers the widget: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& TImageView::Canvas() {
    if (Pixels.isNull() || Pixels.size() != size()) {
        Pixels = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        Pixels.fill(palette().color(QPalette::Active, QPalette::Button));
    }
    return Pixels;
}

QImage& TImageView::Overlay() {
    if (OverlayPixels.isNull() || OverlayPixels.size() != size()) {
        OverlayPixels = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
        OverlayPixels.fill(Qt::black);
    }
    return OverlayPixels;
}

void TImageView::SetInverted(const QRect& Area) {
    const QRect normal = Area.width() > 0 && Area.height() > 0 ? Area : QRect();
    if (normal == InvertedArea) return;
    update(InvertedArea);
    InvertedArea = normal;
    update(InvertedArea);
}

void TImageView::paintEvent(QPaintEvent* Event) {
    QPainter painter(this);
    // The pictures are in logical pixels; on a screen of twice the density each pixel becomes a
    // block of exactly its colour, so edges stay sharp and the XOR below stays exact.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect area = Event->rect();
    if (Pixels.isNull())
        painter.fillRect(area, palette().color(QPalette::Active, QPalette::Button));
    else
        painter.drawImage(area.topLeft(), Pixels, area);
    // White in difference mode turns every pixel into its XOR with white.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    if (!OverlayPixels.isNull()) painter.drawImage(area.topLeft(), OverlayPixels, area);
    if (!InvertedArea.isEmpty()) painter.fillRect(InvertedArea & area, Qt::white);
}

void TImageView::mousePressEvent(QMouseEvent* Event) {
    if (!Forward(OnMouseDown, *Event, Event->button())) QWidget::mousePressEvent(Event);
}

void TImageView::mouseMoveEvent(QMouseEvent* Event) {
    if (!Forward(OnMouseMove, *Event, Event->buttons())) QWidget::mouseMoveEvent(Event);
}

void TImageView::mouseReleaseEvent(QMouseEvent* Event) {
    if (!Forward(OnMouseUp, *Event, Event->button())) QWidget::mouseReleaseEvent(Event);
}
