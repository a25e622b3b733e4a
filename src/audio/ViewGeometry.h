#pragma once
// Conversions between times and pixels, one function per rule, so that clips and lanes, the
// view, the play line, the mouse and the status bar all map alike.
#include "audio/Extended.h"
#include <algorithm>
#include <cstdint>

// A pixel position as drawing takes it: positions far outside any image stay far outside it,
// and a few of them added together still do not overflow.
inline int32_t ClampPixel(int64_t X) {
    constexpr int64_t Far = int64_t{1} << 29;
    return static_cast<int32_t>(std::clamp<int64_t>(X, -Far, Far));
}

// Content x of a time, rounded to the nearest pixel.
inline int64_t TimeToPixel(Extended Time, Extended SecPerPixel) {
    return Trunc(Time / SecPerPixel + 0.5L);
}

// Time at the left edge of content column X.
inline Extended PixelToTime(int64_t X, Extended SecPerPixel) {
    return static_cast<Extended>(X) * SecPerPixel;
}

// Whole pixels the document spans; the horizontal scroll extent.
inline int64_t ContentWidth(Extended Length, Extended SecPerPixel) {
    return Trunc(Length / SecPerPixel);
}

// A scroll position as a scroll bar takes it, which then keeps it within its own range.
inline int32_t ScrollPosition(int64_t X) {
    return static_cast<int32_t>(std::clamp<int64_t>(X, 0, INT32_MAX));
}

// The largest scroll position that still fills a view of ViewSize pixels.
inline int32_t ScrollMaximum(int64_t Extent, int32_t ViewSize) {
    return ScrollPosition(Extent - ViewSize);
}

// Lane under content row Y, capped at the last lane.
inline int32_t LaneAt(int32_t Y, int32_t LaneHeight, int32_t LaneCount) {
    return std::min(Y / LaneHeight, LaneCount - 1);
}

// Seconds of sound one overview column looks at.
inline Extended OverviewSpan(Extended SecPerPixel) {
    return std::min(0.01L, SecPerPixel);
}

// Row of an 8-bit sample value in the overview band (rows 0 to 85).
inline int32_t OverviewRow(uint8_t Value) {
    return Value / 3;
}

// Time between ruler ticks: 50 pixels' worth rounded to one significant digit and 4 decimals.
Extended RulerTick(Extended SecPerPixel);

// Ruler ticks around content columns Left to Right, 20 pixels wider on each side so that
// labels straddling the edges are repainted.
inline int64_t RulerFirstTick(int64_t Left, Extended SecPerPixel, Extended Tick) {
    return Trunc(static_cast<Extended>(Left - 20) * SecPerPixel / Tick);
}
inline int64_t RulerLastTick(int64_t Right, Extended SecPerPixel, Extended Tick) {
    return Trunc(static_cast<Extended>(Right + 20) * SecPerPixel / Tick);
}

// Content x of a ruler tick: truncated, not rounded.
inline int64_t RulerTickPixel(Extended Time, Extended SecPerPixel) {
    return Trunc(Time / SecPerPixel);
}

// Grid lines closer than 5 pixels are not drawn.
inline bool GridLinesVisible(Extended Interval, Extended SecPerPixel) {
    return !(Interval / SecPerPixel < 5);
}

// Grid line indexes k (at k × Interval + Offset) around content columns Left to Right, one
// line more on each side; the last one is excluded.
inline int64_t GridFirstIndex(int64_t Left, Extended SecPerPixel, Extended Interval,
                              Extended Offset) {
    return Trunc((PixelToTime(Left, SecPerPixel) - Offset) / Interval - 1);
}
inline int64_t GridEndIndex(int64_t Right, Extended SecPerPixel, Extended Interval,
                            Extended Offset) {
    return Trunc((PixelToTime(Right, SecPerPixel) - Offset) / Interval + 1);
}

// The scale at which a document of Length seconds just fits Width pixels.
inline Extended FitScale(Extended Length, int32_t Width) {
    return Length / static_cast<Extended>(Width);
}
