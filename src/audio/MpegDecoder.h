#pragma once
// MPEG audio (MP3, and layers I and II) decoded by mpg123 directly: a decoder placed by a seek
// keeps its synthesis filter's phase from what it decoded before, which changes the last bits
// of its float sums, so each restart takes a fresh decoder, placed quickly by the frame index
// that a decoder kept for seeking builds.
#include "audio/FrameDecoder.h"
#include <cstdint>
#include <memory>

// Opens the MPEG stream of File for 32-bit float frames; null when mpg123 cannot. Frames is
// the stream's length once the encoder's delay and padding are dropped: from its Xing/Info
// header where it counts its frames, else by reading every frame's header once.
std::unique_ptr<TFrameDecoder> OpenMpegDecoder(const TFileHandle& File, uint64_t FileSize,
                                               uint64_t& Frames);
