// Two threads draw whole-column peaks of one source while its summary is being built on the
// builder's thread: every drawing is the one that reads every frame.
#include "PeakSummaryFixture.h"
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace testwav;

TEST(PeakSummaryThreads, DrawingWhileTheSummaryIsBuiltDrawsAsReadingEveryFrame) {
    TClipUnitScope unit;
    TempDir dir;
    TWavStream* source = FindOrOpenSource(WriteSound(dir, "long", {2, 48000, 16, false}, 30));
    TOnsetu clip;
    clip.SetSource(source);
    clip.VolumeEnd = 40;
    clip.WholeColumnPeaks = true;
    clip.SetScale(0.25L);
    TRecordingCanvas read;
    {
        TWithoutSummaries without;
        DrawTall(clip, read, 130, 0.5L);
    }
    std::atomic<int> failures{0};
    const auto drawer = [&] {
        for (int round = 0; round < 12; ++round) {
            TRecordingCanvas canvas;
            DrawTall(clip, canvas, 130, 0.5L);
            if (canvas.Calls != read.Calls) ++failures;
        }
    };
    std::thread other(drawer);
    drawer();
    other.join();
    EXPECT_EQ(failures.load(), 0);

    PeakSummaries->WaitIdle();
    const auto summary = PeakSummaries->Find(*source);
    ASSERT_TRUE(summary);
    const uint64_t served = summary->BlocksServed();
    drawer();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(summary->BlocksServed(), served);
}
