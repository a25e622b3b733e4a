#pragma once
// Waiting in a test for what another thread or the event loop makes true.
#include <chrono>
#include <functional>
#include <thread>

// Polls Condition until it holds or Timeout has passed; true when it holds. Between two polls
// EachRound runs (the event loop, where the condition needs it), or else the test sleeps a
// millisecond.
inline bool WaitUntil(const std::function<bool()>& Condition,
                      std::chrono::milliseconds Timeout = std::chrono::seconds(10),
                      const std::function<void()>& EachRound = {}) {
    const auto deadline = std::chrono::steady_clock::now() + Timeout;
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (EachRound)
            EachRound();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
