// Rendering a clip: the samples of its span, then its volume and balance ramps in place.
#include "audio/SampleConvert.h"
#include "audio/UOnsetu.h"
#include <cstdlib>
#include <cstring>

namespace {
// Gains of sample value k: volume g(k) and the left and right balance factors, straight
// lines over the span, each formula kept in the order that fixes its rounding.
struct Ramps {
    Extended G0, GSlope;
    bool LeftSide;
    Extended B0, BSlope;

    Extended Gain(int64_t k) const { return G0 + GSlope * k; }
    Extended Side(int64_t k) const { return B0 - BSlope * k; }
};

template <class Sample> void ApplyMono(uint8_t* Buf, int64_t S, const Ramps& r, Sample) {
    for (int64_t k = 0; k < S; ++k)
        Sample::Put(Buf, k, r.Gain(k) * Sample::Get(Buf, k));
}

template <class Sample> void ApplyStereo(uint8_t* Buf, int64_t S, const Ramps& r, Sample) {
    for (int64_t k = 0; k < S; k += 2) {
        const Extended g = r.Gain(k);
        const Extended side = r.Side(k);
        const Extended L = r.LeftSide ? side : 1.0L;
        const Extended R = r.LeftSide ? 1.0L : side;
        Sample::Put(Buf, k, g * Sample::Get(Buf, k) * L);
        Sample::Put(Buf, k + 1, g * Sample::Get(Buf, k + 1) * R);
    }
}

// Sample k of a buffer of kind K, read and written through the conversions' codecs (8-bit
// samples around their silence value 128). Integers take the product truncated; floats the
// product itself, but an infinite sample at a gain of 0 is silence, not NaN.
template <TSampleKind K> struct Ramped {
    static constexpr unsigned Bytes = SampleRules::BytesOf(K);
    static auto Get(const uint8_t* b, int64_t k) {
        return SampleRules::Codec<K>::Get(b + Bytes * k);
    }
    static void Put(uint8_t* b, int64_t k, Extended v) {
        if constexpr (SampleRules::IsFloatKind(K))
            SampleRules::Codec<K>::Put(b + Bytes * k, SampleRules::NoNaN(static_cast<float>(v)));
        else
            SampleRules::Codec<K>::Put(b + Bytes * k, Trunc(v));
    }
};

template <TSampleKind K> void Apply(uint8_t* Buf, int64_t S, const Ramps& r, bool Stereo) {
    if (Stereo)
        ApplyStereo(Buf, S, r, Ramped<K>{});
    else
        ApplyMono(Buf, S, r, Ramped<K>{});
}
} // namespace

int64_t TOnsetu::RenderFrames(uint8_t* Buffer, const TWavFmt& Target, Extended Offset, int64_t Skip,
                              int64_t Count, int64_t* Missing) const {
    if (Count <= 0) return 0;
    if (!Source) {
        FillSilence(Buffer, Target, Count);
        return Count;
    }
    // The clip's first source frame, where a read of its start lands.
    const int64_t first = FrameAt(QuantizeSec(Start), Source->Fmt.nSamplesPerSec());
    const int64_t got = Source->ReadFrames(Buffer, Target, first, Skip, Count, Missing);
    // What the file no longer holds plays as silence, so the clips after it keep their place.
    FillSilence(Buffer + static_cast<size_t>(got) * Target.nBlockAlign(), Target, Count - got);
    ApplyRamps(Buffer, Target, Offset, Count);
    return got;
}

Extended TOnsetu::Render(uint8_t* Buffer, const TWavFmt& Target, Extended Offset,
                         Extended Len) const {
    int64_t frames = 0;
    return RenderCounted(Buffer, Target, Offset, Len, frames);
}

Extended TOnsetu::RenderCounted(uint8_t* Buffer, const TWavFmt& Target, Extended Offset,
                                Extended Len, int64_t& Frames) const {
    Frames = 0;
    if (Offset >= Length) return 0;
    const Extended n = (Offset + Len <= Length) ? Len : Length - Offset;
    const uint32_t rate = Target.nSamplesPerSec();
    if (!Source) {
        Frames = FrameAt(n, rate);
        FillSilence(Buffer, Target, Frames);
        return n;
    }
    // A read of the source starts and lasts on the grid.
    const Extended from = QuantizeSec(Offset);
    const Extended len = QuantizeSec(n);
    const int64_t count = SpanFrames(from, len, rate);
    Frames = RenderFrames(Buffer, Target, Offset, FrameAt(from, rate), count);
    if (Frames == count) return len;
    return rate == 0 ? 0 : static_cast<Extended>(Frames) / rate;
}

TOnsetu::TRampEnds TOnsetu::RampEndsOver(Extended Offset, int64_t Frames, uint32_t Rate) const {
    const Extended secs = static_cast<Extended>(Frames) / Rate;
    const int dv = VolumeEnd - VolumeStart;
    const int db = BalanceEnd - BalanceStart;
    return {static_cast<uint8_t>(VolumeStart + Trunc(dv / Length * Offset)),
            static_cast<uint8_t>(VolumeStart + Trunc(dv / Length * (Offset + secs))),
            static_cast<int8_t>(BalanceStart + Trunc(db / Length * Offset)),
            static_cast<int8_t>(BalanceStart + Trunc(db / Length * (Offset + secs)))};
}

void TOnsetu::ApplyRamps(uint8_t* Buffer, const TWavFmt& Target, Extended Offset,
                         int64_t Frames) const {
    if (Frames <= 0 || Length <= 0 || Target.nSamplesPerSec() == 0) return;
    ApplyRampEnds(Buffer, Target, RampEndsOver(Offset, Frames, Target.nSamplesPerSec()), Frames);
}

void TOnsetu::ApplyRampEnds(uint8_t* Buffer, const TWavFmt& Target, const TRampEnds& Ends,
                            int64_t Frames) {
    const int64_t S = Frames * Target.nChannels();
    const uint8_t vA = Ends.VolumeA, vB = Ends.VolumeB;
    const int8_t bA = Ends.BalanceA, bB = Ends.BalanceB;

    const bool stereo = Target.nChannels() == 2;
    // Full volume and a centred balance give gains of exactly 1: the samples stay as read.
    if (vA == 255 && vB == 255 && (!stereo || (bA == 0 && bB == 0))) return;

    Ramps r{};
    r.G0 = static_cast<Extended>(vA) / 255;
    r.GSlope = static_cast<Extended>(vB - vA) / (S + 1) / 255;
    r.LeftSide = bA + bB >= 0;
    if (r.LeftSide) {
        r.B0 = 1 - static_cast<Extended>(bA) / 127;
        r.BSlope = static_cast<Extended>(bB - bA) / (S + 1) / 127;
    } else {
        r.B0 = 1 - static_cast<Extended>(std::abs(bA)) / 128;
        r.BSlope = static_cast<Extended>(std::abs(bB) - std::abs(bA)) / (S + 1) / 128;
    }

    switch (SampleKindOf(Target)) {
    case TSampleKind::U8:
        return Apply<TSampleKind::U8>(Buffer, S, r, stereo);
    case TSampleKind::S16:
        return Apply<TSampleKind::S16>(Buffer, S, r, stereo);
    case TSampleKind::S24:
        return Apply<TSampleKind::S24>(Buffer, S, r, stereo);
    case TSampleKind::S32:
        return Apply<TSampleKind::S32>(Buffer, S, r, stereo);
    case TSampleKind::F32:
        return Apply<TSampleKind::F32>(Buffer, S, r, stereo);
    default:
        return; // other widths are left as read
    }
}
