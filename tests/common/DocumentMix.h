#pragma once
// The whole mix of a document as tests compare it.
#include "WavFixture.h"
#include "audio/Grov.h"
#include "document/UEditForm.h"
#include <algorithm>

// The whole document mixed in its output format, block by block as playback and saving take it.
inline testwav::Bytes MixAll(TEditForm& Doc) {
    const TWavFmt& format = Doc.OutputFormat;
    const Extended block = QuantizeSec(ByteToSec(static_cast<uint32_t>(Doc.OutBufferSize), format));
    testwav::Bytes out;
    for (Extended at = 0; at < Doc.DocLength;) {
        const Extended mixed = Doc.MixDown(Doc.MixBuffer.data(), format, at,
                                           std::min(block, Doc.DocLength - at), true);
        if (mixed <= 0) break;
        out.insert(out.end(), Doc.MixBuffer.begin(),
                   Doc.MixBuffer.begin() +
                       SpanFrames(at, mixed, format.nSamplesPerSec()) * format.nBlockAlign());
        at += mixed;
    }
    return out;
}
