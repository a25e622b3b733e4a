#include "OutputTestSupport.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The pool test asks for more memory than exists; the sanitizers should let the
// allocation fail as it would in the program rather than abort.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

using Failures = OutputTest;

TEST_F(Failures, RefusedOpenNotifiesOnTheCallersThreadAndStaysStopped) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(10, 2048));
    Device->SetOpenResult(WAVERR_BADFORMAT);
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<std::thread::id> threads;
    Pcm->OnDeviceUnavailable = [&](const std::string& Text, const std::string& Caption,
                                   const std::string&) {
        boxes.emplace_back(Text, Caption);
        threads.push_back(std::this_thread::get_id());
        EXPECT_EQ(Pcm->lhWaveOut(), 0);
    };
    Pcm->Play();
    ASSERT_EQ(boxes.size(), 1u); // shown before Play returned
    EXPECT_EQ(boxes[0].first, "Wave デバイスを使用できません");
    EXPECT_EQ(boxes[0].second, "Error");
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    Pcm->Play();
    EXPECT_EQ(boxes.size(), 2u); // once per Start
    Settle();
    EXPECT_TRUE(Stopped());
    EXPECT_TRUE(Log.Entries().empty());

    Device->SetOpenResult(MMSYSERR_NOERROR);
    Pcm->Play();
    EXPECT_TRUE(Log.WaitFor("PlayStart"));
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(WorkerErrors().empty());
}

// A failure on the worker is reported once, releases the caller, and leaves the
// component able to play again; commands meanwhile return at once.
TEST_F(Failures, WorkerFailuresAreReportedOnceAndTheWorkerStaysUsable) {
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        std::function<void()> Act;
        const char* Message;
        bool PlayStopExpected;
    };
    const std::vector<TCase> cases = {
        {"reset fails on Stop", [&] { Device->SetResetResult(MMSYSERR_ERROR); },
         [&] { Pcm->Stop(); }, "演奏を終了できません。", false},
        {"close fails on Stop", [&] { Device->SetCloseResult(MMSYSERR_ERROR); },
         [&] { Pcm->Stop(); }, "Wave デバイスを開放できません。", false},
        {"reset fails at the natural end", [&] { Device->SetResetResult(MMSYSERR_ERROR); },
         [&] { ASSERT_TRUE(WaitUntil([&] { return Device->Complete(1) == 0 && Stopped(); })); },
         "演奏を終了できません。", false},
        {"handler fails",
         [&] {
             Log.Attach(*Pcm, {});
             Pcm->OnBufferEmpty = [](TThread*) { throw std::runtime_error("mix failed"); };
         },
         [&] {}, "mix failed", false},
        {"pool cannot be had",
         [&] {
             Pcm->SetBufferSize(0xFFFFFFFFu);
             Pcm->SetNumOfBuffers(1023);
         },
         [&] {}, "メモリが足りません", false},
        // A device that fails (unplugged, or failing again and again) finishes no more
        // buffers: the worker ends the playback itself.
        {"device fails while playing", [&] { Log.Attach(*Pcm, MakeBlocks(100, 2048)); },
         [&] {
             ASSERT_EQ(Device->Complete(2), 2u);
             ASSERT_TRUE(Log.WaitFor("BufferEmpty", 6));
             Device->FailNow();
         },
         "Wave デバイスを使用できません", true},
        {"device fails while the first blocks are asked for",
         [&] {
             auto feed = Pcm->OnBufferEmpty;
             Pcm->OnBufferEmpty = [this, feed](TThread* Sender) {
                 Device->FailNow();
                 feed(Sender);
             };
         },
         [&] {}, "Wave デバイスを使用できません", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseFastFormat(4);
        Log.Attach(*Pcm, MakeBlocks(3, 2048));
        Log.Clear();
        ClearWorkerErrors();
        c.Arrange();
        Pcm->Play();
        c.Act();
        ASSERT_TRUE(WaitUntil([&] { return !WorkerErrors().empty(); }));
        Settle();
        EXPECT_EQ(WorkerErrors(), std::vector<std::string>{c.Message});
        EXPECT_TRUE(Stopped());
        EXPECT_FALSE(Device->IsOpen());
        EXPECT_EQ(Log.Count("PlayStop"), c.PlayStopExpected ? 1u : 0u);
        Pcm->Stop();
        Pcm->TogglePause();

        // Usable again with a sound device; the one OnPlayEnd is this playback's own.
        Device->SetResetResult(MMSYSERR_NOERROR);
        Device->SetCloseResult(MMSYSERR_NOERROR);
        UseFastFormat(4);
        Log.Attach(*Pcm, MakeBlocks(3, 2048));
        Pcm->Play();
        PlayOut();
        EXPECT_TRUE(Log.WaitFor("PlayEnd"));
        EXPECT_EQ(Log.Count("PlayEnd"), 1u);
        EXPECT_EQ(WorkerErrors().size(), 1u);
    }
}

TEST_F(Failures, HandlerFailureWhilePlayingStopsPlaybackWithPlayStop) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(4, 2048));
    auto feed = Pcm->OnBufferEmpty;
    Pcm->OnBufferEmpty = [&, feed](TThread* Sender) {
        if (Log.BlocksHandedOver() == 4) throw std::runtime_error("mix failed");
        feed(Sender);
    };
    Pcm->Play();
    Device->Complete(1);
    ASSERT_TRUE(WaitUntil([&] { return !WorkerErrors().empty(); }));
    EXPECT_EQ(WorkerErrors(), std::vector<std::string>{"mix failed"});
    EXPECT_TRUE(Log.WaitFor("PlayStop"));
    EXPECT_TRUE(Stopped());
    EXPECT_EQ(Log.Count("PlayEnd"), 0u);
}

#ifndef NDEBUG
// Write belongs inside OnBufferEmpty, on the worker; from any other thread a debug build
// stops at once instead of racing the worker for the slots.
TEST(FailuresDeathTest, WriteFromAnotherThreadStopsADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            TLowLVPCM pcm(std::make_unique<TTestWaveOut>());
            const char block[4] = {};
            pcm.Write(block, sizeof block);
        },
        "OnBufferEmpty, on the output worker");
}
#endif

} // namespace
