/*
 * Checks that failures of the wave output become message boxes on the GUI thread, whether the
 * device refuses to open inside Play or its reset fails around Stop. The fixture installs the
 * notifications before a test body builds its Player, and a TBoxWatcher made first records the
 * boxes.
 */
#include "document/OutputNotifications.h"
#include "BoxWatcher.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"
#include <gtest/gtest.h>

namespace {
// Device points to the object that Pcm owns, so it is good only while Pcm lives. The handler
// captures this, so a Player must stay where it was built.
struct Player {
    TTestWaveOut* Device;
    std::unique_ptr<TLowLVPCM> Pcm;
    Player() {
        auto owned = std::make_unique<TTestWaveOut>();
        Device = owned.get();
        Pcm = std::make_unique<TLowLVPCM>(std::move(owned));
        Pcm->OnBufferEmpty = [this](TThread*) {
            const uint8_t block[16] = {};
            Pcm->Write(block, sizeof block);
        };
    }
};

// As the program sets them up: installed before the component is made.
class OutputNotifications : public testing::Test {
protected:
    void SetUp() override { InstallOutputNotifications(); }
    void TearDown() override { RemoveOutputNotifications(); }
};
} // namespace

TEST_F(OutputNotifications, FailedOpenShowsThePlainBoxInsidePlay) {
    TBoxWatcher watcher;
    Player p;
    p.Device->SetOpenResult(WAVERR_BADFORMAT);
    p.Pcm->Play();
    ASSERT_EQ(watcher.Shown.size(), 1u) << "Play returns after the box was closed";
    EXPECT_EQ(watcher.Shown[0].Title, "Error");
    EXPECT_EQ(watcher.Shown[0].Text, "Wave デバイスを使用できません");
    EXPECT_EQ(watcher.Shown[0].Icon, QMessageBox::NoIcon);
    EXPECT_EQ(watcher.Shown[0].Buttons, QMessageBox::Ok);
    EXPECT_TRUE(watcher.Shown[0].OnGuiThread);
    EXPECT_EQ(p.Pcm->lhWaveOut(), 0);
    EXPECT_EQ(p.Pcm->Worker()->State(), TLowLVPCMThread::stStopped);
}

TEST_F(OutputNotifications, WorkerFailureReachesTheUserOnTheGuiThread) {
    TBoxWatcher watcher;
    Player p;
    p.Device->SetResetResult(MMSYSERR_ERROR);
    p.Pcm->Play();
    p.Pcm->Stop(); // returns: the waiting caller is released
    // The box may come after Stop has returned, so the test waits before it reads Shown.
    ASSERT_TRUE(watcher.WaitFor(1));
    EXPECT_EQ(watcher.Shown[0].Text, "演奏を終了できません。");
    EXPECT_EQ(watcher.Shown[0].Icon, QMessageBox::Critical);
    EXPECT_TRUE(watcher.Shown[0].OnGuiThread);
}
