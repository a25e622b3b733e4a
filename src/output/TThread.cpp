#include "output/TThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

TThread::~TThread() {
    Terminate();
    WaitFor();
}

void TThread::Start(int PriorityStepsAboveNormal) {
    FThread = std::thread([this, PriorityStepsAboveNormal] { Run(PriorityStepsAboveNormal); });
}

void TThread::Run(int PriorityStepsAboveNormal) {
    if (PriorityStepsAboveNormal > 0) {
        // On Linux a thread's nice value is its own; a refusal leaves it at normal priority.
        errno = 0;
        const int Nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        if (errno == 0)
            (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()),
                              Nice - PriorityStepsAboveNormal);
    }
    Execute();
    FFinished.store(true, std::memory_order_release);
}

void TThread::Terminate() {
    {
        std::lock_guard Lock(FSleepMutex);
        FTerminated.store(true, std::memory_order_release);
    }
    FSleepWake.notify_all();
    WakeForTerminate();
}

void TThread::WaitFor() {
    if (FThread.joinable() && !IsCurrentThread()) FThread.join();
}

void TThread::SleepFor(std::chrono::milliseconds Duration) {
    if (Duration.count() <= 0) {
        std::this_thread::yield();
        return;
    }
    std::unique_lock Lock(FSleepMutex);
    FSleepWake.wait_for(Lock, Duration, [this] { return Terminated(); });
}
