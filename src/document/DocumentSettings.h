#pragma once
// A document's settings. Seven of them are also kept in the settings file (SettingsFile.h).
#include "audio/Extended.h"
#include "audio/UWavFmt.h"
#include <cstdint>

struct DocumentSettings {
    TWavFmt OutputFormat;           // of mixing, playback and saving
    int32_t TrackCount = 8;         // in the file
    Extended GridInterval = 0.1L;   // seconds between grid lines
    Extended GridOffset = 0;        // shift of the grid, 0 to GridInterval
    bool ShowGrid = true;           // in the file
    Extended SecPerPixel = 0.01L;   // display scale
    Extended IntroLength = 3;       // seconds; in the file
    bool ScrollWhilePlaying = true; // in the file
    bool WholeColumnPeaks = false;  // in the file; see TEditForm
    int32_t OutBufferSize = 2048;   // bytes per output buffer; in the file
    uint16_t OutBufferCount = 16;   // in the file
};

// The ranges the options dialog offers; what the settings file holds is brought into them too.
constexpr int32_t MinTrackCount = 1;
constexpr int32_t MaxTrackCount = 255;
constexpr int32_t MinIntroLength = 1; // whole seconds in the dialog
constexpr int32_t MaxIntroLength = 20;
// At most what a document's block buffer holds.
constexpr int32_t MinOutBufferSize = 500;
constexpr int32_t MaxOutBufferSize = 44100;
// The output takes 1 to 1023 buffers; with one, the sound breaks up while it is refilled.
constexpr int32_t MinOutBufferCount = 2;
constexpr int32_t MaxOutBufferCount = 128;
