#include "output/OutputUserHooks.h"

#include <mutex>
#include <utility>

namespace {

// Protects Installed: set at start-up and shut-down, read whenever a component is made.
std::mutex HooksMutex;
TOutputUserHooks Installed;

} // namespace

void SetOutputUserHooks(TOutputUserHooks Hooks) {
    std::lock_guard lock(HooksMutex);
    Installed = std::move(Hooks);
}

TOutputUserHooks OutputUserHooks() {
    std::lock_guard lock(HooksMutex);
    return Installed;
}
