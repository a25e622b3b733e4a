// Track rendering and editing on a track of 10,000 clips, and undo/redo of 1,000 groups.
#include "WavFixture.h"
#include "audio/PeakSummary.h"
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include "edit/CoreUnits.h"
#include "edit/EditHistory.h"
#include "edit/UPart.h"
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int ClipCount = 10000;
constexpr int64_t ClipSteps = 441; // 0.04 s: the track lasts 400 s
Extended Steps(int64_t n) {
    return static_cast<Extended>(n) / 11025.0L;
}

// One 5-second 44,100 Hz 16-bit stereo file that every clip plays a piece of.
class BenchSource {
public:
    BenchSource()
        : Path(Files.Write("edit.wav",
                           testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 5 * 44100)))),
          Source(FindOrOpenSource(Path)) {}
    testwav::TempDir Files;
    TCoreUnits Units;
    std::string Path;
    TWavStream* Source = nullptr;
};

BenchSource& Shared() {
    static BenchSource source;
    return source;
}

// Clips of 0.04 s from all over the source, every fifth one silence, ramps on some.
void Fill(TPart& Track) {
    std::mt19937 rng(1);
    for (int i = 0; i < ClipCount; ++i) {
        auto clip = std::make_unique<TOnsetu>();
        if (i % 5 != 4) {
            clip->SetSource(Shared().Source);
            clip->SetSpan(Steps(std::uniform_int_distribution<int64_t>(0, 50000)(rng)),
                          Steps(ClipSteps));
            clip->VolumeStart = static_cast<uint8_t>(rng());
            clip->BalanceStart = clip->BalanceEnd = static_cast<int8_t>(i % 3 == 0 ? 40 : 0);
        } else {
            clip->SetLength(Steps(ClipSteps));
        }
        Track.InsertClip(std::move(clip), Track.Count(), false);
    }
}

TWavFmt CdFormat() {
    return MakeWavFmt(2, 44100, 16);
}

// Consecutive 2048-byte blocks from a point of the track given in per cent. With
// JumpFirst, the cache is moved back to the start before each block, as a cache shared
// between the view and the player would be.
void RenderBlocksFrom(benchmark::State& state, TPart& track, bool JumpFirst) {
    const TWavFmt fmt = CdFormat();
    std::vector<uint8_t> buffer(2048);
    const Extended block = ByteToSec(2048, fmt);
    const Extended from = track.Length * static_cast<Extended>(state.range(0)) / 100;
    Extended t = from;
    for (auto _ : state) {
        if (JumpFirst) track.Locate(0);
        benchmark::DoNotOptimize(track.RenderSpan(buffer.data(), fmt, t, block));
        t += block;
        if (t + block > track.Length || t > from + 20) t = from; // stay near the point
    }
    state.SetItemsProcessed(state.iterations());
}

// The cost per block stays the same wherever the point lies, as each block starts from the
// cached clip.
void BM_RenderSpanBlocks(benchmark::State& state) {
    TPart track(0, nullptr);
    Fill(track);
    RenderBlocksFrom(state, track, false);
}
BENCHMARK(BM_RenderSpanBlocks)->Arg(0)->Arg(50)->Arg(99);

// The same on a track of silence clips: what the track itself costs per block, without
// reading and scaling samples.
void BM_RenderSpanBlocksSilence(benchmark::State& state) {
    TPart track(0, nullptr);
    for (int i = 0; i < ClipCount; ++i) {
        auto clip = std::make_unique<TOnsetu>();
        clip->SetLength(Steps(ClipSteps));
        track.InsertClip(std::move(clip), track.Count(), false);
    }
    RenderBlocksFrom(state, track, false);
}
BENCHMARK(BM_RenderSpanBlocksSilence)->Arg(0)->Arg(99);

// What the cache saves: the same blocks with the walk starting from the first clip.
void BM_RenderSpanBlocksAfterJump(benchmark::State& state) {
    TPart track(0, nullptr);
    Fill(track);
    RenderBlocksFrom(state, track, true);
}
BENCHMARK(BM_RenderSpanBlocksAfterJump)->Arg(50)->Arg(99);

void BM_SplitAt(benchmark::State& state) {
    THistoryList history;
    TPart track(0, &history);
    Fill(track);
    std::mt19937 rng(2);
    for (auto _ : state) {
        const Extended t =
            Steps(std::uniform_int_distribution<int64_t>(0, ClipCount * ClipSteps)(rng));
        benchmark::DoNotOptimize(track.SplitAt(t));
    }
    state.counters["clips"] = track.Count();
}
BENCHMARK(BM_SplitAt)->Unit(benchmark::kMicrosecond);

// Deletes 1 s (about 25 clips and two splits) from the middle.
void BM_DeleteRange(benchmark::State& state) {
    THistoryList history;
    auto track = std::make_unique<TPart>(0, &history);
    Fill(*track);
    for (auto _ : state) {
        if (track->Count() < ClipCount / 2) {
            state.PauseTiming();
            track->History = nullptr;
            track = std::make_unique<TPart>(0, &history);
            Fill(*track);
            history.clear();
            state.ResumeTiming();
        }
        track->DeleteRange(track->Length / 2, 1);
    }
}
BENCHMARK(BM_DeleteRange)->Unit(benchmark::kMicrosecond);

