#include "OutputTestSupport.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"
#include "output/OutputUserHooks.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Records what reaches each hook; installs them for its lifetime, as the program's start-up does.
class UserHooksTest : public ::testing::Test {
protected:
    void SetUp() override { SetOutputUserHooks(Recording("process")); }
    void TearDown() override { SetOutputUserHooks({}); }

    TOutputUserHooks Recording(const std::string& Who) {
        TOutputUserHooks hooks;
        hooks.DeviceUnavailable = [this, Who](const std::string& Text, const std::string& Caption,
                                              const std::string&) {
            Add(Who + " box: " + Text + " / " + Caption);
        };
        hooks.WorkerError = [this, Who](const std::string& Message) {
            Add(Who + " error: " + Message);
        };
        return hooks;
    }

    void Add(const std::string& Line) {
        std::lock_guard lock(Mutex);
        Lines.push_back(Line);
    }

    std::vector<std::string> Seen() {
        std::lock_guard lock(Mutex);
        return Lines;
    }

    // Makes the component refuse its device, then fail on the worker, and waits for both.
    void FailBothWays(TLowLVPCM& Pcm, TTestWaveOut& Device, size_t ExpectLines) {
        Pcm.OnBufferEmpty = [](TThread*) { throw std::runtime_error("mix failed"); };
        Device.SetOpenResult(WAVERR_BADFORMAT);
        Pcm.Play();
        Device.SetOpenResult(MMSYSERR_NOERROR);
        Pcm.Play();
        ASSERT_TRUE(WaitUntil([&] { return Seen().size() >= ExpectLines; }));
    }

    std::mutex Mutex; // protects Lines, written by the caller's and the worker's threads
    std::vector<std::string> Lines;
};

TEST_F(UserHooksTest, ComponentsMadeAfterInstallingReachTheUserThroughTheHooks) {
    auto owned = std::make_unique<TTestWaveOut>();
    TTestWaveOut& device = *owned;
    TLowLVPCM pcm(std::move(owned));
    FailBothWays(pcm, device, 2);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "process box: Wave デバイスを使用できません / Error",
                          "process error: mix failed",
                      }));
}

TEST_F(UserHooksTest, AComponentsOwnNotificationsReplaceTheHooks) {
    auto owned = std::make_unique<TTestWaveOut>();
    TTestWaveOut& device = *owned;
    TLowLVPCM pcm(std::move(owned));
    const TOutputUserHooks own = Recording("own");
    pcm.OnDeviceUnavailable = own.DeviceUnavailable;
    pcm.SetOnWorkerError(own.WorkerError);
    FailBothWays(pcm, device, 2);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "own box: Wave デバイスを使用できません / Error",
                          "own error: mix failed",
                      }));
}

// The hooks are read when a component is made: one made earlier keeps what it had, one made
// after they are removed tells nobody.
TEST_F(UserHooksTest, HooksApplyFromTheNextComponentOn) {
    auto ownedEarly = std::make_unique<TTestWaveOut>();
    TTestWaveOut& earlyDevice = *ownedEarly;
    TLowLVPCM early(std::move(ownedEarly));

    SetOutputUserHooks(Recording("second"));
    auto ownedLate = std::make_unique<TTestWaveOut>();
    TTestWaveOut& lateDevice = *ownedLate;
    TLowLVPCM late(std::move(ownedLate));

    FailBothWays(early, earlyDevice, 2);
    FailBothWays(late, lateDevice, 4);
    EXPECT_EQ(Seen(), (std::vector<std::string>{
                          "process box: Wave デバイスを使用できません / Error",
                          "process error: mix failed",
                          "second box: Wave デバイスを使用できません / Error",
                          "second error: mix failed",
                      }));

    SetOutputUserHooks({});
    auto ownedSilent = std::make_unique<TTestWaveOut>();
    TLowLVPCM silent(std::move(ownedSilent));
    EXPECT_FALSE(silent.OnDeviceUnavailable);
}

// Installing on one thread while components are made on another (checked by the thread
// sanitizer build).
TEST_F(UserHooksTest, InstallingWhileComponentsAreMadeElsewhereIsSafe) {
    std::thread installer([&] {
        for (int i = 0; i < 200; ++i)
            SetOutputUserHooks(Recording(i % 2 ? "odd" : "even"));
    });
    for (int i = 0; i < 20; ++i) {
        TLowLVPCM pcm(std::make_unique<TTestWaveOut>());
        EXPECT_TRUE(pcm.OnDeviceUnavailable);
    }
    installer.join();
}

} // namespace
