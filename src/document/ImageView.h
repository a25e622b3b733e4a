#pragma once
// An image of the document window: a picture kept off-screen between repaints, which the
// view draws into and the widget only copies to the screen, with the selection shape
// inverted over it.
#include <QImage>
#include <QRect>
#include <QWidget>

class TImageView final : public QWidget {
public:
    explicit TImageView(QWidget* Parent = nullptr);

    // The picture at the widget's size, made (in the face colour) when missing or of another
    // size.
    QImage& Canvas();
    // Forgets the picture; the next drawing starts from a fresh one.
    void ReleasePicture() { Pixels = QImage(); }
    const QImage& Picture() const { return Pixels; }
    // Where the selection shape lies over this image, in its own coordinates; empty for none.
    void SetInverted(const QRect& Area);
    QRect Inverted() const { return InvertedArea; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage Pixels;
    QRect InvertedArea;
};

// Moves every pixel of Image by (Dx, Dy); pixels moved out are lost, the uncovered ones keep
// what they had.
void ShiftPixels(QImage& Image, int Dx, int Dy);
