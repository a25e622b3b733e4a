// Reading, converting and rendering sources; opening small and huge files.
#include "audio/UOnsetu.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
TWavFmt Format(uint16_t ch, uint32_t rate, uint16_t bits) {
    return MakeWavFmt(ch, rate, bits);
}

// Writes a WAV header for DataSize bytes and extends the file to hold them; with Sparse the
// sound is a hole in the file, so a file of gigabytes costs no disk.
std::string MakeWav(const std::string& Name, const TWavFmt& Fmt, uint32_t DataSize, bool Sparse) {
    const std::string path = "/tmp/sorvane-bench-" + Name + ".wav";
    uint8_t header[46];
    WriteWaveHeader(Fmt, header, DataSize);
    PutLE32(header + 42, DataSize);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (write(fd, header, 46) != 46) std::abort();
    if (Sparse) {
        if (ftruncate(fd, off_t(46) + DataSize) != 0) std::abort();
    } else {
        std::vector<uint8_t> data(DataSize);
        uint32_t x = 1;
        for (auto& b : data)
            b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
        if (write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) std::abort();
    }
    close(fd);
    return path;
}

struct Unit {
    Unit() { CreateClipUnit(); }
    ~Unit() { FreeClipUnit(); }
};

// ReadSpan of consecutive 0.1 s spans of a 10 s source; frames/s counts target frames.
void ReadSpanInto(benchmark::State& state, TWavFmt From, TWavFmt To) {
    TWavStream s;
    s.Open(MakeWav("read", From, From.nAvgBytesPerSec() * 10, false));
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

// Render of 2048-byte blocks at 44,100 Hz 16-bit stereo.
void RenderBlocks(benchmark::State& state, bool Ramps) {
    Unit unit;
    const TWavFmt cd = Format(2, 44100, 16);
    TOnsetu clip;
    clip.SetSource(FindOrOpenSource(MakeWav("render", cd, cd.nAvgBytesPerSec() * 10, false)));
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

// Open parses the headers only, so a 2 GB file opens as fast as a small one.
void OpenFile(benchmark::State& state, uint32_t DataSize) {
    const std::string path =
        MakeWav("open" + std::to_string(DataSize), Format(2, 44100, 16), DataSize, true);
    for (auto _ : state) {
        TWavStream s;
        s.Open(path);
        benchmark::DoNotOptimize(s.Length);
    }
    std::remove(path.c_str());
}
BENCHMARK_CAPTURE(OpenFile, small_1kB, 1024u);
BENCHMARK_CAPTURE(OpenFile, sparse_2GB, 2000000000u);
} // namespace
