#pragma once
// A time that one thread writes while another reads it. An 80-bit value is not written in one
// step, so a small lock keeps a reader from seeing half of it.
#include "audio/Extended.h"
#include <mutex>

class TLockedTime {
public:
    TLockedTime() = default;
    explicit TLockedTime(Extended Initial) : Value(Initial) {}
    TLockedTime(const TLockedTime&) = delete;
    TLockedTime& operator=(const TLockedTime&) = delete;

    // Thread: any.
    Extended Get() const {
        std::lock_guard lock(Mutex);
        return Value;
    }
    // Thread: any.
    void Set(Extended NewValue) {
        std::lock_guard lock(Mutex);
        Value = NewValue;
    }

private:
    mutable std::mutex Mutex; // protects Value
    Extended Value = 0;
};
