#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// A thread object with a terminate request, in the manner of the toolkit thread class the
// output component is built on. A derived class calls Start() at the end of its constructor
// and Terminate() + WaitFor() in its destructor, before its own members go away.
class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    virtual ~TThread();

    // Thread: any, as are the getters; WaitFor from any thread but this one.
    void Terminate() noexcept;
    bool Terminated() const { return TerminateRequested.load(std::memory_order_acquire); }
    // Blocks until Execute has returned.
    void WaitFor();
    bool Finished() const { return ExecuteReturned.load(std::memory_order_acquire); }
    bool IsCurrentThread() const { return std::this_thread::get_id() == Thread.get_id(); }
    std::thread::native_handle_type NativeHandle() { return Thread.native_handle(); }

protected:
    // Priority steps above the process's normal level (best effort: raising needs a
    // privilege many desktops do not grant, and the thread runs fine without it).
    void Start(int PriorityStepsAboveNormal = 0);
    virtual void Execute() = 0;
    // Sleeps, but returns at once when Terminate is called. 0 just yields.
    void SleepFor(std::chrono::milliseconds Duration);
    // Called by Terminate so a thread waiting on its own condition can wake up.
    virtual void WakeForTerminate() noexcept {}

private:
    void Run(int PriorityStepsAboveNormal);

    std::thread Thread;
    std::atomic<bool> TerminateRequested{false};
    std::atomic<bool> ExecuteReturned{false};
    // Protects the terminate request against a SleepFor that is about to wait, so the wake-up
    // is not lost.
    std::mutex SleepMutex;
    std::condition_variable SleepWake;
};
