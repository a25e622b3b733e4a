// Reading a span of a source into another format: rate by picking the source frame at or
// before each target instant, channels and width by fixed integer formulas.
#include "audio/Grov.h"
#include "audio/WaveStreem.h"
#include <algorithm>

namespace {

// Frame counts times rates: beyond 64 bits for long spans at hostile rates.
__extension__ using Wide = unsigned __int128;

inline int32_t S16(const uint8_t* p) {
    return static_cast<int16_t>(GetLE16(p));
}
inline void PutS16(uint8_t* p, int32_t v) {
    PutLE16(p, static_cast<uint16_t>(v));
}

// Source frame j of target frame i is ((Skip + i) * SrcRate) div DstRate, counted from the
// source frame of target frame 0; Phase is the remainder of Skip * SrcRate. Stepping by the
// quotient and carrying the remainder gives the same j without a 64-bit division per frame.
template <unsigned SrcAlign, unsigned DstAlign, class Convert>
void ConvertFrames(const uint8_t* Src, uint8_t* Dst, uint64_t Frames, uint32_t SrcRate,
                   uint32_t DstRate, uint32_t Phase, Convert Conv) {
    const uint64_t step = SrcRate / DstRate;
    const uint32_t carry = SrcRate % DstRate;
    if (carry == 0) { // whole multiples (the view's 11,025 Hz of 44,100): no remainder to carry
        for (uint64_t i = 0; i < Frames; ++i)
            Conv(Src + i * step * SrcAlign, Dst + i * DstAlign);
        return;
    }
    uint64_t j = 0;
    uint32_t rem = Phase;
    for (uint64_t i = 0; i < Frames; ++i) {
        Conv(Src + j * SrcAlign, Dst + i * DstAlign);
        j += step;
        rem += carry;
        if (rem >= DstRate) {
            rem -= DstRate;
            ++j;
        }
    }
}

void Convert(const TWavFmt& From, const TWavFmt& To, const uint8_t* S, uint8_t* D, uint64_t Frames,
             uint32_t Phase) {
    const uint32_t sr = From.nSamplesPerSec(), dr = To.nSamplesPerSec();
    if (dr == 0) return;
    const auto key = [](const TWavFmt& f) { return f.nChannels() * 100 + f.wBitsPerSample(); };
    // Keys: 108 mono 8, 116 mono 16, 208 stereo 8, 216 stereo 16.
    switch (key(From) * 1000 + key(To)) {
    case 108108:
        return ConvertFrames<1, 1>(S, D, Frames, sr, dr, Phase,
                                   [](auto s, auto d) { d[0] = s[0]; });
    case 108116:
        return ConvertFrames<1, 2>(S, D, Frames, sr, dr, Phase,
                                   [](auto s, auto d) { PutS16(d, (s[0] - 128) * 256); });
    case 108208:
        return ConvertFrames<1, 2>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = s[0];
            d[1] = s[0];
        });
    case 108216:
        return ConvertFrames<1, 4>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            const int32_t v = (s[0] - 128) * 256;
            PutS16(d, v);
            PutS16(d + 2, v);
        });
    case 116108:
        return ConvertFrames<2, 1>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = static_cast<uint8_t>(S16(s) / 256 + 128);
        });
    case 116116:
        return ConvertFrames<2, 2>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = s[0];
            d[1] = s[1];
        });
    case 116208:
        return ConvertFrames<2, 2>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            const auto v = static_cast<uint8_t>(S16(s) / 256 + 128);
            d[0] = v;
            d[1] = v;
        });
    case 116216:
        return ConvertFrames<2, 4>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = d[2] = s[0];
            d[1] = d[3] = s[1];
        });
    case 208108:
        return ConvertFrames<2, 1>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = static_cast<uint8_t>((s[0] + s[1]) / 2);
        });
    case 208116:
        return ConvertFrames<2, 2>(S, D, Frames, sr, dr, Phase,
                                   [](auto s, auto d) { PutS16(d, (s[0] + s[1]) * 128 - 32768); });
    case 208208:
        return ConvertFrames<2, 2>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = s[0];
            d[1] = s[1];
        });
    case 208216:
        return ConvertFrames<2, 4>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            PutS16(d, (s[0] - 128) * 256);
            PutS16(d + 2, (s[1] - 128) * 256);
        });
    case 216108:
        return ConvertFrames<4, 1>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = static_cast<uint8_t>((S16(s) + S16(s + 2)) / 512 + 128);
        });
    case 216116:
        return ConvertFrames<4, 2>(S, D, Frames, sr, dr, Phase,
                                   [](auto s, auto d) { PutS16(d, (S16(s) + S16(s + 2)) / 2); });
    case 216208:
        return ConvertFrames<4, 2>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            d[0] = static_cast<uint8_t>(S16(s) / 256 + 128);
            d[1] = static_cast<uint8_t>(S16(s + 2) / 256 + 128);
        });
    case 216216:
        return ConvertFrames<4, 4>(S, D, Frames, sr, dr, Phase, [](auto s, auto d) {
            for (int b = 0; b < 4; ++b)
                d[b] = s[b];
        });
    default:
        return; // other channel counts or widths are not converted
    }
}

