#include "audio/SampleConvert.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>

namespace {

using SampleRules::BytesOf;
using Kind = TSampleKind;

template <class To, class From> To BitsAs(From v) {
    static_assert(sizeof(To) == sizeof(From));
    To t;
    std::memcpy(&t, &v, sizeof t);
    return t;
}

// Float samples into integers of D's width, each exactly as FloatToInt gives it, in integer
// operations on the bits that the compiler turns into vector code (it leaves comparisons of
// floats alone). The bits tell NaN and clip |x| at 1; |x| times 2^(Bits-1) is then exact in
// float and rounds half away from zero from its truncation and the exact remainder.
template <Kind D>
[[gnu::always_inline]] inline void FloatsToIntsBody(const uint8_t* Src, uint8_t* Dst,
                                                    uint64_t Samples) {
    constexpr unsigned bits = SampleRules::BitsOf(D);
    static_assert(bits <= 24, "every whole number up to 2^(Bits-1) must be a float");
    constexpr float scale = static_cast<float>(int32_t{1} << (bits - 1));
    constexpr int32_t top = (int32_t{1} << (bits - 1)) - 1;
    constexpr int32_t one = 0x3F800000, half = 0x3F000000, infinity = 0x7F800000;
    constexpr uint64_t Piece = 256;
    int32_t out[Piece];
    for (uint64_t at = 0; at < Samples; at += Piece) {
        const uint64_t n = std::min(Piece, Samples - at);
        const uint8_t* const from = Src + at * 4;
        for (uint64_t k = 0; k < n; ++k) {
            int32_t u;
            std::memcpy(&u, from + k * 4, 4);
            int32_t magnitude = u & 0x7FFFFFFF;
            magnitude &= -static_cast<int32_t>(magnitude <= infinity); // NaN reads as 0
            const float y = BitsAs<float>(std::min(magnitude, one)) * scale;
            const auto whole = static_cast<int32_t>(y);
            const int32_t rounded =
                whole + (BitsAs<int32_t>(y - static_cast<float>(whole)) >= half);
            const int32_t sign = u >> 31;
            // 2^(Bits-1) is full scale down, and one above the top.
            out[k] = std::min((rounded ^ sign) - sign, top);
        }
        uint8_t* const to = Dst + at * BytesOf(D);
        for (uint64_t k = 0; k < n; ++k)
            SampleRules::Codec<D>::Put(to + k * BytesOf(D), out[k]);
    }
}

// The same code compiled for the vector widths of today's processors, taken where the
// processor has them.
template <Kind D>
[[gnu::target("avx512f")]] void FloatsToInts512(const uint8_t* Src, uint8_t* Dst, uint64_t N) {
    FloatsToIntsBody<D>(Src, Dst, N);
}
template <Kind D>
[[gnu::target("avx2")]] void FloatsToInts256(const uint8_t* Src, uint8_t* Dst, uint64_t N) {
    FloatsToIntsBody<D>(Src, Dst, N);
}
template <Kind D> void FloatsToInts128(const uint8_t* Src, uint8_t* Dst, uint64_t N) {
    FloatsToIntsBody<D>(Src, Dst, N);
}

template <Kind D> void FloatsToInts(const uint8_t* Src, uint8_t* Dst, uint64_t Samples) {
    switch (SampleRules::VectorWidth()) {
    case 512:
        return FloatsToInts512<D>(Src, Dst, Samples);
    case 256:
        return FloatsToInts256<D>(Src, Dst, Samples);
    default:
        return FloatsToInts128<D>(Src, Dst, Samples);
    }
}

// Source frame j of target frame i is ((Skip + i) * SrcRate) div DstRate, counted from the
// source frame of target frame 0; Phase is the remainder of Skip * SrcRate. Stepping by the
// quotient and carrying the remainder gives the same j without a 64-bit division per frame.
template <Kind S, unsigned SC, Kind D, unsigned DC>
void ConvertLoop(const uint8_t* Src, uint8_t* Dst, uint64_t Frames, uint32_t SrcRate,
                 uint32_t DstRate, uint32_t Phase) {
    constexpr unsigned srcAlign = BytesOf(S) * SC, dstAlign = BytesOf(D) * DC;
    const uint64_t step = SrcRate / DstRate;
    const uint32_t carry = SrcRate % DstRate;
    if constexpr (S == D && SC == DC && !SampleRules::IsFloatKind(S)) {
        if (step == 1 && carry == 0) { // a span of integers into itself: one copy
            std::memcpy(Dst, Src, Frames * srcAlign);
            return;
        }
    } else if constexpr (S == Kind::F32 && SC == DC && SampleRules::BitsOf(D) <= 24) {
        if (step == 1 && carry == 0) { // floats into integers at their own rate
            FloatsToInts<D>(Src, Dst, Frames * SC);
            return;
        }
    }

    if (carry == 0) { // whole multiples (the view's 11,025 Hz of 44,100): no remainder to carry
        for (uint64_t i = 0; i < Frames; ++i)
            SampleRules::Frame<S, SC, D, DC>(Src + i * step * srcAlign, Dst + i * dstAlign);
        return;
    }
    uint64_t j = 0;
    uint32_t rem = Phase;
    for (uint64_t i = 0; i < Frames; ++i) {
        SampleRules::Frame<S, SC, D, DC>(Src + j * srcAlign, Dst + i * dstAlign);
        j += step;
        rem += carry;
        if (rem >= DstRate) {
            rem -= DstRate;
            ++j;
        }
    }
}

using Loop = void (*)(const uint8_t*, uint8_t*, uint64_t, uint32_t, uint32_t, uint32_t);

// Sources of every kind; targets of every kind but 64-bit float.
constexpr std::array<Kind, 6> SourceKinds{Kind::U8,  Kind::S16, Kind::S24,
                                          Kind::S32, Kind::F32, Kind::F64};
constexpr std::array<Kind, 5> TargetKinds{Kind::U8, Kind::S16, Kind::S24, Kind::S32, Kind::F32};
constexpr size_t Sides = SourceKinds.size() * 2;
constexpr size_t Targets = TargetKinds.size() * 2;

// Entry (source kind and channels) * Targets + (target kind and channels).
template <size_t... I>
constexpr std::array<Loop, sizeof...(I)> MakeLoops(std::index_sequence<I...>) {
    return {&ConvertLoop<SourceKinds[I / Targets / 2], I / Targets % 2 + 1,
                         TargetKinds[I % Targets / 2], I % 2 + 1>...};
}
constexpr auto Loops = MakeLoops(std::make_index_sequence<Sides * Targets>{});

template <size_t N> int IndexOf(const std::array<Kind, N>& Kinds, Kind K) {
    for (size_t i = 0; i < N; ++i)
        if (Kinds[i] == K) return static_cast<int>(i);
    return -1;
}

} // namespace

