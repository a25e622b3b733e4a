#pragma once
// Times and durations are seconds in the 80-bit extended format, as every formula
// on them was worked out in that precision.
#include <cstdint>
#include <limits>

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "long double must be the 80-bit extended format (64-bit mantissa)");

// Truncation toward zero of values beyond 2^62, NaN and infinities: saturating, NaN gives 0.
inline int64_t TruncWide(Extended x) {
    if (!(x == x)) return 0;
    if (x >= 9223372036854775807.0L) return std::numeric_limits<int64_t>::max();
    if (x <= -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

// Truncation toward zero into 64 bits. Values outside the range saturate and NaN gives 0,
// so that no input (a damaged record, a huge time) is undefined behaviour.
//
// A plain conversion switches the x87 rounding mode twice, which stalls the FPU in the
// sample loops. Instead the magnitude is rounded in the current mode, which lands within one
// of it, stepped back when it went past, and given its sign again; no branch depends on the
// sample, so random sound does not defeat the branch predictor.
inline int64_t Trunc(Extended x) {
    constexpr Extended safe = 4611686018427387904.0L; // 2^62: no overflow when rounding
    const Extended a = __builtin_fabsl(x);
    if (!(a < safe)) [[unlikely]]
        return TruncWide(x);
    int64_t r = __builtin_llrintl(a);
    r -= static_cast<int64_t>(static_cast<Extended>(r) > a);
    const int64_t sign = -static_cast<int64_t>(x < 0);
    return (r ^ sign) - sign;
}
