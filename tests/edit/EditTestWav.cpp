/*
 * Test files are filled from a function of width, frame and channel alone, so the value expected
 * at a frame can be computed again without reading the file. Clips are built detached, over an
 * opened stream or over none for silence, and a track's clips are turned into text records for
 * comparison.
 */
#include "EditTestWav.h"

namespace edittest {

int32_t PatternSample(uint16_t Bits, uint32_t Frame, uint16_t Channel) {
    // Differs from frame to frame and between channels, and reaches both extremes.
    const uint32_t v = (Frame * 2654435761u) ^ (Channel ? 0x9E3779B9u : 0u);
    // The top byte gives 0 to 255, unsigned; 16-bit samples take the top two bytes as a signed
    // number.
    if (Bits == 8) return static_cast<int32_t>(v >> 24);
    return static_cast<int32_t>(static_cast<int16_t>(v >> 16));
}

void WritePatternWav(const std::string& Path, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                     uint32_t Frames) {
    testwav::Bytes samples;
    for (uint32_t f = 0; f < Frames; ++f) {
        for (uint16_t c = 0; c < Channels; ++c) {
            const int32_t v = PatternSample(Bits, f, c);
            samples.push_back(static_cast<uint8_t>(v));
            // WAV data is little-endian, so the low byte goes first: -2 becomes FE FF.
            if (Bits == 16) samples.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    testwav::WriteFile(Path, testwav::Canonical(Channels, Rate, Bits, samples));
}

TWavStream* OpenSource(const std::string& Path) {
    return FindOrOpenSource(Path);
}

std::unique_ptr<TOnsetu> SourceClip(TWavStream* Source, Extended Start, Extended Len,
                                    uint8_t VolumeStart, uint8_t VolumeEnd, int8_t BalanceStart,
                                    int8_t BalanceEnd) {
    auto clip = std::make_unique<TOnsetu>();
    clip->SetSource(Source);
    clip->SetSpan(Start, Len);
    clip->VolumeStart = VolumeStart;
    clip->VolumeEnd = VolumeEnd;
    clip->BalanceStart = BalanceStart;
    clip->BalanceEnd = BalanceEnd;
    return clip;
}

// With no source set, the clip's record starts with Nil and offset 0.
std::unique_ptr<TOnsetu> SilenceClip(Extended Len) {
    auto clip = std::make_unique<TOnsetu>();
    clip->SetLength(Len);
    return clip;
}

std::vector<std::string> Records(const TPart& Track) {
    std::vector<std::string> out;
    for (const auto& clip : Track.Clips)
        out.push_back(clip->ToText());
    return out;
}

} // namespace edittest
