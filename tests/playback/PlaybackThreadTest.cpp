// Under the thread sanitizer: a document plays through a device that finishes its buffers in
// real time while the GUI thread scrolls, redraws the overview (which mixes the same tracks
// into buffers of its own) and reads the cursor for the status bar and the play line.
#include "PlaybackTestSupport.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "document/UEditForm.h"
#include "document/UOption.h"
#include "output/LowLVPCM.h"
#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PlaybackThreads, TheGuiDrawsAndReadsTheCursorWhileTheWorkerMixes) {
    testwav::TempDir dir;
    SetSettingsFilePathForTests(QString::fromStdString(dir.Path("sorvane.ini")));
    auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
    TTestWaveOut& device = *owned;
    TEditForm doc(nullptr, std::move(owned));
    doc.show();
    doc.resize(1000, 600);
    QApplication::processEvents();
    for (int track = 0; track < 4; ++track) {
        const std::string path = dir.Write(
            "t" + std::to_string(track) + ".wav",
            testwav::Canonical(2, 22050, 16,
                               testwav::Pattern(2, 16, 22050 + 4410 * static_cast<uint32_t>(track),
                                                static_cast<uint32_t>(track + 1))));
        doc.Tracks[static_cast<size_t>(track)]->LaySource(FindOrOpenSource(path));
    }
    doc.OutputFormat.Assign(MakeWavFmt(2, 22050, 16));
    doc.OutBufferSize = 2048; // about 23 ms a buffer: many refills in the run
    doc.OutBufferCount = 4;
    doc.UpdateLength();
    doc.SetScale(0.001L); // wider than the window, so there is room to scroll
    ASSERT_GT(doc.ScrollBar1->maximum(), 100);

    doc.PlayCommand(0);
    int scrolls = 0;
    int cursorReads = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (doc.LowLVPCM1->lhWaveOut() != 0 && std::chrono::steady_clock::now() < deadline) {
        QScrollBar& bar = *doc.ScrollBar1;
        bar.setValue(bar.value() + 10 > bar.maximum() ? 0 : bar.value() + 10);
        ++scrolls;
        if (scrolls % 20 == 0) doc.FormPaint();
        doc.UpdateStatusBar();
        doc.ShowPlayLine(doc.Position.Get());
        cursorReads += 2;
        QApplication::processEvents(); // the play timer
    }
    ASSERT_EQ(doc.LowLVPCM1->lhWaveOut(), 0) << "playback did not end";
    EXPECT_GT(scrolls, 20);
    EXPECT_GT(cursorReads, 40);
    const std::vector<uint8_t> played = device.Played();
    const std::vector<uint8_t> mix = SavedMix(doc, dir.Path("mix.wav"));
    ASSERT_EQ(played.size(), mix.size());
    EXPECT_TRUE(played == mix) << "what played differs from the mix";
    SetSettingsFilePathForTests({});
}

} // namespace

int main(int argc, char** argv) {
    return RunPlaybackTests(argc, argv, nullptr);
}
