// Worker cost while playing through a device that plays in real time: 10 s of
// 44,100 Hz 16-bit stereo in 16 buffers of 2,048 bytes (the worker polls every 5 ms).
#include "DelayStats.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Turns a reading of the given clock into seconds. Only the difference of two readings is used
// below; on a thread's processor clock it leaves out the time that thread sleeps.
double CpuSeconds(clockid_t Clock) {
    timespec t{};
    clock_gettime(Clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_PlayTenSeconds(benchmark::State& State) {
    constexpr uint32_t BufferSize = 2048;
    constexpr uint32_t BytesPerSec = 44100 * 4;
    // Whole blocks only: 1,764,000 / 2,048 rounds down to 861, so slightly under 10 s is played.
    constexpr size_t Blocks = 10 * BytesPerSec / BufferSize;

    for (auto _ : State) {
        auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
        // Taken before the move empties owned, as the delays and underruns are read from the
        // device after playing.
        TTestWaveOut* device = owned.get();
        TLowLVPCM pcm(std::move(owned));
        pcm.SetnChannels(2);
        pcm.SetnSamplesPerSec(44100);
        pcm.SetwBitsPerSample(16);
        pcm.SetBufferSize(BufferSize);
        pcm.SetNumOfBuffers(16);

        std::vector<char> block(BufferSize);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 7);
        std::atomic<size_t> given{0};
        std::atomic<bool> ended{false};
        // Hands out the same block 861 times, then answers each further call with an empty write.
        pcm.OnBufferEmpty = [&](TThread*) {
            if (given < Blocks) {
                ++given;
                pcm.Write(block.data(), BufferSize);
            } else {
                pcm.Write(nullptr, 0);
            }
        };
        pcm.OnPlayEnd = [&](TThread*) { ended = true; };

        clockid_t workerClock;
        // Fetched before Play, so that cpu0 leaves the worker's earlier work out of the figure.
        pthread_getcpuclockid(pcm.Worker()->NativeHandle(), &workerClock);
        const double cpu0 = CpuSeconds(workerClock);
        const auto wall0 = std::chrono::steady_clock::now();
        pcm.Play();
        // The 10 ms sleep can make the wall time slightly long, but this thread's wake-ups don't
        // count on the worker's clock.
        while (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double cpu = CpuSeconds(workerClock) - cpu0;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();

        const TDelayStats delays = DelayStatsOf(device->RefillDelays());
        State.counters["played_s"] = wall;
        State.counters["worker_cpu_ms"] = cpu * 1000;
        // Share of one core: 0.05 s of processor time over 10 s gives 0.5.
        State.counters["worker_cpu_pct"] = 100 * cpu / wall;
        State.counters["refills"] = static_cast<double>(delays.Count);
        State.counters["refill_mean_ms"] = delays.MeanMs;
        State.counters["refill_p50_ms"] = delays.P50Ms;
        State.counters["refill_p99_ms"] = delays.P99Ms;
        State.counters["refill_max_ms"] = delays.MaxMs;
        State.counters["underruns"] = static_cast<double>(device->Underruns());
    }
}

// Real time, because the benchmark's own thread mostly sleeps. The counters are assigned, not
// summed, so further iterations would overwrite them.
BENCHMARK(BM_PlayTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
