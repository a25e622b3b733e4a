#pragma once
// A document's options as one value, with their defaults (nowhere else). The document takes
// them in one call (TEditForm::TakeOptions); the options dialog edits a copy; the settings
// file keeps those its rows name (settings/SettingsRows.cpp); a project and the recovery
// journal keep the format, the track count and the view (WriteOptionLines in ProjectFile.h).
#include "audio/Extended.h"
#include "audio/TimeFormat.h"
#include "audio/UWavFmt.h"
#include <cstdint>
#include <string>

struct DocumentSettings {
    TWavFmt OutputFormat;           // of mixing, playback and saving
    int32_t TrackCount = 8;         // in the settings file
    Extended GridInterval = 0.1L;   // seconds between grid lines
    Extended GridOffset = 0;        // shift of the grid, 0 to GridInterval
    bool ShowGrid = true;           // in the settings file
    Extended SecPerPixel = 0.01L;   // display scale
    Extended IntroLength = 3;       // seconds; in the settings file
    bool ScrollWhilePlaying = true; // in the settings file
    // Peaks of each column over all the time it covers, in the lanes and the overview; off,
    // the first 0.01 s of it. In the settings file.
    bool WholeColumnPeaks = false;
    int32_t OutBufferSize = 2048; // bytes per output buffer; in the settings file
    uint16_t OutBufferCount = 16; // in the settings file
    // How times are shown: the status bar, the ruler, the selection dialog. In the settings
    // file.
    TTimeFormat TimeFormat = TTimeFormat::Seconds;
    // A document fits its whole length into the view when it opens a file. In the settings
    // file.
    bool FitOnOpen = false;
    // The ALSA PCM played on ("default" reaches PipeWire or PulseAudio where they run). In the
    // settings file.
    std::string OutputDevice = "default";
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
