// The view's worker: jobs run off the GUI thread in order, their deliveries come back to it,
// a hold stops the running job and drops what it would have delivered, and a job's failure
// reaches the GUI thread.
#include "view/ViewWorker.h"
#include <QApplication>
#include <QObject>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A failure reaching the event loop is not expected where these tests deliver.
void Unexpected(const std::exception& Error) {
    ADD_FAILURE() << Error.what();
}

TEST(ViewWorker, JobsRunOffTheGuiThreadInOrderAndDeliverOnIt) {
    QObject receiver;
    TViewWorker worker(&receiver, Unexpected);
    std::vector<int> ran, delivered;
    std::atomic<bool> offThread{true};
    const std::thread::id gui = std::this_thread::get_id();
    for (int i = 0; i < 20; ++i)
        worker.Post(
            [&, i](const std::atomic<bool>&) {
                if (std::this_thread::get_id() == gui) offThread = false;
                ran.push_back(i);
            },
            [&, i] {
                EXPECT_EQ(std::this_thread::get_id(), gui);
                delivered.push_back(i);
            });
    // Through the event loop, as the view gets them.
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (delivered.size() < 20 && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    std::vector<int> order(20);
    for (int i = 0; i < 20; ++i)
        order[static_cast<size_t>(i)] = i;
    EXPECT_EQ(ran, order);
    EXPECT_EQ(delivered, order);
    EXPECT_TRUE(offThread);
    EXPECT_FALSE(worker.Busy());
}

TEST(ViewWorker, HoldStopsTheRunningJobAndDropsWhatWasToCome) {
    QObject receiver;
    TViewWorker worker(&receiver, Unexpected);
    std::atomic<bool> started{false}, sawCancel{false};
    int delivered = 0;
    worker.Post(
        [&](const std::atomic<bool>& Cancel) {
            started = true;
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!Cancel && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            sawCancel = Cancel.load();
        },
        [&] { ++delivered; });
    bool laterRan = false;
    worker.Post([&](const std::atomic<bool>&) { laterRan = true; }, [&] { ++delivered; });
    while (!started)
        std::this_thread::yield();

    EXPECT_TRUE(worker.Hold());
    EXPECT_TRUE(sawCancel); // returned only once the job had stopped
    EXPECT_FALSE(worker.Busy());
    EXPECT_TRUE(worker.Finish(1s));
    QApplication::processEvents();
    EXPECT_EQ(delivered, 0);
    EXPECT_FALSE(laterRan);
    // Nothing left: a hold has nothing to drop, and the worker takes new jobs.
    EXPECT_FALSE(worker.Hold());
    worker.Post([](const std::atomic<bool>&) {}, [&] { ++delivered; });
    EXPECT_TRUE(worker.Finish(30s));
    EXPECT_EQ(delivered, 1);
}

TEST(ViewWorker, FinishWaitsNoLongerThanItsBudgetAndThrowsAJobsFailure) {
    QObject receiver;
    TViewWorker worker(&receiver, Unexpected);
    std::atomic<bool> release{false};
    worker.Post(
        [&](const std::atomic<bool>& Cancel) {
            while (!release && !Cancel)
                std::this_thread::yield();
        },
        [] {});
    EXPECT_FALSE(worker.Finish(20ms));
    EXPECT_TRUE(worker.Busy());
    release = true;
    EXPECT_TRUE(worker.Finish(30s));

    worker.Post([](const std::atomic<bool>&) { throw std::runtime_error("column"); }, [] {});
    EXPECT_THROW(worker.Finish(30s), std::runtime_error);
    EXPECT_FALSE(worker.Busy());
}

} // namespace
