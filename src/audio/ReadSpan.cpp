// Reading a span of a source into another format: rate by picking the source frame at or
// before each target instant, channels, width and encoding by the rules of SampleConvert.
#include "audio/Grov.h"
#include "audio/SampleConvert.h"
#include "audio/WaveStreem.h"
#include <algorithm>

namespace {

// Frame counts times rates: beyond 64 bits for long spans at hostile rates.
__extension__ using Wide = unsigned __int128;

// Target frames Skip.. whose source frame (((Skip + i) * SrcRate) div DstRate, counted from the
// span's first source frame) lies below Frames: Skip + i < Frames * DstRate / SrcRate.
uint64_t FramesCovered(uint64_t Frames, uint32_t SrcRate, uint32_t DstRate, uint64_t Skip = 0) {
    if (SrcRate == 0) return 0;
    const Wide scaled = static_cast<Wide>(Frames) * DstRate;
    const auto below = static_cast<uint64_t>(scaled / SrcRate + (scaled % SrcRate != 0));
    return below > Skip ? below - Skip : 0;
}

} // namespace

const uint8_t* TWavStream::FetchRaw(uint64_t S0, uint64_t N, uint64_t& Got) {
    Got = 0;
    if (N == 0) return ReadBuffer.data();
    const auto holds = [&](uint64_t From, uint64_t Count) {
        return S0 >= From && S0 + N <= From + Count;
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
    const auto continues = [&](uint64_t From, uint64_t Count) {
        return Count > 0 && S0 >= From && S0 <= From + Count + ContinuingGap;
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
    uint64_t want = N;
    if (ahead && S0 < DataSize)
        want = std::max(N, std::min<uint64_t>(ReadAheadSize, DataSize - S0));
    // Reads longer than the read-ahead go to ReadBuffer, which grows to hold them.
    spare = spare && want <= ReadAheadSize;
    // Grown before anything changes: on failure the windows and sizes stay as they were.
    std::vector<uint8_t>& buffer = spare ? SpareBuffer : ReadBuffer;
    if (buffer.size() < want) buffer.resize(want);
    ReadBufferSize = static_cast<uint32_t>(ReadBuffer.size());
    uint8_t* const into = spare ? SpareBuffer.data() : ReadBuffer.data();
    uint64_t& start = spare ? SpareStart : WindowStart;
    uint64_t& length = spare ? SpareLength : WindowLength;
    length = 0;
    size_t got = ReadSound(S0, into, want);
    // A failing read further ahead must not cost the bytes asked for.
    if (got < N && want > N) got = ReadSound(S0, into, N);
    start = S0;
    length = got;
    SpareServedLast = spare;
    Got = std::min(length, N);
    return into;
}

Extended TWavStream::ReadSpan(uint8_t* Buffer, const TWavFmt& Target, Extended Start,
                              Extended Len) {
    Start = QuantizeSec(Start);
    Len = QuantizeSec(Len);
    if (!FileStream) return 0;
    // SecToByte and ByteToSec in 64 bits: a data chunk of RF64 is larger than 32 bits count.
    const uint32_t rate = Fmt.nSamplesPerSec();
    const uint64_t align = Fmt.nBlockAlign();
    const auto bytesAt = [&](Extended t) {
        return static_cast<uint64_t>(std::max<int64_t>(FrameAt(t, rate), 0)) * align;
    };
    const uint64_t s0 = bytesAt(Start);
    const Extended len = (Start + Len <= Length) ? Len : Length - Start;
    const uint64_t n = bytesAt(len);
    if (Start < 0 && FrameAt(Start, rate) != 0) return 0; // wraps round as a huge offset
    if (s0 > bytesAt(Length) || align == 0 || rate == 0) return 0;

    std::lock_guard guard(ReadLock);
    uint64_t got = 0;
    const uint8_t* raw = FetchRaw(s0, n, got);
    const Extended secs = static_cast<Extended>(got / align) / rate;
    const int64_t frames = FrameAt(secs, Target.nSamplesPerSec());
    // Rounded from secs, frames never reaches past the frames read; the bound makes sure.
    if (frames > 0 && IsConvertibleTarget(Target))
        ConvertSamples(Fmt, Target, raw, Buffer,
                       std::min(static_cast<uint64_t>(frames),
                                FramesCovered(got / align, rate, Target.nSamplesPerSec())));
    return secs;
}

int64_t TWavStream::ReadFrames(uint8_t* Buffer, const TWavFmt& Target, int64_t First, int64_t Skip,
                               int64_t Count, int64_t* Missing) {
    const uint32_t rs = Fmt.nSamplesPerSec(), rt = Target.nSamplesPerSec();
    const uint32_t align = Fmt.nBlockAlign();
    if (Count <= 0 || First < 0 || Skip < 0 || !FileStream || rs == 0 || rt == 0 || align == 0 ||
        !IsConvertibleTarget(Target))
        return 0;
    const auto sourceOf = [&](int64_t TargetFrame) {
        return static_cast<int64_t>(Wide(static_cast<uint64_t>(TargetFrame)) * rs / rt);
    };
    const auto held = static_cast<int64_t>(DataSize / align);
    const int64_t j0 = First + sourceOf(Skip);
    if (j0 >= held) return 0;
    const int64_t last = std::min(First + sourceOf(Skip + Count - 1), held - 1);
    const auto s0 = static_cast<uint64_t>(j0) * align;
    const auto n = static_cast<uint64_t>(last - j0 + 1) * align;

    std::lock_guard guard(ReadLock);
    uint64_t got = 0;
    const uint8_t* raw = FetchRaw(s0, n, got);
    const uint64_t covered = std::min<uint64_t>(
        static_cast<uint64_t>(Count),
        FramesCovered(uint64_t(j0 - First) + got / align, rs, rt, static_cast<uint64_t>(Skip)));
    ConvertSamples(Fmt, Target, raw, Buffer, covered,
                   static_cast<uint32_t>(Wide(static_cast<uint64_t>(Skip)) * rs % rt));
    if (Missing != nullptr) {
        // Frames the data chunk promised that the file did not give (cut short since Open).
        const uint64_t promised = std::min<uint64_t>(
            static_cast<uint64_t>(Count),
            FramesCovered(uint64_t(held - First), rs, rt, static_cast<uint64_t>(Skip)));
        if (promised > covered) *Missing += static_cast<int64_t>(promised - covered);
    }
    return static_cast<int64_t>(covered);
}
