#pragma once
#include "output/OutputEvents.h"

// How the output layer reaches the user, for the whole process: every output component made
// afterwards starts with these notifications (each component may still set its own).
struct TOutputUserHooks {
    // Becomes the component's OnDeviceUnavailable.
    TMessageBoxNotify DeviceUnavailable;
    // Becomes the component's worker-error notification (SetOnWorkerError).
    TErrorNotify WorkerError;
};

// Thread: any; both are safe against each other.
void SetOutputUserHooks(TOutputUserHooks Hooks);
TOutputUserHooks OutputUserHooks();
