#pragma once
// The one start-up path of the program, its tests and tools: the core's process-wide state,
// then every hook through which the core reaches the user (the warnings of refused WAV files,
// the sound output's failed open and its worker failures). Torn down in reverse.
#include "edit/CoreUnits.h"

class TProgramUnits {
public:
    TProgramUnits();
    ~TProgramUnits();
    TProgramUnits(const TProgramUnits&) = delete;
    TProgramUnits& operator=(const TProgramUnits&) = delete;

private:
    TCoreUnits Core;
};
