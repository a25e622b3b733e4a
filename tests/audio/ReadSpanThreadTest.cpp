#include "RecordingCanvas.h"
#include "RunCommand.h"
#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace testwav;

// The sound worker and the GUI thread read one source at the same time; each read must see
// its own span, whole.
TEST(ReadSpanThreads, ConcurrentReadsOfOneSourceStayExact) {
    TempDir dir;
    const Bytes samples = Pattern(2, 16, 44100 * 2, 7);
    TWavStream s;
    s.Open(dir.Write("s.wav", Canonical(2, 44100, 16, samples)));
    ASSERT_EQ(s.Length, 2.0L);

    std::atomic<int> failures{0};
    auto reader = [&](int which) {
        Bytes out(44100 * 4);
        for (int round = 0; round < 200; ++round) {
            const Extended start = ((round * 7 + which * 3) % 19) * 1000 / GridRate;
            const Extended got = s.ReadSpan(out.data(), s.Fmt, start, 500 / GridRate);
            const size_t bytes = s.SecToByte(got);
            const size_t from = s.SecToByte(start);
            if (got <= 0 || !std::equal(out.begin(), out.begin() + bytes, samples.begin() + from))
                ++failures;
        }
    };
    std::thread a(reader, 0), b(reader, 1);
    reader(2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

// Playback walks forward in 2,048-byte blocks while the view reads its own spans elsewhere,
// so the two keep refilling the source's read-ahead under each other: every read still gives
// what the same reads give on one thread.
TEST(ReadSpanThreads, InterleavedBlocksGiveTheBytesOfOneThread) {
    TempDir dir;
    const TWavFmt cd = Format(2, 44100, 16), view = Format(1, 11025, 8);
    const std::string path = dir.Write("s.wav", Canonical(2, 44100, 16, Pattern(2, 16, 44100 * 4)));

    struct TReads {
        TWavFmt To;
        std::vector<Extended> Starts;
        Extended Len;
        std::vector<Bytes> Out{};
        std::vector<Extended> Secs{};
        void Run(TWavStream& S) {
            Out.assign(Starts.size(), Bytes(SecToByte(To, Len) + 64, 0));
            Secs.assign(Starts.size(), 0);
            for (size_t i = 0; i < Starts.size(); ++i)
                Secs[i] = S.ReadSpan(Out[i].data(), To, Starts[i], Len);
        }
    };
    TReads playback{cd, {}, ByteToSec(2048, cd)}, drawing{view, {}, 0.25L};
    for (Extended t = 0; t < 4; t += playback.Len)
        playback.Starts.push_back(t);
    for (int i = 0; i < 160; ++i)
        drawing.Starts.push_back(((i * 37) % 150) / 40.0L);

    TWavStream alone;
    alone.Open(path);
    TReads playbackAlone = playback, drawingAlone = drawing;
    playbackAlone.Run(alone);
    drawingAlone.Run(alone);

    TWavStream shared;
    shared.Open(path);
    std::thread worker([&] { playback.Run(shared); });
    drawing.Run(shared);
    worker.join();
    EXPECT_EQ(playback.Secs, playbackAlone.Secs);
    EXPECT_EQ(playback.Out, playbackAlone.Out);
    EXPECT_EQ(drawing.Secs, drawingAlone.Secs);
    EXPECT_EQ(drawing.Out, drawingAlone.Out);
}

// The view's worker draws lanes while the GUI thread draws others of the same source: each
// thread renders its peaks into a buffer of its own, and every drawing is that of one thread.
TEST(ReadSpanThreads, ClipsDrawOnTwoThreadsAtOnceAsOnOne) {
    TClipUnitScope unit;
    TempDir dir;
    TOnsetu clip;
    clip.SetSource(
        FindOrOpenSource(dir.Write("s.wav", Canonical(1, 22050, 16, Pattern(1, 16, 44100, 3)))));
    clip.SetScale(0.003L);
    clip.WholeColumnPeaks = true;
    TRecordingCanvas alone;
    clip.Draw(alone, {0, 0, 600, 70}, 0.1L, 30, 50, 70, 70);
    std::atomic<int> failures{0};
    auto drawer = [&] {
        for (int round = 0; round < 20; ++round) {
            TRecordingCanvas canvas;
            clip.Draw(canvas, {0, 0, 600, 70}, 0.1L, 30, 50, 70, 70);
            if (canvas.Calls != alone.Calls) ++failures;
        }
    };
    std::thread other(drawer);
    drawer();
    other.join();
    EXPECT_EQ(failures.load(), 0);
}

// The sound worker, the view's worker and the GUI thread read one FLAC or MP3 source at once,
// each at its own places, through one decoder: every read gives what it gives on its own.
TEST(ReadSpanThreads, ThreeThreadsReadOneDecodedSourceAsOneThreadDoes) {
    TempDir dir;
    std::string said;
    const std::string wav = dir.Write("s.wav", Canonical(2, 44100, 16, Pattern(2, 16, 44100 * 6)));
    ASSERT_EQ(RunCommand("flac -s -o '" + dir.Path("s.flac") + "' '" + wav +
                             "' && lame --quiet -b 128 '" + wav + "' '" + dir.Path("s.mp3") + "'",
                         said),
              0)
        << said;
    struct TReads {
        TWavFmt To;
        std::vector<int64_t> Firsts;
        int64_t Count;
        std::vector<Bytes> Out{};
        void Run(TWavStream& S) {
            Out.assign(Firsts.size(), Bytes(size_t(Count) * To.nBlockAlign(), 0));
            for (size_t i = 0; i < Firsts.size(); ++i)
                S.ReadFrames(Out[i].data(), To, Firsts[i], 0, Count);
        }
    };
    const TWavFmt cd = Format(2, 44100, 16);
    TReads playback{cd, {}, 512}, peaks{Format(1, 11025, 8), {}, 110},
        spans{MakeWavFmt(2, 48000, 32, true), {}, 4000};
    for (int64_t f = 0; f + 512 < 44100 * 6; f += 512)
        playback.Firsts.push_back(f);
    for (int i = 0; i < 300; ++i)
        peaks.Firsts.push_back((i * 7919) % (44100 * 5));
    for (int i = 0; i < 100; ++i)
        spans.Firsts.push_back((i * 104729) % (44100 * 5));
    for (const char* name : {"s.flac", "s.mp3"}) {
        SCOPED_TRACE(name);
        TWavStream alone, shared;
        alone.Open(dir.Path(name));
        shared.Open(dir.Path(name));
        ASSERT_TRUE(alone.FileStream);
        TReads playbackAlone = playback, peaksAlone = peaks, spansAlone = spans;
        playbackAlone.Run(alone);
        peaksAlone.Run(alone);
        spansAlone.Run(alone);
        std::thread sound([&] { playback.Run(shared); });
        std::thread view([&] { peaks.Run(shared); });
        spans.Run(shared);
        sound.join();
        view.join();
        EXPECT_TRUE(playback.Out == playbackAlone.Out);
        EXPECT_TRUE(peaks.Out == peaksAlone.Out);
        EXPECT_TRUE(spans.Out == spansAlone.Out);
    }
}
