#pragma once
// Timing a piece of work, or a command the benchmark runs beside it, in wall-clock and
// processor seconds.
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/resource.h>

// Wall-clock and processor seconds of some work.
struct TTimes {
    double Wall = 0;
    double Cpu = 0;
    TTimes& operator+=(const TTimes& Other) {
        Wall += Other.Wall;
        Cpu += Other.Cpu;
        return *this;
    }
};

inline double CpuSeconds(int Who) {
    rusage usage{};
    getrusage(Who, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs Work, counting the processor time of this process (Who = RUSAGE_SELF) or of the
// programs it waits for (RUSAGE_CHILDREN).
template <typename F> TTimes Timed(int Who, F&& Work, bool& Ok) {
    const double cpu = CpuSeconds(Who);
    const auto start = std::chrono::steady_clock::now();
    Ok = Work();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    return {wall.count(), CpuSeconds(Who) - cpu};
}

inline TTimes Command(const std::string& Line, bool& Ok) {
    return Timed(
        RUSAGE_CHILDREN, [&] { return std::system(Line.c_str()) == 0; }, Ok);
}
