/*
 * Checks when OnPlayEnd fires and on which thread. A playback whose data runs out closes the
 * device and fires OnPlayStop on the worker, and a separate end thread is then woken to call
 * OnPlayEnd; a playback cut short by Stop or by another Play fires OnPlayStop alone. PlayOut
 * finishes the buffers to bring about the natural end. The tests then wait on Log or on the
 * reported errors, because the end thread runs in its own time.
 */
#include "OutputTestSupport.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using EndNotification = OutputTest;

TEST_F(EndNotification, NaturalEndWithoutStopOrEndHandlers) {
    UseFastFormat(2);
    Log.Attach(*Pcm, MakeBlocks(3, 2048), false);
    Pcm->OnPlayStop = nullptr;
    Pcm->Play();
    PlayOut();
    EXPECT_EQ(Log.Count("PlayStart"), 1u);
    EXPECT_EQ(Device->Played(), Concat(Log.Blocks()));
    EXPECT_FALSE(Device->IsOpen());
    EXPECT_TRUE(WorkerErrors().empty());
}

// Playback ended any other way fires no OnPlayEnd. Seen through the next natural end: the
// end thread delivers in order, so a stray OnPlayEnd would come before that one.
TEST_F(EndNotification, OnlyANaturalEndFiresPlayEnd) {
    struct TCase {
        const char* Name;
        std::function<void()> End;
    };
    const TCase cases[] = {
        {"Stop while playing", [&] { Pcm->Stop(); }},
        {"Stop while paused",
         [&] {
             Pcm->TogglePause();
             Pcm->Stop();
         }},
        {"Play while playing", [&] { Pcm->Play(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        UseFastFormat(4);
        Log.Attach(*Pcm, MakeBlocks(100, 2048));
        Log.Clear();
        Pcm->Play();
        ASSERT_TRUE(Log.WaitFor("PlayStart"));
        c.End();
        // Needed for the last case, whose second Play is still running; after the first two cases
        // it does nothing.
        Pcm->Stop();
        ASSERT_TRUE(Log.WaitFor("PlayStop"));

        // The log is not cleared here, so the count of one PlayEnd below covers both playbacks of
        // this pass.
        Log.Attach(*Pcm, MakeBlocks(2, 2048));
        Pcm->Play();
        PlayOut();
        ASSERT_TRUE(Log.WaitFor("PlayEnd"));
        EXPECT_EQ(Log.Count("PlayEnd"), 1u);
        EXPECT_EQ(Log.Names().back(), "PlayEnd");
    }
    EXPECT_TRUE(WorkerErrors().empty());
}

// Each natural end wakes the end thread once: one OnPlayEnd per playback, after its
// OnPlayStop, always from the end thread.
TEST_F(EndNotification, OnePlayEndPerNaturalEndFromTheEndThread) {
    UseFastFormat(2);
    for (int round = 0; round < 3; ++round) {
        Log.Attach(*Pcm, MakeBlocks(3, 2048));
        Pcm->Play();
        PlayOut();
        // The log keeps growing over the rounds, so round 0 waits for one PlayEnd and round 2 for
        // three.
        ASSERT_TRUE(Log.WaitFor("PlayEnd", static_cast<size_t>(round + 1)));
    }
    const auto entries = Log.Entries();
    std::vector<TEventLog::TEntry> ends;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].Name != "PlayEnd") continue;
        ASSERT_GT(i, 0u);
        // Waiting for PlayEnd before the next Play keeps the rounds apart in the log, so the entry
        // before it has to be this playback's PlayStop.
        EXPECT_EQ(entries[i - 1].Name, "PlayStop");
        EXPECT_NE(entries[i].Thread, entries[i - 1].Thread);
        ends.push_back(entries[i]);
    }
    ASSERT_EQ(ends.size(), 3u);
    for (const auto& end : ends) {
        EXPECT_NE(end.Sender, Pcm->Worker());
        // One end thread serves the three playbacks; a new thread for each would show up here.
        EXPECT_EQ(end.Sender, ends[0].Sender);
        EXPECT_EQ(end.Thread, ends[0].Thread);
    }
    EXPECT_TRUE(WorkerErrors().empty());
}

// A failing OnPlayEnd is reported once per end, from the end thread, whatever it throws;
// the component plays on.
TEST_F(EndNotification, FailingPlayEndHandlerIsReportedFromTheEndThread) {
    struct TCase {
        const char* Name;
        std::function<void()> Throw;
        const char* Message;
    };
    const TCase cases[] = {
        {"an exception", [] { throw std::runtime_error("end failed"); }, "end failed"},
        {"not an exception", [] { throw 42; }, "不明なエラーが発生しました"},
    };
    std::mutex threadMutex; // protects reportThreads, written on the end thread
    std::vector<std::thread::id> reportThreads;
    // Replaces the fixture's handler to record the thread as well; it has to go on filling Errors,
    // which WorkerErrors reads.
    Pcm->SetOnWorkerError([&](const std::string& Message) {
        {
            std::lock_guard lock(ErrorMutex);
            Errors.push_back(Message);
        }
        std::lock_guard lock(threadMutex);
        reportThreads.push_back(std::this_thread::get_id());
    });
    UseFastFormat(2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearWorkerErrors();
        std::thread::id endThread;
        Pcm->OnPlayEnd = [&](TThread*) {
            endThread = std::this_thread::get_id();
            c.Throw();
        };
        for (int round = 1; round <= 2; ++round) {
            // The false keeps Log from replacing the OnPlayEnd handler set above. Two rounds show
            // that the end thread survives the first throw.
            Log.Attach(*Pcm, MakeBlocks(2, 2048), false);
            Pcm->Play();
            PlayOut();
            ASSERT_TRUE(
                WaitUntil([&] { return WorkerErrors().size() == static_cast<size_t>(round); }));
        }
        EXPECT_EQ(WorkerErrors(), (std::vector<std::string>{c.Message, c.Message}));
        std::lock_guard lock(threadMutex);
        EXPECT_EQ(reportThreads.back(), endThread);
        EXPECT_NE(endThread, std::this_thread::get_id());
    }
}

} // namespace
