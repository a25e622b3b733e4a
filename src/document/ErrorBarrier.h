#pragma once
// The exception barrier between widget code and the program's operations. Qt's widget code
// is built without exception support, so an error must not unwind through it (that skips its
// clean-up and leaks). Every handler called from a widget (signals of buttons, actions and
// menus; mouse and key handlers) runs its work through this; the application's notify
// catches whatever still gets out, as a last resort.
#include "document/MessageBoxes.h"
#include <QString>
#include <exception>
#include <utility>

// Runs Work as the message loop would: an error it raises is shown in the error box and ends
// the work, and the caller goes on. GUI thread only.
template <typename F> void RunShowingErrors(F&& Work) {
    try {
        std::forward<F>(Work)();
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

// A slot for a widget's signal that runs Work through RunShowingErrors.
template <typename F> auto SlotShowingErrors(F Work) {
    return [Work = std::move(Work)]() mutable { RunShowingErrors(Work); };
}