namespace {
std::atomic<unsigned> WidthLimit{512};
} // namespace

unsigned SampleRules::VectorWidth() {
    static const unsigned widest = __builtin_cpu_supports("avx512f") ? 512u
                                   : __builtin_cpu_supports("avx2")  ? 256u
                                                                     : 128u;
    return std::min(widest, WidthLimit.load(std::memory_order_relaxed));
}

void SampleRules::LimitVectorWidth(unsigned Bits) {
    WidthLimit.store(Bits, std::memory_order_relaxed);
}

TSampleKind SampleKindOf(const TWavFmt& Fmt) {
    if (Fmt.IsFloat()) {
        if (Fmt.wBitsPerSample() == 32) return Kind::F32;
        if (Fmt.wBitsPerSample() == 64) return Kind::F64;
        return Kind::None;
    }
    switch (Fmt.wBitsPerSample()) {
    case 8:
        return Kind::U8;
    case 16:
        return Kind::S16;
    case 24:
        return Kind::S24;
    case 32:
        return Kind::S32;
    default:
        return Kind::None;
    }
}

bool IsConvertibleTarget(const TWavFmt& Fmt) {
    return (Fmt.nChannels() == 1 || Fmt.nChannels() == 2) &&
           IndexOf(TargetKinds, SampleKindOf(Fmt)) >= 0;
}

TWavFmt DocumentFormatOf(const TWavFmt& Source) {
    TWavFmt f;
    f.Assign(Source);
    const TSampleKind k = SampleKindOf(Source);
    if (k == Kind::S32 || k == Kind::F64) {
        f.SetBitsPerSample(32);
        f.SetFloat(true);
    }
    return f;
}

void ConvertSamples(const TWavFmt& From, const TWavFmt& To, const uint8_t* Src, uint8_t* Dst,
                    uint64_t Frames, uint32_t Phase) {
    const uint32_t sr = From.nSamplesPerSec(), dr = To.nSamplesPerSec();
    const int s = IndexOf(SourceKinds, SampleKindOf(From));
    const int d = IndexOf(TargetKinds, SampleKindOf(To));
    const unsigned sc = From.nChannels(), dc = To.nChannels();
    if (dr == 0 || s < 0 || d < 0 || sc < 1 || sc > 2 || dc < 1 || dc > 2) return;
    const size_t entry =
        (static_cast<size_t>(s) * 2 + (sc - 1)) * Targets + static_cast<size_t>(d) * 2 + (dc - 1);
    Loops[entry](Src, Dst, Frames, sr, dr, Phase);
}
