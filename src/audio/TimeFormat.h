#pragma once
// How times are shown to the user: in seconds (the default), as hours, minutes, seconds and
// milliseconds, or as sample frames at the document's rate.
#include <cstdint>

enum class TTimeFormat : int32_t { Seconds = 0, Clock = 1, Samples = 2 };
constexpr int32_t TimeFormatCount = 3;
