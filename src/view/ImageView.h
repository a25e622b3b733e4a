#pragma once
// An image of the document window: a picture kept off-screen between repaints, which the
// view draws into and the widget only copies to the screen, with the selection shape
// inverted over it.
#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>

class TImageView final : public QWidget {
public:
    explicit TImageView(QWidget* Parent = nullptr);

    // The picture at the widget's size, made (in the face colour) when missing or of another
    // size.
    QImage& Canvas();
    // Forgets the picture; the next drawing starts from a fresh one.
    void ReleasePicture() { Pixels = QImage(); }
    const QImage& Picture() const { return Pixels; }
    // A layer shown XORed over the picture, black where it changes nothing: a line drawn on
    // it in XOR white shows inverted and goes when drawn again, whatever the picture went
    // through meanwhile (a full redraw would otherwise wipe it, and the next XOR bring it back).
    QImage& Overlay();
    // Where the selection shape lies over this image, in its own coordinates; empty for none.
    void SetInverted(const QRect& Area);
    QRect Inverted() const { return InvertedArea; }

    // The mouse over the image, in its own pixels; a press with no hook is left to the parent.
    // Moves arrive without a button too once mouse tracking is on.
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseDown;
    std::function<void(Qt::MouseButtons, Qt::KeyboardModifiers, int, int)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int, int)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    QImage Pixels;
    QImage OverlayPixels;
    QRect InvertedArea;
};
