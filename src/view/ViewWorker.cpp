/*
 * Runs jobs one at a time on a thread of its own and hands their deliveries to the GUI thread.
 * Loop runs each job without the lock, then files its delivery or its exception and queues a call
 * to Deliver; Finish may empty the same queue earlier. Hold cancels, waits for Running to fall and
 * clears what is left, so nothing drawn from the old document arrives later.
 */
#include "view/ViewWorker.h"
#include <QMetaObject>
#include <cassert>
#include <utility>

TViewWorker::TViewWorker(QObject* Owner, TErrorSink Sink)
    : Receiver(Owner), OnError(std::move(Sink)), Thread(&TViewWorker::Loop, this) {}

TViewWorker::~TViewWorker() {
    {
        std::lock_guard lock(Mutex);
        Stopping = true;
        Jobs.clear();
    }
    // Lets a running job return early, since join waits for it, and keeps Loop from queueing a
    // call to this object.
    Cancel = true;
    Wake.notify_one();
    Thread.join();
}

void TViewWorker::Post(TJob Job, TDelivery Delivery) {
    assert(!Held());
    {
        std::lock_guard lock(Mutex);
        Jobs.push_back({std::move(Job), std::move(Delivery)});
    }
    Wake.notify_one();
}

bool TViewWorker::Hold() {
    std::unique_lock lock(Mutex);
    const bool dropped = Running || !Jobs.empty() || !Delivered.empty();
    Jobs.clear();
    Delivered.clear();
    Failure = nullptr;
    Cancel = true;
    Done.wait(lock, [this] { return !Running; });
    // What the cancelled job delivered is of the document as it was.
    Delivered.clear();
    Failure = nullptr;
    // Reset only after the wait: earlier, the job could miss the request to stop and Loop would
    // file its delivery.
    Cancel = false;
    return dropped;
}

TViewWorker::TLasting::TLasting(TViewWorker& Owner) : Worker(Owner) {
    // Only the outermost hold stops the worker; a nested one reports nothing dropped.
    if (Worker.HoldDepth++ == 0) DroppedJobs = Worker.Hold();
}

TViewWorker::TLasting::~TLasting() {
    --Worker.HoldDepth;
}

bool TViewWorker::Busy() const {
    std::lock_guard lock(Mutex);
    return Running || !Jobs.empty() || !Delivered.empty();
}

bool TViewWorker::Finish(std::chrono::steady_clock::duration Budget) {
    const auto deadline = std::chrono::steady_clock::now() + Budget;
    std::unique_lock lock(Mutex);
    for (;;) {
        // Comes before the deadline is looked at, so even a zero Budget delivers what is done.
        while (DeliverOne(lock)) {
        }
        if (!Running && Jobs.empty()) return true;
        if (!Done.wait_until(lock, deadline, [this] {
                return !Delivered.empty() || Failure || (!Running && Jobs.empty());
            }))
            return false;
    }
}

// Runs one delivery (or throws a job's failure) outside the lock; false when there is none.
bool TViewWorker::DeliverOne(std::unique_lock<std::mutex>& Lock) {
    if (Failure) {
        const std::exception_ptr failure = std::exchange(Failure, nullptr);
        Lock.unlock();
        std::rethrow_exception(failure);
    }
    if (Delivered.empty()) return false;
    // Taken off the queue before unlocking, because the delivery may call Hold, which clears the
    // queue.
    TDelivery delivery = std::move(Delivered.front());
    Delivered.pop_front();
    Lock.unlock();
    if (delivery) delivery();
    Lock.lock();
    return true;
}

void TViewWorker::Deliver() {
    std::unique_lock lock(Mutex);
    while (DeliverOne(lock)) {
    }
}

void TViewWorker::Loop() {
    std::unique_lock lock(Mutex);
    for (;;) {
        Wake.wait(lock, [this] { return Stopping || !Jobs.empty(); });
        if (Stopping) return;
        TEntry entry = std::move(Jobs.front());
        Jobs.pop_front();
        Running = true;
        lock.unlock();
        std::exception_ptr failure;
        // An exception leaving the thread's function would end the program.
        try {
            entry.Job(Cancel);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        Running = false;
        if (!Cancel) {
            if (failure)
                Failure = failure;
            else
                Delivered.push_back(std::move(entry.Delivery));
            // If Finish got there first, this call finds an empty queue and does nothing.
            QMetaObject::invokeMethod(
                Receiver,
                [this] {
                    try {
                        Deliver();
                    } catch (const std::exception& e) {
                        OnError(e);
                    }
                },
                Qt::QueuedConnection);
        }
        // Also after a cancelled job, because Hold is waiting for Running to fall.
        Done.notify_all();
    }
}
