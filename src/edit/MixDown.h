#pragma once
// The mixdown: where the tracks meet, for playback, saving and the overview alike. Each
// contributing track renders into the work buffer; integer samples are summed wider than a
// sample and clipped once, so two loud tracks saturate instead of wrapping round into
// full-scale noise. Sums that stay in range give exactly the bytes a plain wrapping sum gives.
// Float samples are summed as floats.
#include "audio/Extended.h"
#include "audio/UWavFmt.h"
#include "edit/EditHistory.h"
#include <cstddef>
#include <cstdint>

constexpr size_t WorkBufferSize = 1764000; // ten seconds of 44,100 Hz 16-bit stereo
constexpr size_t MixBufferSize = 44100;

// The buffers one mixing thread uses: Work of WorkBufferSize bytes, Sum of MixBufferSize
// values.
struct TMixBuffers {
    uint8_t* Work;
    int32_t* Sum;
};

// Mixes Tracks (all, or the selected ones) over Length seconds from Start into Destination in
// Format. Fill bytes of Destination (at most MixBufferSize) start as silence; the tracks are
// summed over what they render. Returns the seconds mixed: SpanFrames(Start, result) frames at
// Format's rate. Adds to *Missing the frames that sources' files promised and no longer hold.
// Thread: any, each with buffers of its own, while the tracks do not change.
Extended MixTracks(TTrackSpan Tracks, const TMixBuffers& Buffers, uint8_t* Destination,
                   const TWavFmt& Format, Extended Start, Extended Length, bool AllTracks,
                   size_t Fill, int64_t* Missing = nullptr);