// Formats the conversions know: one or two channels of 8 or 16 bits.
bool Convertible(const TWavFmt& f) {
    return (f.nChannels() == 1 || f.nChannels() == 2) &&
           (f.wBitsPerSample() == 8 || f.wBitsPerSample() == 16);
}

// Target frames Skip.. whose source frame (((Skip + i) * SrcRate) div DstRate, counted from the
// span's first source frame) lies below Frames: Skip + i < Frames * DstRate / SrcRate.
uint64_t FramesCovered(uint64_t Frames, uint32_t SrcRate, uint32_t DstRate, uint64_t Skip = 0) {
    if (SrcRate == 0) return 0;
    const Wide scaled = static_cast<Wide>(Frames) * DstRate;
    const auto below = static_cast<uint64_t>(scaled / SrcRate + (scaled % SrcRate != 0));
    return below > Skip ? below - Skip : 0;
}

} // namespace

const uint8_t* TWavStream::FetchRaw(uint32_t S0, uint32_t N, uint32_t& Got) {
    Got = 0;
    if (N == 0) return ReadBuffer.data();
    const auto holds = [&](uint32_t From, uint32_t Count) {
        return S0 >= From && uint64_t(S0) + N <= uint64_t(From) + Count;
    };
    if (holds(WindowStart, WindowLength)) {
        SpareServedLast = false;
        Got = N;
        return ReadBuffer.data() + (S0 - WindowStart);
    }
    if (holds(SpareStart, SpareLength)) {
        SpareServedLast = true;
        Got = N;
        return SpareBuffer.data() + (S0 - SpareStart);
    }
    // A read that starts inside a window or a little past it comes from the reader walking
    // that window: it takes that window again, and reads ahead (within the data chunk only:
    // bytes past it are read when asked for, as they were). Any other read jumps: it takes
    // just its bytes, into the window that served longer ago, so the other reader keeps its
    // own.
    const auto continues = [&](uint32_t From, uint32_t Count) {
        return Count > 0 && S0 >= From && S0 <= uint64_t(From) + Count + ContinuingGap;
    };
    bool spare = WindowLength > 0 && !SpareServedLast;
    bool ahead = false;
    if (continues(WindowStart, WindowLength)) {
        spare = false;
        ahead = true;
    } else if (continues(SpareStart, SpareLength)) {
        spare = true;
        ahead = true;
    }
    uint32_t want = N;
    if (ahead && S0 < DataSize) want = std::max(N, std::min(ReadAheadSize, DataSize - S0));
    // Reads longer than the read-ahead go to ReadBuffer, which grows to hold them.
    spare = spare && want <= ReadAheadSize;
    // Grown before anything changes: on failure the windows and sizes stay as they were.
    std::vector<uint8_t>& buffer = spare ? SpareBuffer : ReadBuffer;
    if (buffer.size() < want) buffer.resize(want);
    ReadBufferSize = static_cast<uint32_t>(ReadBuffer.size());
    uint8_t* const into = spare ? SpareBuffer.data() : ReadBuffer.data();
    uint32_t& start = spare ? SpareStart : WindowStart;
    uint32_t& length = spare ? SpareLength : WindowLength;
    length = 0;
    const uint64_t at = uint64_t(DataOffset) + S0;
    size_t got = FileStream.ReadAt(at, into, want);
    // A failing read further ahead must not cost the bytes asked for.
    if (got < N && want > N) got = FileStream.ReadAt(at, into, N);
    start = S0;
    length = static_cast<uint32_t>(got);
    SpareServedLast = spare;
    Got = std::min(length, N);
    return into;
}

