#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A second thread for a document's drawing: one part of a redraw runs there while the GUI
// thread draws another. Started at its first use and stopped with its owner; on a machine of
// one core there is none and both parts run on the caller's thread.
class TDrawHelper {
public:
    TDrawHelper() = default;
    ~TDrawHelper();
    TDrawHelper(const TDrawHelper&) = delete;
    TDrawHelper& operator=(const TDrawHelper&) = delete;

    // Runs There on the helper thread and Here on this one, and returns once both are done.
    // An exception of either is thrown again here, Here's first. Without a helper, Here runs
    // first, then There.
    void RunBoth(const std::function<void()>& Here, const std::function<void()>& There);

private:
    bool Started();
    void Loop();

    std::mutex Mutex; // protects everything below but Thread
    std::condition_variable Wake;
    std::condition_variable Done;
    const std::function<void()>* Job = nullptr;
    bool Finished = false;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::thread Thread;
};
