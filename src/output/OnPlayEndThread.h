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

    void SetHandlers(const TLowLVPCMHandlers& NewHandlers);
    void Resume();

protected:
    void Execute() override;
    void WakeForTerminate() override;

private:
    TErrorNotify ReportFailure;
    std::mutex Mutex;
    std::condition_variable Wake;
    unsigned PendingWakes = 0;
    TLowLVPCMHandlers Handlers;
};
