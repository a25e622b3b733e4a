/*
 * Runs a derived class's Execute on a thread of its own and lets others ask it to stop. Start
 * launches Run, which tries for the priority, calls Execute and then publishes that it returned.
 * Terminate sets the request and wakes both SleepFor and the derived class's own wait; WaitFor
 * joins.
 */
#include "output/TThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

TThread::~TThread() {
    Terminate();
    WaitFor();
}

void TThread::Start(int PriorityStepsAboveNormal) {
    Thread = std::thread([this, PriorityStepsAboveNormal] { Run(PriorityStepsAboveNormal); });
}

void TThread::Run(int PriorityStepsAboveNormal) {
    if (PriorityStepsAboveNormal > 0) {
        // On Linux a thread's nice value is its own; a refusal leaves it at normal priority.
        errno = 0;
        // -1 is also a valid nice value, so only errno, cleared before, tells a failure. From nice
        // 0, two steps ask for -2.
        const int niceValue = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (errno == 0)
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                              niceValue - PriorityStepsAboveNormal);
    }
    Execute();
    ExecuteReturned.store(true, std::memory_order_release);
}

void TThread::Terminate() noexcept {
    {
        std::lock_guard lock(SleepMutex);
        TerminateRequested.store(true, std::memory_order_release);
    }
    SleepWake.notify_all();
    WakeForTerminate();
}

void TThread::WaitFor() {
    // A thread that joined itself would deadlock; one not started or already joined is skipped, so
    // repeated calls in sequence do no harm.
    if (Thread.joinable() && !IsCurrentThread()) Thread.join();
}

void TThread::SleepFor(std::chrono::milliseconds Duration) {
    if (Duration.count() <= 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock lock(SleepMutex);
    SleepWake.wait_for(lock, Duration, [this] { return Terminated(); });
}
