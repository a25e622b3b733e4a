#pragma once
#include <cstdint>
#include <string>

// The component's format and buffer properties, as the worker takes a copy of them at Play.
struct TLowLVPCMSettings {
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 22050;
    uint16_t wBitsPerSample = 8;
    uint16_t wFormatTag = 1; // 1 integer PCM, 3 IEEE float
    uint32_t BufferSize = 4096;
    uint16_t NumOfBuffers = 4;
    // The device opened by name, where it has names (an ALSA PCM); empty: by DeviceID.
    std::string DeviceName;
};
