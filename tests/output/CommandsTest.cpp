/*
 * Sends play, pause, resume and stop commands in the different states of the component and checks
 * what reaches the device and the log. A command is carried out on the worker while the caller
 * waits, so state, handle and device calls are read directly after it. Events and buffer requests
 * are awaited, or given time through Settle where nothing may happen.
 */
#include "OutputTestSupport.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Commands = OutputTest;

TEST_F(Commands, TogglePauseTwiceReturnsToPlaying) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));

    Pcm->TogglePause();
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPaused);
    EXPECT_TRUE(Device->IsPaused());
    EXPECT_NE(Pcm->lhWaveOut(), 0);
    // While paused no finished buffer is looked at.
    const size_t asked = Log.Count("BufferEmpty");
    Device->Complete(1);
    Settle();
    EXPECT_EQ(Log.Count("BufferEmpty"), asked);

    Pcm->TogglePause();
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPlaying);
    EXPECT_FALSE(Device->IsPaused());
    // The buffer finished during the pause is noticed now, which gives one more request.
    EXPECT_TRUE(Log.WaitFor("BufferEmpty", asked + 1));
}

TEST_F(Commands, RestartWhilePlayingAndPauseWhilePausedAreIgnored) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    const auto callsOf = [&](const std::string& Name) {
        const auto calls = Device->Calls();
        return std::count(calls.begin(), calls.end(), Name);
    };
    // Play has already issued a Restart of its own, so the checks compare against this count
    // rather than zero.
    const auto restarts = callsOf("Restart");
    Pcm->Resume();
    EXPECT_EQ(callsOf("Restart"), restarts);
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPlaying);

    Pcm->TogglePause();
    const auto pauses = callsOf("Pause");
    // TogglePause would resume here, so the pause command is sent to the worker directly.
    Pcm->Worker()->SendCommand(TLowLVPCMThread::cmdPause);
    EXPECT_EQ(callsOf("Pause"), pauses);
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPaused);

    Pcm->Resume();
    EXPECT_EQ(callsOf("Restart"), restarts + 1);
    EXPECT_EQ(Pcm->Worker()->State(), TLowLVPCMThread::stPlaying);
}

TEST_F(Commands, StopWhilePausedClosesAndFiresOnlyPlayStop) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    Pcm->TogglePause();
    Pcm->Stop();
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
    EXPECT_FALSE(Device->IsOpen());
    ASSERT_TRUE(Log.WaitFor("PlayStop"));
    Settle();
    EXPECT_EQ(Log.Count("PlayEnd"), 0u);
    EXPECT_EQ(Log.Count("PlayStop"), 1u);
}

TEST_F(Commands, CommandsWhileStoppedDoNothing) {
    Log.Attach(*Pcm, MakeBlocks(3, 100));
    Pcm->Stop();
    Pcm->TogglePause();
    Pcm->Resume();
    Settle();
    EXPECT_TRUE(Log.Entries().empty());
    EXPECT_TRUE(Device->Calls().empty());
    EXPECT_TRUE(Stopped());
}

TEST_F(Commands, PlayWhilePlayingStopsTheOldPlaybackFirst) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));
    const int32_t first = Pcm->lhWaveOut();
    // From here the log holds what the second Play causes, beginning with the PlayStop of the old
    // playback.
    Log.Clear();

    // Changed while four buffers are in use; it takes effect with the next Play, which asks for
    // two blocks.
    Pcm->SetNumOfBuffers(2);
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));
    EXPECT_EQ(Log.Names(),
              (std::vector<std::string>{"PlayStop", "BufferEmpty", "BufferEmpty", "PlayStart"}));
    const int32_t second = Pcm->lhWaveOut();
    EXPECT_NE(second, 0);
    EXPECT_NE(second, first);
    const auto calls = Device->Calls();
    const std::vector<std::string> tail(calls.end() - 7, calls.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Reset", "Close", "Open", "Pause", "Write", "Write",
                                              "Restart"}));
}

TEST_F(Commands, CommandFromAHandlerIsRefusedInsteadOfWaitingForEver) {
    UseFastFormat(2);
    Log.Attach(*Pcm, {});
    std::string refused;
    Pcm->OnPlayStart = [&](TThread*) {
        try {
            // The handler runs on the worker, and a command waits for the worker, so Stop would
            // wait for itself; it throws instead.
            Pcm->Stop();
        } catch (const std::logic_error& e) {
            refused = e.what();
        }
    };
    Pcm->Play();
    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
    EXPECT_FALSE(refused.empty());
}

TEST_F(Commands, DestroyingWhilePlayingStopsAndCloses) {
    UseFastFormat(4);
    Log.Attach(*Pcm, MakeBlocks(100, 2048));
    Pcm->Play();
    ASSERT_TRUE(Log.WaitFor("PlayStart"));
    Pcm.reset();
    // No wait is needed: the destructor returns after the worker has fired its PlayStop.
    EXPECT_EQ(Log.Count("PlayStop"), 1u);
    EXPECT_EQ(Log.Count("PlayEnd"), 0u);
}

} // namespace
