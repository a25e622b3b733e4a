// The locate cache shared by the sound worker (rendering) and the GUI thread (drawing).
#include "EditTestWav.h"
#include "RecordingCanvas.h"
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace edittest;

namespace {

// Builds one track of 3000 short clips, then has two threads question it at once and compares the
// answers with those each thread got alone. The seeded generators give both passes of a test the
// same track and the same times.
class LocateThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        WritePatternWav(Dir.Path("src.wav"), 2, 22050, 16, 4 * 22050);
        TWavStream* source = OpenSource(Dir.Path("src.wav"));
        std::mt19937 rng(7);
        for (int i = 0; i < 3000; ++i) {
            // Lengths of 1 to 400 steps put several clip boundaries inside the 512 steps between
            // two play times, so the cache has to move on.
            const Extended len = Steps(std::uniform_int_distribution<int>(1, 400)(rng));
            if (i % 3 == 0) {
                Track.InsertClip(SilenceClip(len), Track.Count(), false);
            } else {
                // The furthest clip ends at step 40000 + 400 = 40400, inside the source's 4 *
                // 11025 = 44100 steps.
                const Extended start = Steps(std::uniform_int_distribution<int>(0, 40000)(rng));
                Track.InsertClip(SourceClip(source, start, len, 200, 100, 10, 90), Track.Count(),
                                 false);
            }
        }
    }

    // Times as a player asks for them (consecutive blocks) and as a view asks (jumps).
    std::vector<Extended> PlayTimes() const {
        std::vector<Extended> out;
        for (Extended t = 0; t < Track.Length; t += Steps(512))
            out.push_back(t);
        return out;
    }
    std::vector<Extended> ViewTimes() const {
        std::vector<Extended> out;
        std::mt19937 rng(11);
        // The times reach 100 steps beyond either end of the track, so out-of-range requests are
        // mixed in too.
        for (int i = 0; i < 3000; ++i)
            out.push_back(Steps(std::uniform_int_distribution<int64_t>(
                -100, static_cast<int64_t>(Track.Length * 11025) + 100)(rng)));
        return out;
    }

    std::vector<TLocation> LocateAll(const std::vector<Extended>& Times) {
        std::vector<TLocation> out;
        for (const Extended t : Times)
            out.push_back(Track.Locate(t));
        return out;
    }

    // Offsets are compared exactly, with no tolerance. Stopping at the first difference keeps one
    // slip from reporting thousands of calls.
    static void ExpectSame(const std::vector<TLocation>& A, const std::vector<TLocation>& B) {
        ASSERT_EQ(A.size(), B.size());
        for (size_t i = 0; i < A.size(); ++i) {
            if (A[i].Index != B[i].Index || A[i].Offset != B[i].Offset) {
                ADD_FAILURE() << "call " << i << " differs";
                return;
            }
        }
    }

    TClipUnitScope Unit;
    TempDir Dir;
    TPart Track{0, nullptr};
};

TEST_F(LocateThreadTest, TwoThreadsLocatingAtOnceGetWhatEachWouldAlone) {
    const auto play = PlayTimes();
    const auto view = ViewTimes();
    std::vector<TLocation> playAlone, viewAlone, playBoth, viewBoth;
    // Joining before the next thread starts keeps the reference runs from overlapping.
    std::thread([&] { playAlone = LocateAll(play); }).join();
    std::thread([&] { viewAlone = LocateAll(view); }).join();

    std::thread worker([&] { playBoth = LocateAll(play); });
    std::thread gui([&] { viewBoth = LocateAll(view); });
    worker.join();
    gui.join();
    ExpectSame(playBoth, playAlone);
    ExpectSame(viewBoth, viewAlone);
}

TEST_F(LocateThreadTest, RenderingOnTheWorkerWhileTheLaneIsDrawn) {
    const TWavFmt fmt = MakeWavFmt(2, 44100, 16);
    const uint32_t block = 2048;
    const uint32_t total = SecToByte(fmt, Track.Length);
    auto renderAll = [&] {
        // The last block may reach past total, so the buffer has one block to spare.
        std::vector<uint8_t> out(total + block, 0);
        for (uint32_t at = 0; at < total; at += block)
            Track.RenderSpan(out.data() + at, fmt, ByteToSec(at, fmt), ByteToSec(block, fmt));
        return out;
    };
    std::vector<uint8_t> alone, during;
    std::thread([&] { alone = renderAll(); }).join();

    std::thread worker([&] { during = renderAll(); });
    TRecordingCanvas canvas;
    size_t calls = 0;
    for (Extended t = 0; t < Track.Length; t += 0.37L) {
        // Emptied on every pass, so the recording doesn't grow with the length of the track.
        canvas.Calls.clear();
        Track.Draw(canvas, {0, 0, 200, 0}, t);
        calls += canvas.Calls.size();
    }
    worker.join();
    EXPECT_GT(calls, 0u);
    EXPECT_EQ(during, alone);
}

} // namespace
