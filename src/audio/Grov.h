#pragma once
#include "audio/Extended.h"
#include "audio/UWavFmt.h"
#include <cstdint>
#include <string>

// The grid every stored or compared time lies on: multiples of 1/11025 s.
constexpr Extended GridRate = 11025.0L;
// The highest rate of a source or a document. A source's length is whole grid steps, rounded
// down: at 1,000,000,000 Hz a step is 90,703 frames, and a file of 50,000 would open empty. Up
// to this bound a step holds at most 363 frames; a project and a journal keep no higher rate.
constexpr uint32_t MaxSampleRate = 4000000;

// Where seconds meet frames, everywhere: the frame a time falls on at Rate is the nearest one
// (t x Rate + 0.5, truncated). A time of whole frames, f / Rate, gives f back; a time on the
// grid is never halfway between two frames, since 11025 is odd, so no tie is ever broken.
int64_t FrameAt(Extended t, uint32_t Rate);
// The frames of the span [Start, Start + Len) at Rate, counted where both ends fall, so that
// spans laid end to end take every frame once, whatever their lengths in seconds.
int64_t SpanFrames(Extended Start, Extended Len, uint32_t Rate);

// Rounds a time to whole frames of Fmt (FrameAt) and returns their bytes.
uint32_t SecToByte(const TWavFmt& Fmt, Extended s);
// Seconds of the whole frames in b bytes; 0 for a format without frames (block align 0).
Extended ByteToSec(uint32_t b, const TWavFmt& Fmt);
// Puts a time on the grid: the grid point at or below it, unless it is within 0.00001 of a
// step below the next one.
Extended QuantizeSec(Extended s);
// Cuts the field before the first comma off Text into Token, trimmed of characters <= 32.
// Without a comma Token becomes empty and Text stays.
void CutToken(std::string& Text, std::string& Token);

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};
struct TPoint {
    int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

TRect ClampRect(TRect R, const TRect& Bounds);
