// Worker cost while playing through a device that plays in real time: 10 s of
// 44,100 Hz 16-bit stereo in 16 buffers of 2,048 bytes (the worker polls every 5 ms).
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "output/LowLVPCM.h"
#include "output/TestWaveOut.h"

namespace {

double CpuSeconds(clockid_t Clock) {
    timespec T{};
    clock_gettime(Clock, &T);
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_nsec) * 1e-9;
}

double Millis(std::chrono::steady_clock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

void BM_PlayTenSeconds(benchmark::State& State) {
    constexpr uint32_t BufferSize = 2048;
    constexpr uint32_t BytesPerSec = 44100 * 4;
    constexpr size_t Blocks = 10 * BytesPerSec / BufferSize;

    for (auto _ : State) {
        auto Owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
        TTestWaveOut* Device = Owned.get();
        TLowLVPCM Pcm(std::move(Owned));
        Pcm.SetnChannels(2);
        Pcm.SetnSamplesPerSec(44100);
        Pcm.SetwBitsPerSample(16);
        Pcm.SetBufferSize(BufferSize);
        Pcm.SetNumOfBuffers(16);

        std::vector<char> Block(BufferSize);
        for (size_t I = 0; I < Block.size(); ++I)
            Block[I] = static_cast<char>(I * 7);
        std::atomic<size_t> Given{0};
        std::atomic<bool> Ended{false};
        Pcm.OnBufferEmpty = [&](TThread*) {
            if (Given < Blocks) {
                ++Given;
                Pcm.Write(Block.data(), BufferSize);
            } else {
                Pcm.Write(nullptr, 0);
            }
        };
        Pcm.OnPlayEnd = [&](TThread*) { Ended = true; };

        clockid_t WorkerClock;
        pthread_getcpuclockid(Pcm.Worker()->NativeHandle(), &WorkerClock);
        const double Cpu0 = CpuSeconds(WorkerClock);
        const auto Wall0 = std::chrono::steady_clock::now();
        Pcm.Play();
        while (!Ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const double Cpu = CpuSeconds(WorkerClock) - Cpu0;
        const double Wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Wall0).count();

        auto Delays = Device->RefillDelays();
        std::sort(Delays.begin(), Delays.end());
        double Sum = 0;
        for (auto D : Delays)
            Sum += Millis(D);
        const auto At = [&](double Q) {
            return Delays.empty() ? 0.0
                                  : Millis(Delays[static_cast<size_t>(
                                        Q * static_cast<double>(Delays.size() - 1))]);
        };
        State.counters["played_s"] = Wall;
        State.counters["worker_cpu_ms"] = Cpu * 1000;
        State.counters["worker_cpu_pct"] = 100 * Cpu / Wall;
        State.counters["refills"] = static_cast<double>(Delays.size());
        State.counters["refill_mean_ms"] =
            Delays.empty() ? 0 : Sum / static_cast<double>(Delays.size());
        State.counters["refill_p50_ms"] = At(0.5);
        State.counters["refill_p99_ms"] = At(0.99);
        State.counters["refill_max_ms"] = At(1.0);
        State.counters["underruns"] = static_cast<double>(Device->Underruns());
    }
}

BENCHMARK(BM_PlayTenSeconds)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
