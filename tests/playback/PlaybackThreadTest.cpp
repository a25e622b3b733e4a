// Under the thread sanitizer: a document plays through a device that finishes its buffers in
// real time while the GUI thread scrolls, redraws the overview (which mixes the same tracks
// into buffers of its own) and reads the cursor for the status bar and the play line.
#include "PlaybackTestSupport.h"
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "document/UEditForm.h"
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

// Tracks 1 to 4 each play a file of their own at 22,050 Hz: a pattern of Frames(track) frames.
template <class F>
void LayFourTracks(TEditForm& Doc, testwav::TempDir& Dir, uint16_t Channels, uint16_t Bits,
                   F&& Frames) {
    for (int track = 0; track < 4; ++track) {
        const std::string path =
            Dir.Write("t" + std::to_string(track) + ".wav",
                      testwav::Canonical(Channels, 22050, Bits,
                                         testwav::Pattern(Channels, Bits, Frames(track),
                                                          static_cast<uint32_t>(track + 1))));
        Doc.LaySourceOn(track, FindOrOpenSource(path));
    }
}

TEST(PlaybackThreads, TheGuiDrawsAndReadsTheCursorWhileTheWorkerMixes) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
    TTestWaveOut& device = *owned;
    // Not shown: the GUI thread draws into the view's images itself below, and the toolkit's
    // own painting of a window (work of Qt's thread pool, invisible to the sanitizer) would
    // only slow the rounds down.
    TEditForm doc(nullptr, std::move(owned));
    doc.resize(500, 400);
    LayFourTracks(doc, dir, 2, 16,
                  [](int Track) { return 22050 + 4410 * static_cast<uint32_t>(Track); });
    doc.OutputFormat.Assign(MakeWavFmt(2, 22050, 16));
    doc.OutBufferSize = 2048; // about 23 ms a buffer: many refills in the run
    doc.OutBufferCount = 4;
    doc.UpdateLength();
    doc.SetScale(0.001L); // wider than the window, so there is room to scroll
    ASSERT_GT(doc.ScrollBar1->maximum(), 100);

    // Played again until the GUI thread has had enough rounds against the worker: under the
    // sanitizer on a busy machine one play may pass in a few rounds.
    int plays = 0;
    int rounds = 0; // of the GUI thread while the output was open
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rounds < 50 && plays < 10 && std::chrono::steady_clock::now() < deadline) {
        doc.SetPosition(0);
        doc.PlayCommand(0);
        ++plays;
        while (doc.LowLVPCM1->lhWaveOut() != 0) {
            QScrollBar& bar = *doc.ScrollBar1;
            bar.setValue(bar.value() + 10 > bar.maximum() ? 0 : bar.value() + 10);
            if (++rounds % 20 == 0) doc.FormPaint();
            doc.UpdateStatusBar();
            doc.ShowPlayLine(doc.Position.Get());
            QApplication::processEvents(); // the play timer and the device's notices
        }
    }
    EXPECT_GT(rounds, 0);
    // Every play sent the whole mix.
    const std::vector<uint8_t> mix = SavedMix(doc, dir.Path("mix.wav"));
    std::vector<uint8_t> expected;
    for (int i = 0; i < plays; ++i)
        expected.insert(expected.end(), mix.begin(), mix.end());
    const std::vector<uint8_t> played = device.Played();
    ASSERT_EQ(played.size(), expected.size());
    EXPECT_TRUE(played == expected) << "what played differs from the mix";
}

// Playing the selected tracks, the worker reads each track's selection while header clicks on
// the GUI thread change it.
TEST(PlaybackThreads, HeaderClicksWhileTheSelectedTracksPlay) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
    TTestWaveOut& device = *owned;
    TEditForm doc(nullptr, std::move(owned));
    doc.resize(500, 400);
    LayFourTracks(doc, dir, 1, 8, [](int) { return uint32_t{22050 / 2}; });
    doc.OutputFormat.Assign(MakeWavFmt(1, 22050, 8));
    doc.OutBufferSize = 512;
    doc.OutBufferCount = 4;
    doc.UpdateLength();
    const int32_t lane = doc.Tracks[0]->LaneHeight;
    doc.Image2MouseDown(Qt::LeftButton, {}, 5, 5); // track 0 by its header

    int rounds = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (rounds < 50 && std::chrono::steady_clock::now() < deadline) {
        doc.PlaySelectionCommand(0);
        while (doc.LowLVPCM1->lhWaveOut() != 0) {
            // Tracks 2 and 3 in and out of the selection, by their headers.
            doc.Image2MouseDown(Qt::LeftButton, {}, 5, lane * (2 + rounds % 2) + 5);
            ++rounds;
            QApplication::processEvents();
        }
    }
    EXPECT_GT(rounds, 0);
    EXPECT_FALSE(device.Played().empty());
    EXPECT_TRUE(doc.Tracks[0]->Selected);
}

} // namespace

int main(int argc, char** argv) {
    return RunPlaybackTests(argc, argv, nullptr);
}
