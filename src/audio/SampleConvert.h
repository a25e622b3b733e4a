#pragma once
// The one set of rules by which samples change width, encoding and channel count, wherever
// they do: reading a source into a document's format, and handing a mix to a device that
// takes another format.
#include "audio/UWavFmt.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

// How the samples of a format are stored.
enum class TSampleKind : uint8_t { None, U8, S16, S24, S32, F32, F64 };

// None for widths and encodings that nothing converts (12 bits, 16-bit float, ...).
TSampleKind SampleKindOf(const TWavFmt& Fmt);
// One or two channels of a kind that conversions write (every kind but 64-bit float).
bool IsConvertibleTarget(const TWavFmt& Fmt);

// The format a document takes from a source of format Source: the same, except that 32-bit
// integer and 64-bit float samples become 32-bit float.
TWavFmt DocumentFormatOf(const TWavFmt& Source);

namespace SampleRules {

constexpr unsigned BytesOf(TSampleKind K) {
    switch (K) {
    case TSampleKind::U8:
        return 1;
    case TSampleKind::S16:
        return 2;
    case TSampleKind::S24:
        return 3;
    case TSampleKind::S32:
    case TSampleKind::F32:
        return 4;
    case TSampleKind::F64:
        return 8;
    default:
        return 0;
    }
}
constexpr bool IsFloatKind(TSampleKind K) {
    return K == TSampleKind::F32 || K == TSampleKind::F64;
}
constexpr unsigned BitsOf(TSampleKind K) {
    return 8 * BytesOf(K);
}

// Infinities are float samples beyond full scale, like 1.5: a float document keeps them (the
// output clips them), an integer one takes full scale of their sign. Where two would give NaN
// (the mean or the sum of +inf and -inf, a gain of 0 times an infinity) the sample is 0, so a
// float mix never holds NaN.
inline float NoNaN(float x) {
    return x == x ? x : 0.0f;
}

// A sample as stored: integers signed around silence (8-bit ones have 128 taken off), floats
// as floats, a 64-bit float read as 32-bit float (beyond its range, an infinity). NaN reads
// as 0.
template <TSampleKind K> struct Codec;
template <> struct Codec<TSampleKind::U8> {
    static int32_t Get(const uint8_t* p) { return int32_t{p[0]} - 128; }
    static void Put(uint8_t* p, int64_t v) { p[0] = static_cast<uint8_t>(v + 128); }
};
template <> struct Codec<TSampleKind::S16> {
    static int32_t Get(const uint8_t* p) { return static_cast<int16_t>(GetLE16(p)); }
    static void Put(uint8_t* p, int64_t v) { PutLE16(p, static_cast<uint16_t>(v)); }
};
template <> struct Codec<TSampleKind::S24> {
    static int32_t Get(const uint8_t* p) {
        // The top byte carries the sign: shifted into place as unsigned, read back signed.
        const uint32_t u = (uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 24);
        return static_cast<int32_t>(u) >> 8; // arithmetic: exact, the low byte is zero
    }
    static void Put(uint8_t* p, int64_t v) {
        const auto u = static_cast<uint32_t>(v);
        p[0] = static_cast<uint8_t>(u);
        p[1] = static_cast<uint8_t>(u >> 8);
        p[2] = static_cast<uint8_t>(u >> 16);
    }
};
template <> struct Codec<TSampleKind::S32> {
    static int32_t Get(const uint8_t* p) { return static_cast<int32_t>(GetLE32(p)); }
    static void Put(uint8_t* p, int64_t v) { PutLE32(p, static_cast<uint32_t>(v)); }
};
template <> struct Codec<TSampleKind::F32> {
    static float Get(const uint8_t* p) {
        float f;
        std::memcpy(&f, p, 4); // the file's little-endian bytes: x86-64 is little-endian
        return NoNaN(f);
    }
    static void Put(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
};
template <> struct Codec<TSampleKind::F64> {
    static float Get(const uint8_t* p) {
        double d;
        std::memcpy(&d, p, 8);
        return NoNaN(static_cast<float>(d));
    }
};

// Integer width changes: widening shifts left; narrowing divides, truncating toward zero,
// as 16 to 8 bits always has.
// T is 32 bits wide wherever the values fit: the sums of two 32-bit samples take 64.
template <unsigned From, unsigned To, class T> constexpr T Rescale(T v) {
    if constexpr (To >= From)
        return v * (T{1} << (To - From));
    else
        return v / (T{1} << (From - To));
}

// Integer to float: v / 2^(Bits-1), in one rounding.
template <unsigned Bits> inline float IntToFloat(int64_t v) {
    return static_cast<float>(static_cast<double>(v) *
                              (1.0 / static_cast<double>(int64_t{1} << (Bits - 1))));
}

// Float to integer: x * 2^(Bits-1), rounded to nearest with ties away from zero, clipped to
// the integer range.
template <unsigned Bits> inline int64_t FloatToInt(double x) {
    constexpr double scale = static_cast<double>(int64_t{1} << (Bits - 1));
    constexpr double top = scale - 1;
    const double y = x * scale;
    if (!(y == y)) return 0; // the mean of two infinities of opposite sign
    if (y >= top) return static_cast<int64_t>(top);
    if (y <= -scale) return -static_cast<int64_t>(scale);
    // y carries at most 24 significant bits of a float, so adding the half is exact.
    return static_cast<int64_t>(std::trunc(y + std::copysign(0.5, y)));
}

// One sample of kind S as a sample of kind D.
template <TSampleKind S, TSampleKind D> inline auto One(decltype(Codec<S>::Get(nullptr)) v) {
    if constexpr (!IsFloatKind(S) && !IsFloatKind(D))
        return Rescale<BitsOf(S), BitsOf(D)>(v);
    else if constexpr (!IsFloatKind(S))
        return IntToFloat<BitsOf(S)>(v);
    else if constexpr (!IsFloatKind(D))
        return FloatToInt<BitsOf(D)>(v);
    else
        return v;
}

// The mono sample of a stereo pair: integers summed one bit wider, then brought to the
// target's width by the rules above (so the mean at the same width); floats averaged. At
// 8 bits to 8 bits the mean is of the stored bytes, which rounds down where the rule above
// would round toward silence.
template <TSampleKind S, TSampleKind D> inline auto Mixed(const uint8_t* p) {
    constexpr unsigned w = BytesOf(S);
    if constexpr (S == TSampleKind::U8 && D == TSampleKind::U8)
        return int64_t{(p[0] + p[1]) / 2} - 128;
    else if constexpr (!IsFloatKind(S)) {
        using Sum = std::conditional_t<(BitsOf(S) >= 32), int64_t, int32_t>;
        const Sum sum = Sum{Codec<S>::Get(p)} + Codec<S>::Get(p + w);
        if constexpr (!IsFloatKind(D))
            return Rescale<BitsOf(S) + 1, BitsOf(D)>(sum);
        else
            return IntToFloat<BitsOf(S) + 1>(sum);
    } else {
        const double mean = (double{Codec<S>::Get(p)} + double{Codec<S>::Get(p + w)}) * 0.5;
        if constexpr (!IsFloatKind(D))
            return FloatToInt<BitsOf(D)>(mean);
        else
            return NoNaN(static_cast<float>(mean));
    }
}

// The widest vectors, in bits (512, 256 or 128), that the conversions' vector code uses: the
// widest this processor has, unless limited (tests run each version so).
// Thread: any.
unsigned VectorWidth();
void LimitVectorWidth(unsigned Bits);

// One frame of SC channels of kind S as a frame of DC channels of kind D.
template <TSampleKind S, unsigned SC, TSampleKind D, unsigned DC>
inline void Frame(const uint8_t* s, uint8_t* d) {
    constexpr unsigned sw = BytesOf(S), dw = BytesOf(D);
    if constexpr (S == D && SC == DC && !IsFloatKind(S)) {
        std::memcpy(d, s, sw * SC); // integers into themselves: the bytes as they are
    } else if constexpr (SC == 2 && DC == 1) {
        Codec<D>::Put(d, Mixed<S, D>(s));
    } else if constexpr (SC == 2) {
        Codec<D>::Put(d, One<S, D>(Codec<S>::Get(s)));
        Codec<D>::Put(d + dw, One<S, D>(Codec<S>::Get(s + sw)));
    } else {
        const auto v = One<S, D>(Codec<S>::Get(s));
        Codec<D>::Put(d, v);
        if constexpr (DC == 2) Codec<D>::Put(d + dw, v);
    }
}

} // namespace SampleRules

// Converts Frames target frames from From into To. Target frame i comes from source frame
// ((Skip + i) x From's rate) div To's rate, counted from Src; Phase is the remainder of
// Skip x From's rate by To's rate. The pair of formats is decided once: each pair runs its own
// loop. Nothing is written for a pair that either side cannot take.
void ConvertSamples(const TWavFmt& From, const TWavFmt& To, const uint8_t* Src, uint8_t* Dst,
                    uint64_t Frames, uint32_t Phase = 0);
