// The files of our own: the whole-content hash that a project keeps of each source, beside cat
// reading the same file.
#include "BenchTimes.h"
#include "WavFixture.h"
#include "files/ContentHash.h"
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The whole-content hash that a project keeps of each source, of a file of about a gigabyte,
// against cat reading the same file, in one run: warm (the file in the page cache, as after
// recording or opening it) and cold (its pages dropped before each contender, so both read the
// disk). Each iteration times ours, then cat; the iteration's time is ours, and the minimum and
// median of both are counters.
void WholeHashVersusCat(benchmark::State& state) {
    const bool cold = state.range(0) == 1;
    const testwav::TempDir dir;
    const std::string path = dir.Path("long.wav");
    testwav::WriteLong(path, MakeWavFmt(2, 44100, 16), 6000);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    const double gigabytes = double(st.st_size) / 1e9;
    const auto prepare = [&] {
        if (cold) {
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        }
    };
    const auto hash = [&] {
        TContentHashJob job({::open(path.c_str(), O_RDONLY | O_CLOEXEC)});
        while (!job.Wait(std::chrono::milliseconds(100))) {
        }
        benchmark::DoNotOptimize(job.Results()[0].Hash);
        return job.Results()[0].Hash.has_value();
    };
    const std::string cat = "cat '" + path + "' > /dev/null";
    bool ok1 = false, ok2 = false;
    Timed(RUSAGE_SELF, hash, ok1); // warms the cache for the warm runs
    std::vector<double> ours, cats;
    for (auto _ : state) {
        prepare();
        const TTimes oursTimes = Timed(RUSAGE_SELF, hash, ok1);
        prepare();
        const TTimes catTimes = Command(cat, ok2);
        if (!ok1 || !ok2) {
            state.SkipWithError("a round failed");
            break;
        }
        state.SetIterationTime(oursTimes.Wall);
        ours.push_back(oursTimes.Wall);
        cats.push_back(catTimes.Wall);
    }
    ::close(fd);
    if (ours.empty()) return;
    const auto minOf = [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); };
    const auto medianOf = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["GB"] = gigabytes;
    state.counters["ours_min_s/GB"] = minOf(ours) / gigabytes;
    state.counters["ours_med_s/GB"] = medianOf(ours) / gigabytes;
    state.counters["cat_min_s/GB"] = minOf(cats) / gigabytes;
    state.counters["cat_med_s/GB"] = medianOf(cats) / gigabytes;
    state.counters["ours/cat_min"] = minOf(ours) / minOf(cats);
    state.counters["ours/cat_med"] = medianOf(ours) / medianOf(cats);
}
// 0: warm; 1: cold.
BENCHMARK(WholeHashVersusCat)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
