/*
 * Checks what the message functions put on screen and on which thread. Each test makes a
 * TBoxWatcher before the call, because a box shown on the GUI thread holds the call until it is
 * closed; the watcher's Shown list then holds what appeared, in order. Calls from another thread
 * take a second path: they return at once, and the boxes appear only when the GUI thread next
 * handles events.
 */
#include "document/MessageBoxes.h"
#include "BoxWatcher.h"
#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(MessageBoxes, ErrorMessageIsACriticalBoxCaptionedWithTheApplicationTitle) {
    TBoxWatcher watcher;
    ShowErrorMessage(QStringLiteral("デバイスを開けません"));
    ASSERT_EQ(watcher.Shown.size(), 1u); // shown and closed before returning
    const TShownBox& box = watcher.Shown[0];
    EXPECT_EQ(box.Title, QGuiApplication::applicationDisplayName());
    EXPECT_EQ(box.Text, QStringLiteral("デバイスを開けません"));
    EXPECT_EQ(box.Icon, QMessageBox::Critical);
    EXPECT_EQ(box.Buttons, QMessageBox::Ok);
}

TEST(MessageBoxes, WarningIsTheToolkitWarningBoxWithOneOkButton) {
    TBoxWatcher watcher;
    ShowWarningMessage(QStringLiteral("このファイルはWAVEファイルではありません."));
    ASSERT_EQ(watcher.Shown.size(), 1u);
    const TShownBox& box = watcher.Shown[0];
    EXPECT_EQ(box.Title, QStringLiteral("警告"));
    EXPECT_EQ(box.Text, QStringLiteral("このファイルはWAVEファイルではありません."));
    EXPECT_EQ(box.Icon, QMessageBox::Warning);
    EXPECT_EQ(box.Buttons, QMessageBox::Ok);
}

TEST(MessageBoxes, ShowErrorFromAnyThreadOnTheGuiThreadShowsTheBoxBeforeReturning) {
    TBoxWatcher watcher;
    ShowErrorFromAnyThread("再生できません");
    ASSERT_EQ(watcher.Shown.size(), 1u);
    EXPECT_EQ(watcher.Shown[0].Text, QStringLiteral("再生できません"));
}

// The worker must not wait for the user: the box comes up later on the GUI thread.
TEST(MessageBoxes, ShowErrorFromAnyThreadFromAnotherThreadQueuesTheBoxOntoTheGuiThread) {
    TBoxWatcher watcher;
    std::thread worker([] {
        ShowErrorFromAnyThread("出力デバイスのエラー 1");
        ShowErrorFromAnyThread("出力デバイスのエラー 2");
    });
    // The join blocks the GUI thread without handling events, so a call that waited for its box
    // would deadlock here. It also makes the empty list below certain: both boxes are still
    // queued.
    worker.join();
    EXPECT_TRUE(watcher.Shown.empty());

    ASSERT_TRUE(watcher.WaitFor(2));
    EXPECT_EQ(watcher.Shown[0].Text, QStringLiteral("出力デバイスのエラー 1"));
    EXPECT_EQ(watcher.Shown[1].Text, QStringLiteral("出力デバイスのエラー 2"));
    for (const TShownBox& box : watcher.Shown) {
        EXPECT_TRUE(box.OnGuiThread);
        EXPECT_EQ(box.Icon, QMessageBox::Critical);
        EXPECT_EQ(box.Title, QGuiApplication::applicationDisplayName());
    }
}

} // namespace
