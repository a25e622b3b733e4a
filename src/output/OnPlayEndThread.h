#pragma once
#include "output/OutputEvents.h"
#include "output/TThread.h"

#include <condition_variable>
#include <mutex>

// Delivers OnPlayEnd on a thread of its own, once per wake-up.
class TOnPlayEndThread : public TThread {
public:
    explicit TOnPlayEndThread(TErrorNotify Report);
    ~TOnPlayEndThread() override;

    // Thread: the worker, at each Start.
    void SetHandlers(const TLowLVPCMHandlers& NewHandlers);
    // Wakes the thread for one OnPlayEnd. Thread: the worker, at the natural end.
    void Resume() noexcept;

protected:
    void Execute() override;
    void WakeForTerminate() noexcept override;

private:
    TErrorNotify ReportFailure;
    // Protects PendingWakes and Handlers, which the worker sets and this thread reads.
    std::mutex Mutex;
    std::condition_variable Wake;
    unsigned PendingWakes = 0;
    TLowLVPCMHandlers Handlers;
};
