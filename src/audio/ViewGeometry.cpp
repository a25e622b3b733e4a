#include "audio/ViewGeometry.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

Extended RulerTick(Extended SecPerPixel) {
    const Extended span = SecPerPixel * 50;
    if (!(span > 0) || !std::isfinite(span)) return span;
    // One significant digit, halves rounded away from zero (2.5 gives 3).
    int exponent = static_cast<int>(std::floor(std::log10(span)));
    Extended digit = std::floor(span / std::pow(10.0L, exponent) + 0.5L);
    if (digit >= 10) {
        digit = 1;
        ++exponent;
    }
    // Then 4 decimals: below 0.00005 s per 50 pixels nothing would be left, and the ticks
    // come every 50 pixels instead.
    if (exponent < -4) return exponent == -5 && digit >= 5 ? 0.0001L : span;
    char text[40];
    std::snprintf(text, sizeof text, "%de%d", static_cast<int>(digit), exponent);
    return std::strtold(text, nullptr);
}
