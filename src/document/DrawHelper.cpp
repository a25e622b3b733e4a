/*
 * Splits a pair of jobs between the caller's thread and one lazily started worker, and joins them
 * before returning. RunBoth posts a pointer under Mutex and signals Wake; Loop runs that job
 * unlocked, then stores any exception and signals Done. There is one job slot, so calls to RunBoth
 * must not overlap or nest.
 */
#include "document/DrawHelper.h"
#include <system_error>
#include <utility>

TDrawHelper::~TDrawHelper() {
    {
        std::lock_guard lock(Mutex);
        // Set under the lock, so Loop cannot miss it between testing its condition and going to
        // sleep.
        Stopping = true;
    }
    Wake.notify_one();
    if (Thread.joinable()) Thread.join();
}

bool TDrawHelper::Started() {
    if (Thread.joinable()) return true;
    if (std::thread::hardware_concurrency() < 2) return false;
    try {
        // A failed start leaves Thread unjoinable, so the next call tries again.
        Thread = std::thread(&TDrawHelper::Loop, this);
    } catch (const std::system_error&) {
        return false; // no thread to be had: the caller's does both
    }
    return true;
}

void TDrawHelper::RunBoth(const std::function<void()>& Here, const std::function<void()>& There) {
    if (!Started()) {
        Here();
        There();
        return;
    }
    {
        std::lock_guard lock(Mutex);
        Job = &There;
        Finished = false;
        Failure = nullptr;
    }
    Wake.notify_one();
    std::exception_ptr here;
    try {
        Here();
    } catch (...) {
        here = std::current_exception();
    }
    // There works on what Here's caller owns: it must be done before anything returns.
    std::unique_lock lock(Mutex);
    Done.wait(lock, [this] { return Finished; });
    Job = nullptr;
    const std::exception_ptr there = std::exchange(Failure, nullptr);
    lock.unlock();
    if (here) std::rethrow_exception(here);
    if (there) std::rethrow_exception(there);
}

void TDrawHelper::Loop() {
    std::unique_lock lock(Mutex);
    for (;;) {
        // Job stays set until RunBoth wakes, so without the Finished test the same job could run
        // twice.
        Wake.wait(lock, [this] { return Stopping || (Job && !Finished); });
        if (Stopping) return;
        const std::function<void()>* job = Job;
        lock.unlock();
        std::exception_ptr failure;
        try {
            (*job)();
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        Failure = failure;
        Finished = true;
        Done.notify_one();
    }
}
