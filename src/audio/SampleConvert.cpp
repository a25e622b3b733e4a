#include "audio/SampleConvert.h"
#include <array>
#include <cstring>
#include <utility>

namespace {

using SampleRules::BytesOf;
using Kind = TSampleKind;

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
