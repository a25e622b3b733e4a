/*
 * Converts between seconds, frames and bytes, and holds helpers for comma-separated text and
 * rectangles. Span lengths and byte counts both round through FrameAt, so they agree on where a
 * time falls. No state is kept between calls.
 */
#include "audio/Grov.h"
#include <algorithm>

int64_t FrameAt(Extended t, uint32_t Rate) {
    return Trunc(t * Rate + 0.5L);
}

int64_t SpanFrames(Extended Start, Extended Len, uint32_t Rate) {
    // Two half-frame spans from 0 give 1 and 0 frames; rounding each length would give 2.
    return std::max<int64_t>(FrameAt(Start + Len, Rate) - FrameAt(Start, Rate), 0);
}

uint32_t SecToByte(const TWavFmt& Fmt, Extended s) {
    const int64_t frames = FrameAt(s, Fmt.nSamplesPerSec());
    // The count is kept as its low 32 bits, as an unsigned byte count.
    return static_cast<uint32_t>(static_cast<uint64_t>(frames) * Fmt.nBlockAlign());
}

Extended ByteToSec(uint32_t b, const TWavFmt& Fmt) {
    if (Fmt.nBlockAlign() == 0 || Fmt.nSamplesPerSec() == 0) return 0;
    // Integer division drops a partial frame: 10 bytes at block align 4 count as 2.
    const uint32_t frames = b / Fmt.nBlockAlign();
    return static_cast<Extended>(frames) / Fmt.nSamplesPerSec();
}

Extended QuantizeSec(Extended s) {
    // The nudge keeps a grid time whose product lands just under a whole number from losing a
    // step.
    const int64_t n = Trunc(s * GridRate + 0.00001L);
    return static_cast<Extended>(n) / GridRate;
}

void CutToken(std::string& Text, std::string& Token) {
    const size_t comma = Text.find(',');
    if (comma == std::string::npos) {
        Token.clear();
        return;
    }
    // Unsigned, or bytes above 127 would count as blank where char is signed.
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    size_t first = 0, last = comma;
    while (first < last && blank(Text[first]))
        ++first;
    while (last > first && blank(Text[last - 1]))
        --last;
    Token.assign(Text, first, last - first);
    Text.erase(0, comma + 1);
}

TRect ClampRect(TRect R, const TRect& Bounds) {
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) {
        if (v < lo) v = lo;
        if (v > hi) v = hi; // an inverted bound: the upper one wins
        return v;
    };
    // A rectangle wholly outside collapses onto the nearest edge: 5..8 within 10..20 becomes
    // 10..10.
    R.Left = clamp(R.Left, Bounds.Left, Bounds.Right);
    R.Right = clamp(R.Right, Bounds.Left, Bounds.Right);
    R.Top = clamp(R.Top, Bounds.Top, Bounds.Bottom);
    R.Bottom = clamp(R.Bottom, Bounds.Top, Bounds.Bottom);
    return R;
}
