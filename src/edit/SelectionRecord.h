#pragma once
// A document's selection as plain values: what the history keeps beside each group, and what
// the project file and the recovery journal write.
#include "audio/Extended.h"
#include <cstdint>
#include <vector>

struct TSelectionRecord {
    uint8_t Mode = 0;
    int32_t CurrentTrack = 0;
    Extended Start = 0;
    Extended End = 0;
    std::vector<int32_t> SelectedTracks; // increasing
    bool operator==(const TSelectionRecord&) const = default;
};

// The selections around one recorded group: the one its command ran with, which undo brings
// back, and the one the command left, which redo brings back.
struct TGroupSelections {
    TSelectionRecord Before;
    TSelectionRecord After;
    bool operator==(const TGroupSelections&) const = default;
};
