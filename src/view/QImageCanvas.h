#pragma once
#include "audio/TCanvas.h"
#include <QImage>
#include <QPalette>
#include <QRgb>

// The drawing surface of clip and lane drawing over a QImage of Format_RGB32. Pixels are
// written directly so that lines follow one exact rule (a Bresenham line without its end
// point) and an XOR line drawn twice leaves the image exactly as it was.
class TQImageCanvas final : public TCanvas {
public:
    // System colours come from the application's palette. The image must outlive the
    // canvas; an image of another format is converted to Format_RGB32 first.
    explicit TQImageCanvas(QImage& Target);
    TQImageCanvas(QImage& Target, const QPalette& Palette);

    void SetBrushColor(TColor Color) override { Brush = Resolve(Color); }
    void SetPenColor(TColor Color) override { Pen = Resolve(Color); }
    void SetPenMode(TPenMode Mode) override { PenMode = Mode; }
    void FillRect(const TRect& R) override;
    void MoveTo(int32_t X, int32_t Y) override { PenPos = {X, Y}; }
    void LineTo(int32_t X, int32_t Y) override;
    void Polygon(std::span<const TPoint> Points) override;
    std::pair<int32_t, int32_t> ShownColumns() const override { return {0, Image.width()}; }

    // The colour a TColor paints with on this canvas (system colours from the palette).
    QRgb Resolve(TColor Color) const;
    TPoint GetPenPos() const { return PenPos; }

private:
    void Line(TPoint From, TPoint To);
    void Plot(int32_t X, int32_t Y);
    // A pixel after the pen has passed over it: the pen's colour, or XOR with it.
    QRgb Painted(QRgb Pixel) const;
    void StraightLine(TPoint From, bool Horizontal, int64_t Length);
    void FillSpan(int32_t Y, int32_t X0, int32_t X1, QRgb Color);

    QImage& Image;
    QRgb BtnFace;
    QRgb BtnShadow;
    QRgb Brush;
    QRgb Pen;
    TPenMode PenMode = TPenMode::Copy;
    TPoint PenPos;
};
