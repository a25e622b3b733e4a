// The mixdown: where the tracks meet. Each contributing track renders into the work buffer;
// the samples are summed wider than a sample and clipped once, so two loud tracks saturate
// instead of wrapping round into full-scale noise. Sums that stay in range give exactly the
// bytes a plain wrapping sum gives.
#include "audio/Grov.h"
#include "document/UEditForm.h"
#include <algorithm>
#include <cstring>

namespace {

// A sample of the destination or of a track as a signed value around silence.
int32_t Signed8(uint8_t Byte) {
    return int32_t{Byte} - 128;
}
int32_t Signed16(const uint8_t* Bytes) {
    return static_cast<int16_t>(GetLE16(Bytes));
}

// Sum[From..To) takes the destination's samples that no track has reached yet.
void TakeDestination(int32_t* Sum, const uint8_t* Destination, bool Wide, size_t From, size_t To) {
    for (size_t i = From; i < To; ++i)
        Sum[i] = Wide ? Signed16(Destination + 2 * i) : Signed8(Destination[i]);
}

void AddTrack(int32_t* Sum, const uint8_t* Work, bool Wide, size_t Count) {
    if (Wide)
        for (size_t i = 0; i < Count; ++i)
            Sum[i] += Signed16(Work + 2 * i);
    else
        for (size_t i = 0; i < Count; ++i)
            Sum[i] += Signed8(Work[i]);
}

void StoreClipped(const int32_t* Sum, uint8_t* Destination, bool Wide, size_t Count) {
    if (Wide)
        for (size_t i = 0; i < Count; ++i)
            PutLE16(Destination + 2 * i,
                    static_cast<uint16_t>(static_cast<int16_t>(std::clamp(Sum[i], -32768, 32767))));
    else
        for (size_t i = 0; i < Count; ++i)
            Destination[i] = static_cast<uint8_t>(std::clamp(Sum[i], -128, 127) + 128);
}

} // namespace

Extended TEditForm::MixDown(uint8_t* Destination, const TWavFmt& Format, Extended Start,
                            Extended Length, bool AllTracks) {
    return MixDownWith(WorkBuffer.data(), SumBuffer.data(), Destination, Format, Start, Length,
                       AllTracks);
}

Extended TEditForm::MixDownWith(uint8_t* Work, int32_t* Sum, uint8_t* Destination,
                                const TWavFmt& Format, Extended Start, Extended Length,
                                bool AllTracks) {
    const uint16_t bits = Format.wBitsPerSample();
    // Other widths are neither pre-filled nor summed.
    if (bits != 8 && bits != 16) return 0;
    const bool wide = bits == 16;
    if (Start < 0) Start = 0; // as the tracks take it
    const size_t fill = static_cast<size_t>(std::clamp<int32_t>(OutBufferSize, 0, MixBufferSize));
    std::memset(Destination, wide ? 0 : 128, fill);

    // The sum has room for as many samples as the mix buffer holds bytes.
    const size_t capacity = wide ? MixBufferSize / 2 : MixBufferSize;
    Extended result = 0;
    size_t reached = 0; // samples of Sum that hold the destination plus the tracks so far
    for (const auto& track : Tracks) {
        if (!AllTracks && !track->Selected) continue;
        const Extended rendered = track->RenderSpan(Work, Format, Start, Length);
        if (rendered > result) result = rendered;
        // The frames the track wrote, counted as it counted them.
        const int64_t frames = SpanFrames(Start, rendered, Format.nSamplesPerSec());
        const size_t count = std::min(static_cast<size_t>(frames) * Format.nChannels(), capacity);
        if (count > reached) {
            TakeDestination(Sum, Destination, wide, reached, count);
            reached = count;
        }
        AddTrack(Sum, Work, wide, count);
    }
    StoreClipped(Sum, Destination, wide, reached);
    return result;
}