Extended TWavStream::ReadSpan(uint8_t* Buffer, const TWavFmt& Target, Extended Start,
                              Extended Len) {
    Start = QuantizeSec(Start);
    Len = QuantizeSec(Len);
    if (!FileStream) return 0;
    const uint32_t s0 = SecToByte(Start);
    const Extended len = (Start + Len <= Length) ? Len : Length - Start;
    const uint32_t n = SecToByte(len);
    if (s0 > SecToByte(Length)) return 0;

    std::lock_guard guard(ReadLock);
    uint32_t got = 0;
    const uint8_t* raw = FetchRaw(s0, n, got);
    const Extended secs = ByteToSec(got);
    const int64_t frames = FrameAt(secs, Target.nSamplesPerSec());
    // Rounded from secs, frames never reaches past the frames read; the bound makes sure.
    if (frames > 0)
        Convert(Fmt, Target, raw, Buffer,
                std::min(static_cast<uint64_t>(frames),
                         FramesCovered(got / Fmt.nBlockAlign(), Fmt.nSamplesPerSec(),
                                       Target.nSamplesPerSec())),
                0);
    return secs;
}

int64_t TWavStream::ReadFrames(uint8_t* Buffer, const TWavFmt& Target, int64_t First, int64_t Skip,
                               int64_t Count) {
    const uint32_t rs = Fmt.nSamplesPerSec(), rt = Target.nSamplesPerSec();
    const uint32_t align = Fmt.nBlockAlign();
    if (Count <= 0 || First < 0 || Skip < 0 || !FileStream || rs == 0 || rt == 0 || align == 0 ||
        !Convertible(Target))
        return 0;
    const auto sourceOf = [&](int64_t TargetFrame) {
        return static_cast<int64_t>(Wide(static_cast<uint64_t>(TargetFrame)) * rs / rt);
    };
    const int64_t held = DataSize / align;
    const int64_t j0 = First + sourceOf(Skip);
    if (j0 >= held) return 0;
    const int64_t last = std::min(First + sourceOf(Skip + Count - 1), held - 1);
    // Both within the data chunk, whose size fits 32 bits.
    const auto s0 = static_cast<uint32_t>(j0 * align);
    const auto n = static_cast<uint32_t>((last - j0 + 1) * align);

    std::lock_guard guard(ReadLock);
    uint32_t got = 0;
    const uint8_t* raw = FetchRaw(s0, n, got);
    const uint64_t covered = std::min<uint64_t>(
        static_cast<uint64_t>(Count),
        FramesCovered(uint64_t(j0 - First) + got / align, rs, rt, static_cast<uint64_t>(Skip)));
    Convert(Fmt, Target, raw, Buffer, covered,
            static_cast<uint32_t>(Wide(static_cast<uint64_t>(Skip)) * rs % rt));
    return static_cast<int64_t>(covered);
}
