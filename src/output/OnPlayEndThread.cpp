#include "output/OnPlayEndThread.h"

#include "output/CatchToMessage.h"

TOnPlayEndThread::TOnPlayEndThread(TErrorNotify Report) : ReportFailure(std::move(Report)) {
    Start();
}

TOnPlayEndThread::~TOnPlayEndThread() {
    Terminate();
    WaitFor();
}

void TOnPlayEndThread::SetHandlers(const TLowLVPCMHandlers& NewHandlers) {
    std::lock_guard lock(Mutex);
    Handlers = NewHandlers;
}

void TOnPlayEndThread::Resume() noexcept {
    {
        std::lock_guard lock(Mutex);
        ++PendingWakes;
    }
    Wake.notify_one();
}

void TOnPlayEndThread::WakeForTerminate() noexcept {
    { std::lock_guard lock(Mutex); }
    Wake.notify_one();
}

void TOnPlayEndThread::Execute() {
    for (;;) {
        TNotifyEvent onPlayEnd;
        {
            // Created suspended: sleep until woken, and leave when woken to terminate.
            std::unique_lock lock(Mutex);
            Wake.wait(lock, [this] { return PendingWakes > 0 || Terminated(); });
            if (Terminated()) return;
            --PendingWakes;
            // A copy, because the worker refreshes the handlers at the next Start.
            onPlayEnd = Handlers.OnPlayEnd;
        }
        if (!onPlayEnd) continue;
        CatchToMessage([&] { onPlayEnd(this); }, ReportFailure);
    }
}
