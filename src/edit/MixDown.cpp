#include "edit/MixDown.h"
#include "audio/Grov.h"
#include "audio/SampleConvert.h"
#include <algorithm>
#include <cstring>

namespace {

using SampleRules::BytesOf;
using SampleRules::Codec;

// Sum[From..To) takes the destination's samples that no track has reached yet, as signed
// values around silence.
template <TSampleKind K>
void TakeDestination(int32_t* Sum, const uint8_t* Destination, size_t From, size_t To) {
    for (size_t i = From; i < To; ++i)
        Sum[i] = Codec<K>::Get(Destination + BytesOf(K) * i);
}

template <TSampleKind K> void AddTrack(int32_t* Sum, const uint8_t* Work, size_t Count) {
    for (size_t i = 0; i < Count; ++i)
        Sum[i] += Codec<K>::Get(Work + BytesOf(K) * i);
}

template <TSampleKind K> void StoreClipped(const int32_t* Sum, uint8_t* Destination, size_t Count) {
    constexpr int32_t top = (int32_t{1} << (8 * BytesOf(K) - 1)) - 1;
    for (size_t i = 0; i < Count; ++i)
        Codec<K>::Put(Destination + BytesOf(K) * i, std::clamp(Sum[i], -top - 1, top));
}

// Float samples are summed as floats in the destination itself and never clipped: a float
// file holds values beyond full scale, infinities too, and the output clips them. Infinities
// of opposite signs sum to 0, as their mean does.
void AddFloatTrack(uint8_t* Destination, const uint8_t* Work, size_t Count) {
    using F = Codec<TSampleKind::F32>;
    for (size_t i = 0; i < Count; ++i)
        F::Put(Destination + 4 * i,
               SampleRules::NoNaN(F::Get(Destination + 4 * i) + F::Get(Work + 4 * i)));
}

// The integer widths of documents, sums one sample per entry: 255 tracks of 24 bits stay
// within 32 bits.
struct TIntegerMix {
    void (*Take)(int32_t*, const uint8_t*, size_t, size_t);
    void (*Add)(int32_t*, const uint8_t*, size_t);
    void (*Store)(const int32_t*, uint8_t*, size_t);
};
template <TSampleKind K> constexpr TIntegerMix IntegerMixOf() {
    return {&TakeDestination<K>, &AddTrack<K>, &StoreClipped<K>};
}

} // namespace

Extended MixTracks(TTrackSpan Tracks, const TMixBuffers& Buffers, uint8_t* Destination,
                   const TWavFmt& Format, Extended Start, Extended Length, bool AllTracks,
                   size_t Fill, int64_t* Missing) {
    uint8_t* const Work = Buffers.Work;
    int32_t* const Sum = Buffers.Sum;
    const TSampleKind kind = SampleKindOf(Format);
    TIntegerMix mix{};
    switch (kind) {
    case TSampleKind::U8:
        mix = IntegerMixOf<TSampleKind::U8>();
        break;
    case TSampleKind::S16:
        mix = IntegerMixOf<TSampleKind::S16>();
        break;
    case TSampleKind::S24:
        mix = IntegerMixOf<TSampleKind::S24>();
        break;
    case TSampleKind::F32:
        break;
    default:
        return 0; // other widths are neither pre-filled nor summed
    }
    if (Start < 0) Start = 0; // as the tracks take it
    std::memset(Destination, kind == TSampleKind::U8 ? 128 : 0, std::min(Fill, MixBufferSize));

    // The sum has room for as many samples as the mix buffer holds bytes.
    const size_t capacity = MixBufferSize / BytesOf(kind);
    Extended result = 0;
    size_t reached = 0; // samples of Sum that hold the destination plus the tracks so far
    for (const auto& track : Tracks) {
        if (!AllTracks && !track->Selected) continue;
        const Extended rendered = track->RenderSpan(Work, Format, Start, Length, Missing);
        if (rendered > result) result = rendered;
        // The frames the track wrote, counted as it counted them.
        const int64_t frames = SpanFrames(Start, rendered, Format.nSamplesPerSec());
        const size_t count = std::min(static_cast<size_t>(frames) * Format.nChannels(), capacity);
        if (kind == TSampleKind::F32) {
            AddFloatTrack(Destination, Work, count);
            continue;
        }
        if (count > reached) {
            mix.Take(Sum, Destination, reached, count);
            reached = count;
        }
        mix.Add(Sum, Work, count);
    }
    if (kind != TSampleKind::F32) mix.Store(Sum, Destination, reached);
    return result;
}