// A volume ramp over 1 s of the middle: two splits and about 25 clips replaced.
void BM_VolumeRamp(benchmark::State& state) {
    THistoryList history;
    TPart track(0, &history);
    Fill(track);
    const Extended mid = track.Length / 2;
    int v = 0;
    for (auto _ : state) {
        track.SetVolumeRamp(v, 255 - v, mid, mid + 1);
        v = (v + 1) & 0xFF;
    }
}
BENCHMARK(BM_VolumeRamp)->Unit(benchmark::kMicrosecond);

// A clip inserted into a track of 10,000 clips at a point given in per cent and removed again:
// the two primitives every edit comes down to.
void BM_InsertAndRemoveClip(benchmark::State& state) {
    THistoryList history;
    TPart track(0, &history);
    Fill(track);
    const auto at = static_cast<int32_t>(track.Count() * state.range(0) / 100);
    for (auto _ : state) {
        auto clip = std::make_unique<TOnsetu>();
        clip->SetLength(Steps(ClipSteps));
        track.InsertClip(std::move(clip), at, true);
        track.RemoveClip(at, true);
        if (history.size() > 100000) history.clear();
    }
}
BENCHMARK(BM_InsertAndRemoveClip)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

// Eight tracks of 10,000 clips each, their history list kept by a document, going at once:
// destroyed as the document closes (or the program ends), or each cleared first with its
// removals recorded, last first, as the options drop tracks.
void BM_EightTracksGo(benchmark::State& state, bool Cleared) {
    THistoryList history;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TPart>> tracks;
        for (int i = 0; i < 8; ++i) {
            tracks.push_back(std::make_unique<TPart>(i, &history));
            Fill(*tracks.back());
        }
        history.clear();
        state.ResumeTiming();
        for (auto track = tracks.rbegin(); track != tracks.rend(); ++track) {
            if (Cleared) (*track)->Clear();
            track->reset();
        }
    }
    state.counters["lines"] = static_cast<double>(history.size());
}
BENCHMARK_CAPTURE(BM_EightTracksGo, closing, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_EightTracksGo, dropped_by_the_options, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A canvas that keeps nothing: what working out a lane costs without its pixels.
class TNoCanvas : public TCanvas {
public:
    void SetBrushColor(TColor) override {}
    void SetPenColor(TColor) override {}
    void SetPenMode(TPenMode) override {}
    void FillRect(const TRect&) override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void Polygon(std::span<const TPoint>) override {}
};

// The lane of one track of a 100-minute 44,100 Hz 16-bit stereo file fitted to 1,920
// columns, in the default mode or with whole-column peaks, their summary made first.
void BM_FitLane100Min(benchmark::State& state, bool Whole) {
    static const std::string path = [] {
        const std::string p = Shared().Files.Path("hundred.wav");
        testwav::WriteLong(p, CdFormat(), 6000);
        return p;
    }();
    TPart track(0, nullptr);
    track.LaySource(FindOrOpenSource(path));
    track.SetScale(FitScale(track.Length, 1920));
    track.SetWholeColumnPeaks(Whole);
    TNoCanvas canvas;
    track.Draw(canvas, {0, 0, 1920, 70}, 0);
    PeakSummaries->WaitIdle();
    for (auto _ : state)
        track.Draw(canvas, {0, 0, 1920, 70}, 0);
}
BENCHMARK_CAPTURE(BM_FitLane100Min, first_10ms, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FitLane100Min, whole_columns, true)->Unit(benchmark::kMillisecond);

// One undo walk over 1,000 groups and one redo walk back, on the 10,000-clip track.
void BM_UndoRedo1000Groups(benchmark::State& state) {
    TEditHistory history;
    std::vector<std::unique_ptr<TPart>> tracks;
    tracks.push_back(std::make_unique<TPart>(0, &history.Lines));
    Fill(*tracks[0]);
    std::mt19937 rng(3);
    for (int g = 0; g < 1000; ++g) {
        const Extended t =
            Steps(std::uniform_int_distribution<int64_t>(0, ClipCount * ClipSteps - 2000)(rng));
        if (g % 2) {
            history.RecordGroup(MarkSplit, [&] { tracks[0]->SplitAt(t); });
        } else {
            history.RecordGroup(MarkVolume, [&] { tracks[0]->SetVolumeRamp(0, 255, t, t + 0.1L); });
        }
    }
    state.counters["lines"] = history.Count();
    for (auto _ : state) {
        while (history.CanUndo())
            history.UndoGroup(tracks);
        while (history.Cursor < history.Count())
            history.RedoGroup(tracks);
    }
    tracks.clear();
}
BENCHMARK(BM_UndoRedo1000Groups)->Unit(benchmark::kMillisecond);

} // namespace
