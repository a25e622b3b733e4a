#pragma once
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

// A thread that draws parts of a document's view away from the GUI thread, so that no redraw
// keeps the GUI thread from its events for long, however many tracks or hours it shows. A job
// draws into pictures of its own on the worker; its delivery puts them into the view on the
// GUI thread. Jobs run in the order they were posted.
//
// Shared fields: Jobs, Delivered, Running, Stopping, Failure: written by both threads, under
// Mutex. Cancel: written by the GUI thread (Hold), read by the running job; atomic.
class TViewWorker {
public:
    // Runs on the worker. It reads the document, which the GUI thread does not change
    // meanwhile (it holds the worker first); it stops early when Cancel becomes true.
    using TJob = std::function<void(const std::atomic<bool>& Cancel)>;
    // Runs on the GUI thread once its job is done, unless the worker was held meanwhile.
    using TDelivery = std::function<void()>;

    // Deliveries reach the GUI thread through Receiver's event queue.
    explicit TViewWorker(QObject* Receiver);
    ~TViewWorker();
    TViewWorker(const TViewWorker&) = delete;
    TViewWorker& operator=(const TViewWorker&) = delete;

    // Thread: GUI.
    void Post(TJob Job, TDelivery Delivery);
    // Drops the jobs not yet run and the deliveries not yet made, stops the running job and
    // returns once the worker reads nothing of the document: call it before changing what
    // the jobs read. True when something was dropped. Thread: GUI.
    bool Hold();
    // Delivers what is done, waiting for the jobs still to run for up to Budget; true when
    // nothing is left. An exception of a job is thrown here. Thread: GUI.
    bool Finish(std::chrono::steady_clock::duration Budget);
    // Jobs queued or running, or deliveries not yet made. Thread: GUI.
    bool Busy() const;

private:
    struct TEntry {
        TJob Job;
        TDelivery Delivery;
    };
    void Loop();
    void Deliver(); // Thread: GUI, from Receiver's event queue
    bool DeliverOne(std::unique_lock<std::mutex>& Lock);

    QObject* Receiver;
    mutable std::mutex Mutex; // protects Jobs, Delivered, Running, Stopping, Failure
    std::condition_variable Wake;
    std::condition_variable Done;
    std::deque<TEntry> Jobs;
    std::deque<TDelivery> Delivered;
    bool Running = false;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::atomic<bool> Cancel{false};
    std::thread Thread;
};
