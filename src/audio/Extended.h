#pragma once
// Times and durations are seconds in the 80-bit extended format, as every formula
// on them was worked out in that precision.
#include <cstdint>
#include <limits>

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "long double must be the 80-bit extended format (64-bit mantissa)");

// Truncation toward zero into 64 bits. Values outside the range saturate and NaN gives 0,
// so that no input (a damaged record, a huge time) is undefined behaviour.
inline int64_t Trunc(Extended x) {
    if (!(x == x)) return 0;
    if (x >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}
