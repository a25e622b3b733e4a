#pragma once
#include "edit/TrackGate.h"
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
class TViewWorker final : public TTrackGate {
public:
    // Runs on the worker. It reads the document, which the GUI thread does not change
    // meanwhile (it holds the worker first); it stops early when Cancel becomes true.
    using TJob = std::function<void(const std::atomic<bool>& Cancel)>;
    // Runs on the GUI thread once its job is done, unless the worker was held meanwhile.
    using TDelivery = std::function<void()>;

    // What a delivery or a job raised, shown on the GUI thread: no error may cross Qt's event
    // loop.
    using TErrorSink = std::function<void(const std::exception&)>;
    // Deliveries reach the GUI thread through Receiver's event queue.
    TViewWorker(QObject* Receiver, TErrorSink OnError);
    ~TViewWorker();
    TViewWorker(const TViewWorker&) = delete;
    TViewWorker& operator=(const TViewWorker&) = delete;

    // Thread: GUI.
    void Post(TJob Job, TDelivery Delivery);
    // Drops the jobs not yet run and the deliveries not yet made, stops the running job and
    // returns once the worker reads nothing of the document: call it before changing what
    // the jobs read. True when something was dropped. Thread: GUI.
    bool Hold();
    // Held from construction to destruction: no job runs, and none may be posted, while any
    // such hold lives; the first one holds the worker as Hold does. What the document's
    // change opens (TEditForm::ChangeView). Thread: GUI.
    class TLasting {
    public:
        explicit TLasting(TViewWorker& Worker);
        ~TLasting();
        TLasting(const TLasting&) = delete;
        TLasting& operator=(const TLasting&) = delete;
        // Whether the first hold dropped something that was to be drawn.
        bool Dropped() const { return DroppedJobs; }

    private:
        TViewWorker& Worker;
        bool DroppedJobs = false;
    };
    // Whether a lasting hold lives. Thread: GUI.
    bool Held() const { return HoldDepth > 0; }
    // The document's tracks may change only while held. Thread: GUI.
    bool MayChange() const override { return Held(); }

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
    TErrorSink OnError;
    mutable std::mutex Mutex; // protects Jobs, Delivered, Running, Stopping, Failure
    std::condition_variable Wake;
    std::condition_variable Done;
    std::deque<TEntry> Jobs;
    std::deque<TDelivery> Delivered;
    bool Running = false;
    bool Stopping = false;
    std::exception_ptr Failure;
    std::atomic<bool> Cancel{false};
    int HoldDepth = 0; // lasting holds; the GUI thread's only
    std::thread Thread;
};
