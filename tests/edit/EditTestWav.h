#pragma once
// WAV sources written to disk for the edit tests, and the little helpers that build tracks.
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "edit/UPart.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace edittest {

using testwav::TempDir;

// The sample value a pattern file holds at a frame and channel (8-bit values unsigned).
int32_t PatternSample(uint16_t Bits, uint32_t Frame, uint16_t Channel);

// Writes a canonical PCM WAV file (44-byte header) of Frames frames of the pattern.
void WritePatternWav(const std::string& Path, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                     uint32_t Frames);

// Opens a WAV file through the registry, as the frame does.
TWavStream* OpenSource(const std::string& Path);

std::unique_ptr<TOnsetu> SourceClip(TWavStream* Source, Extended Start, Extended Len,
                                    uint8_t VolumeStart = 255, uint8_t VolumeEnd = 255,
                                    int8_t BalanceStart = 0, int8_t BalanceEnd = 0);
std::unique_ptr<TOnsetu> SilenceClip(Extended Len);

// The clip records of a track, in order.
std::vector<std::string> Records(const TPart& Track);

// Grid times: n steps of 1/11025 s.
inline Extended Steps(int64_t n) {
    return static_cast<Extended>(n) / 11025.0L;
}

} // namespace edittest
