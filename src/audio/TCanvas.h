#pragma once
#include "audio/Grov.h"
#include <cstdint>
#include <limits>
#include <span>
#include <utility>

// Colours as 0xRRGGBB; the system colours carry a flag in the top byte and are resolved by
// the canvas implementation from the desktop's palette.
enum TColor : uint32_t {
    clBlack = 0x000000,
    clWhite = 0xFFFFFF,
    clYellow = 0xFFFF00,
    clAqua = 0x00FFFF,
    clRed = 0xFF0000,
    clBtnFace = 0x80000001,
    clBtnShadow = 0x80000002,
};

enum class TPenMode { Copy, Xor };

// The drawing surface that clip and lane drawing paint on. Kept free of any toolkit so that
// the drawing logic stays testable; the GUI provides an implementation over an image.
class TCanvas {
public:
    virtual ~TCanvas() = default;
    virtual void SetBrushColor(TColor Color) = 0;
    virtual void SetPenColor(TColor Color) = 0;
    virtual void SetPenMode(TPenMode Mode) = 0;
    // Fills Left..Right-1, Top..Bottom-1 with the brush.
    virtual void FillRect(const TRect& R) = 0;
    virtual void MoveTo(int32_t X, int32_t Y) = 0;
    // Draws with the pen from the current point to (X, Y), the end point not drawn.
    virtual void LineTo(int32_t X, int32_t Y) = 0;
    // Fills the polygon with the brush and outlines it with the pen.
    virtual void Polygon(std::span<const TPoint> Points) = 0;
    // The columns First to Last - 1 that show what is drawn: columns outside them need not
    // be worked out. All of them unless the canvas says otherwise.
    virtual std::pair<int32_t, int32_t> ShownColumns() const {
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    }
};
