#include "output/LowLVPCM.h"

TOnPlayEndThread::TOnPlayEndThread(std::function<void(const std::string&)> ReportError)
    : FReportError(std::move(ReportError)) {
    Start();
}

TOnPlayEndThread::~TOnPlayEndThread() {
    Terminate();
    WaitFor();
}

void TOnPlayEndThread::SetHandlers(const TLowLVPCMHandlers& Handlers) {
    std::lock_guard Lock(FMutex);
    FHandlers = Handlers;
}

void TOnPlayEndThread::Resume() {
    {
        std::lock_guard Lock(FMutex);
        ++FPendingWakes;
    }
    FWake.notify_one();
}

void TOnPlayEndThread::WakeForTerminate() {
    { std::lock_guard Lock(FMutex); }
    FWake.notify_one();
}

void TOnPlayEndThread::Execute() {
    for (;;) {
        TNotifyEvent OnPlayEnd;
        {
            // Created suspended: sleep until woken, and leave when woken to terminate.
            std::unique_lock Lock(FMutex);
            FWake.wait(Lock, [this] { return FPendingWakes > 0 || Terminated(); });
            if (Terminated()) return;
            --FPendingWakes;
            // A copy, because the worker refreshes the handlers at the next Start.
            OnPlayEnd = FHandlers.OnPlayEnd;
        }
        if (!OnPlayEnd) continue;
        CatchToMessage([&] { OnPlayEnd(this); }, FReportError);
    }
}
