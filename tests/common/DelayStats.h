#pragma once
// The spread of the delays a playback measured (the worker's refills after a buffer's done
// mark), in milliseconds, for the benchmarks and the tests that report them.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

struct TDelayStats {
    size_t Count = 0;
    double MeanMs = 0;
    double P50Ms = 0; // percentiles by nearest rank
    double P99Ms = 0;
    double MaxMs = 0;
};

template <class Duration> TDelayStats DelayStatsOf(std::vector<Duration> Delays) {
    TDelayStats stats;
    stats.Count = Delays.size();
    if (Delays.empty()) return stats;
    std::sort(Delays.begin(), Delays.end());
    const auto ms = [](Duration D) { return std::chrono::duration<double, std::milli>(D).count(); };
    double sum = 0;
    for (const Duration d : Delays)
        sum += ms(d);
    const auto rank = [&](size_t Percent) {
        return ms(Delays[(Delays.size() * Percent + 99) / 100 - 1]);
    };
    stats.MeanMs = sum / static_cast<double>(Delays.size());
    stats.P50Ms = rank(50);
    stats.P99Ms = rank(99);
    stats.MaxMs = ms(Delays.back());
    return stats;
}
