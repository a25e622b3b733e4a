// The drawing helper: the two parts of a redraw, one on each thread, both finished before
// RunBoth returns, and the exceptions of either part brought back to the caller.
#include "document/DrawHelper.h"
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

TEST(DrawHelper, ThereRunsOnAnotherThreadAndIsDoneWhenRunBothReturns) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper thread";
    TDrawHelper helper;
    for (int round = 0; round < 50; ++round) {
        std::thread::id here, there;
        bool thereDone = false;
        helper.RunBoth([&] { here = std::this_thread::get_id(); },
                       [&] {
                           there = std::this_thread::get_id();
                           // Still at work after Here has long finished.
                           std::this_thread::sleep_for(std::chrono::microseconds(round * 20));
                           thereDone = true;
                       });
        EXPECT_EQ(here, std::this_thread::get_id());
        EXPECT_NE(there, here);
        EXPECT_TRUE(thereDone) << round;
    }
}

TEST(DrawHelper, BothPartsRunAtOnce) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: no helper thread";
    TDrawHelper helper;
    // Each part waits until the other has started: run one after the other they would wait
    // for ever, so each gives up after a while and says so.
    std::atomic<int> started{0};
    const auto meet = [&] {
        ++started;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        return started == 2;
    };
    bool hereMet = false, thereMet = false;
    helper.RunBoth([&] { hereMet = meet(); }, [&] { thereMet = meet(); });
    EXPECT_TRUE(hereMet);
    EXPECT_TRUE(thereMet);
}

TEST(DrawHelper, ExceptionsOfEitherPartReachTheCallerHeresFirst) {
    TDrawHelper helper;
    const auto failing = [](const char* Text) {
        return [Text] { throw std::runtime_error(Text); };
    };
    const auto nothing = [] {};
    const auto messageOf = [&](const std::function<void()>& Here,
                               const std::function<void()>& There) -> std::string {
        try {
            helper.RunBoth(Here, There);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "none";
    };
    EXPECT_EQ(messageOf(failing("here"), nothing), "here");
    EXPECT_EQ(messageOf(nothing, failing("there")), "there");
    EXPECT_EQ(messageOf(failing("here"), failing("there")), "here");
    // A failure does not stop the helper from taking the next redraw.
    int runs = 0;
    helper.RunBoth([&] { ++runs; }, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

} // namespace
