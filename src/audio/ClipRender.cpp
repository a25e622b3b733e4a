// Rendering a clip: the samples of its span, then its volume and balance ramps in place.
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
        Sample::Put(Buf, k, Trunc(r.Gain(k) * Sample::Get(Buf, k)));
}

template <class Sample> void ApplyStereo(uint8_t* Buf, int64_t S, const Ramps& r, Sample) {
    for (int64_t k = 0; k < S; k += 2) {
        const Extended g = r.Gain(k);
        const Extended side = r.Side(k);
        const Extended L = r.LeftSide ? side : 1.0L;
        const Extended R = r.LeftSide ? 1.0L : side;
        Sample::Put(Buf, k, Trunc(g * Sample::Get(Buf, k) * L));
        Sample::Put(Buf, k + 1, Trunc(g * Sample::Get(Buf, k + 1) * R));
    }
}

// 8-bit samples are handled around their silence value 128.
struct U8 {
    static int32_t Get(const uint8_t* b, int64_t k) { return b[k] - 128; }
    static void Put(uint8_t* b, int64_t k, int64_t v) { b[k] = static_cast<uint8_t>(v + 128); }
};
struct S16 {
    static int32_t Get(const uint8_t* b, int64_t k) {
        return static_cast<int16_t>(GetLE16(b + 2 * k));
    }
    static void Put(uint8_t* b, int64_t k, int64_t v) {
        PutLE16(b + 2 * k, static_cast<uint16_t>(static_cast<int16_t>(v)));
    }
};
} // namespace

int64_t TOnsetu::RenderFrames(uint8_t* Buffer, const TWavFmt& Target, Extended Offset, int64_t Skip,
                              int64_t Count) const {
    if (Count <= 0) return 0;
    if (!Source) {
        FillSilence(Buffer, Target, Count);
        return Count;
    }
    // The clip's first source frame, where a read of its start lands.
    const int64_t first = FrameAt(QuantizeSec(Start), Source->Fmt.nSamplesPerSec());
    const int64_t got = Source->ReadFrames(Buffer, Target, first, Skip, Count);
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

void TOnsetu::ApplyRamps(uint8_t* Buffer, const TWavFmt& Target, Extended Offset,
                         int64_t Frames) const {
    if (Frames <= 0 || Length <= 0 || Target.nSamplesPerSec() == 0) return;
    const Extended secs = static_cast<Extended>(Frames) / Target.nSamplesPerSec();
    const int64_t S = Frames * Target.nChannels();
    const int dv = VolumeEnd - VolumeStart;
    const auto vA = static_cast<uint8_t>(VolumeStart + Trunc(dv / Length * Offset));
    const auto vB = static_cast<uint8_t>(VolumeStart + Trunc(dv / Length * (Offset + secs)));
    const int db = BalanceEnd - BalanceStart;
    const auto bA = static_cast<int8_t>(BalanceStart + Trunc(db / Length * Offset));
    const auto bB = static_cast<int8_t>(BalanceStart + Trunc(db / Length * (Offset + secs)));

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

    switch (Target.wBitsPerSample() * 10 + Target.nChannels()) {
    case 81:
        ApplyMono(Buffer, S, r, U8{});
        break;
    case 82:
        ApplyStereo(Buffer, S, r, U8{});
        break;
    case 161:
        ApplyMono(Buffer, S, r, S16{});
        break;
    case 162:
        ApplyStereo(Buffer, S, r, S16{});
        break;
    default:
        break; // other widths are left as read
    }
}
