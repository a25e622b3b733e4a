// Reading, converting and rendering sources; opening small and huge files.
#include "EncodedSound.h"
#include "RecordingCanvas.h"
#include "RunCommand.h"
#include "WavFixture.h"
#include "audio/PeakSummary.h"
#include "audio/UOnsetu.h"
#include "edit/CoreUnits.h"
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
using testwav::Format;

// Every file of the benchmarks lives in one temporary folder.
const testwav::TempDir& Files() {
    static const testwav::TempDir dir;
    return dir;
}

// A canonical file of DataSize bytes of varied sound, integers or float.
std::string MakeWav(const std::string& Name, const TWavFmt& Fmt, uint32_t DataSize) {
    const uint32_t frames = DataSize / Fmt.nBlockAlign();
    return Files().Write(
        Name + ".wav",
        testwav::Canonical(Fmt.nChannels(), Fmt.nSamplesPerSec(), Fmt.wBitsPerSample(),
                           Fmt.IsFloat()
                               ? testwav::FloatPattern(Fmt.nChannels(), frames)
                               : testwav::Pattern(Fmt.nChannels(), Fmt.wBitsPerSample(), frames),
                           Fmt.IsFloat() ? 3 : 1));
}

// ReadSpan of consecutive 0.1 s spans of a 10 s source; frames/s counts target frames.
void ReadSpanInto(benchmark::State& state, TWavFmt From, TWavFmt To) {
    TWavStream s;
    s.Open(MakeWav("read", From, From.nAvgBytesPerSec() * 10));
    std::vector<uint8_t> out(To.nAvgBytesPerSec() + 64);
    const Extended span = 1102.0L / 11025;
    Extended t = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const Extended got = s.ReadSpan(out.data(), To, t, span);
        frames += SecToByte(To, got) / To.nBlockAlign();
        t = t + span < 9.5L ? t + span : 0;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(ReadSpanInto, cd_to_cd, Format(2, 44100, 16), Format(2, 44100, 16));
BENCHMARK_CAPTURE(ReadSpanInto, cd_to_22050_8bit_mono, Format(2, 44100, 16), Format(1, 22050, 8));
BENCHMARK_CAPTURE(ReadSpanInto, 11025_to_44100, Format(2, 11025, 16), Format(2, 44100, 16));
// Today's recorders' formats, each into itself, beside cd_to_cd: 24-bit and float at 44,100 Hz
// stereo, and the same at 48,000 Hz.
BENCHMARK_CAPTURE(ReadSpanInto, s24_to_s24, Format(2, 44100, 24), Format(2, 44100, 24));
BENCHMARK_CAPTURE(ReadSpanInto, float_to_float, MakeWavFmt(2, 44100, 32, true),
                  MakeWavFmt(2, 44100, 32, true));
BENCHMARK_CAPTURE(ReadSpanInto, s24_48k_to_s24_48k, Format(2, 48000, 24), Format(2, 48000, 24));
BENCHMARK_CAPTURE(ReadSpanInto, float_48k_to_s16_48k, MakeWavFmt(2, 48000, 32, true),
                  Format(2, 48000, 16));

// A mixdown's reads: one 2,048-byte block (at 44,100 Hz 16-bit stereo) from each of eight
// 60 s sources in turn, then the next block; frames/s counts frames of one track.
void MixdownBlocks(benchmark::State& state) {
    const TWavFmt cd = Format(2, 44100, 16);
    std::vector<std::unique_ptr<TWavStream>> sources;
    for (int i = 0; i < 8; ++i) {
        sources.push_back(std::make_unique<TWavStream>());
        sources.back()->Open(MakeWav("track" + std::to_string(i), cd, cd.nAvgBytesPerSec() * 60));
    }
    std::vector<uint8_t> out(2048);
    const Extended block = ByteToSec(2048, cd);
    Extended t = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        Extended got = 0;
        for (const auto& s : sources) {
            got = s->ReadSpan(out.data(), cd, t, block);
            benchmark::DoNotOptimize(out.data());
        }
        frames += SecToByte(cd, got) / 4;
        t = got > 0 ? t + block : 0;
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(MixdownBlocks);

// Render of 2048-byte blocks at 44,100 Hz 16-bit stereo.
void RenderBlocks(benchmark::State& state, bool Ramps) {
    TCoreUnits units;
    const TWavFmt cd = Format(2, 44100, 16);
    TOnsetu clip;
    clip.SetSource(FindOrOpenSource(MakeWav("render", cd, cd.nAvgBytesPerSec() * 10)));
    if (Ramps) {
        clip.VolumeStart = 255;
        clip.VolumeEnd = 20;
        clip.BalanceStart = -100;
        clip.BalanceEnd = -3;
    }
    std::vector<uint8_t> out(2048);
    const Extended block = 512.0L / 44100;
    Extended t = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const Extended got = clip.Render(out.data(), cd, t, block);
        frames += SecToByte(cd, got) / 4;
        t = t + 2 * block < clip.Length ? t + block : 0;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(RenderBlocks, unity, false);
BENCHMARK_CAPTURE(RenderBlocks, ramps, true);

// A source's peak summary built from the page cache on one core: bytes of source a second,
// and the summary's size beside the source's.
void PeakSummaryBuild(benchmark::State& state, TWavFmt Fmt) {
    const std::string path = Files().Path("summary.wav");
    testwav::WriteLong(path, Fmt, 600);
    TWavStream source;
    source.Open(path);
    const std::atomic<bool> cancel{false};
    size_t bytes = 0;
    for (auto _ : state) {
        const auto summary = BuildPeakSummary(source.FileStream, source.Fmt, source.DataOffset,
                                              source.DataSize, cancel);
        bytes = summary->Bytes();
        benchmark::DoNotOptimize(summary->Low.data());
    }
    std::remove(path.c_str());
    state.counters["bytes/s"] = benchmark::Counter(
        double(source.DataSize) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["summary/source"] = double(bytes) / double(source.DataSize);
}
BENCHMARK_CAPTURE(PeakSummaryBuild, cd, Format(2, 44100, 16))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakSummaryBuild, s24_48k, Format(2, 48000, 24))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakSummaryBuild, float_48k, MakeWavFmt(2, 48000, 32, true))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PeakSummaryBuild, mono8_48k, Format(1, 48000, 8))->Unit(benchmark::kMillisecond);

// Open parses the headers only, so a 2 GB file opens as fast as a small one.
void OpenFile(benchmark::State& state, uint32_t DataSize) {
    const std::string path = Files().Path("open" + std::to_string(DataSize) + ".wav");
    testwav::WriteSparse(path, 2, 44100, 16, DataSize);
    for (auto _ : state) {
        TWavStream s;
        s.Open(path);
        benchmark::DoNotOptimize(s.Length);
    }
}
BENCHMARK_CAPTURE(OpenFile, small_1kB, 1024u);
BENCHMARK_CAPTURE(OpenFile, sparse_2GB, 2000000000u);

long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The resident memory that 255 opened sources of a minute each take in all: as opened, and
// once each has been read at one place as an overview column reads it.
void ResidentOf255Sources(benchmark::State& state) {
    std::vector<std::string> paths;
    for (int i = 0; i < 255; ++i) {
        paths.push_back(Files().Path("many" + std::to_string(i) + ".wav"));
        testwav::WriteSparse(paths.back(), 2, 44100, 16, 44100 * 4 * 60);
    }
    std::vector<uint8_t> out(4096);
    for (auto _ : state) {
        const long before = ResidentKb();
        std::vector<std::unique_ptr<TWavStream>> sources;
        for (const std::string& path : paths) {
            sources.push_back(std::make_unique<TWavStream>());
            sources.back()->Open(path);
        }
        const long opened = ResidentKb();
        for (auto& source : sources)
            source->ReadSpan(out.data(), Format(1, 11025, 8), 30, 0.01L);
        state.counters["opened_MB"] = double(opened - before) / 1024;
        state.counters["read_MB"] = double(ResidentKb() - before) / 1024;
    }
}
BENCHMARK(ResidentOf255Sources)->Iterations(1)->Unit(benchmark::kMillisecond);
std::string SoundFile(int Seconds, const std::string& Ext) {
    return testwav::EncodedSound(Files(), Seconds, Ext);
}

// Opening an hour's recording and drawing the first screen of its lane: 1,900 columns at
// 0.01 s a pixel, 19 s of sound read from the start. A FLAC or MP3 file beside the WAV file
// of the same sound.
void OpenAndFirstScreen(benchmark::State& state, const std::string& Ext) {
    const std::string path = SoundFile(3600, Ext);
    for (auto _ : state) {
        TWavStream source;
        source.Open(path);
        TOnsetu clip;
        clip.SetSource(&source);
        clip.SetScale(0.01L);
        TRecordingCanvas canvas;
        clip.Draw(canvas, {0, 0, 1900, 70}, 0, 30, 50, 70, 70);
        benchmark::DoNotOptimize(canvas.Calls.data());
    }
}
BENCHMARK_CAPTURE(OpenAndFirstScreen, wav, std::string(".wav"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndFirstScreen, flac, std::string(".flac"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenAndFirstScreen, mp3, std::string(".mp3"))->Unit(benchmark::kMillisecond);

// Playback's reads of a minute's recording: 512 frames at a time into 44,100 Hz 16-bit
// stereo, from the start to the end and again; frames/s counts the frames read.
void ReadOnward(benchmark::State& state, const std::string& Ext) {
    TWavStream source;
    source.Open(SoundFile(60, Ext));
    const TWavFmt cd = Format(2, 44100, 16);
    std::vector<uint8_t> out(512 * 4);
    int64_t at = 0, frames = 0;
    for (auto _ : state) {
        const int64_t got = source.ReadFrames(out.data(), cd, 0, at, 512);
        frames += got;
        at = got == 512 ? at + 512 : 0;
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(ReadOnward, wav, std::string(".wav"));
BENCHMARK_CAPTURE(ReadOnward, flac, std::string(".flac"));
BENCHMARK_CAPTURE(ReadOnward, aiff, std::string(".aiff"));
BENCHMARK_CAPTURE(ReadOnward, mp3, std::string(".mp3"));
BENCHMARK_CAPTURE(ReadOnward, ogg, std::string(".ogg"));
BENCHMARK_CAPTURE(ReadOnward, opus, std::string(".opus"));
} // namespace
