#pragma once
// A private sound server for tests: a PulseAudio daemon whose only output is a null sink, and
// a recorder of that sink's monitor. Both are child processes that end with their owner, and
// with this process should it die first.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A program with its standard input on /dev/null, its standard error in a file and, when
// asked, its standard output on a pipe.
class TChildProcess {
public:
    TChildProcess() = default;
    ~TChildProcess() { Stop(); }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // False when no process could be made; a program that cannot run exits with 127.
    bool Start(const std::vector<std::string>& Args, const std::filesystem::path& ErrorLog,
               bool PipeOutput);
    // The pipe's reading end, or -1; the owner may close it.
    int TakeOutput();
    // False once it has ended (and then it is reaped).
    bool Running();
    // Once it has ended by itself: its exit status, or 128 and the signal that ended it.
    int ExitCode() const { return Code; }
    // SIGTERM, then SIGKILL once Grace has passed; reaped either way.
    void Stop(std::chrono::milliseconds Grace = std::chrono::seconds(2));
    // Sends Signal and waits until the process has ended; reaped.
    void Kill(int Signal);

private:
    pid_t Child = -1;
    int Output = -1;
    int Code = -1;
};

// The daemon, with its socket, runtime and state in Dir. Everything it and its clients need
// from the environment (runtime folders, the server's address) the caller sets first.
class TPulseServer {
public:
    static constexpr const char* SinkName = "null";
    static constexpr const char* MonitorName = "null.monitor";

    explicit TPulseServer(std::filesystem::path Dir) : Dir(std::move(Dir)) {}
    // False, with Why (and the daemon's log), when it did not come up within Timeout.
    bool Start(uint32_t Rate, uint16_t Channels, std::chrono::milliseconds Timeout,
               std::string& Why);
    static std::filesystem::path SocketIn(const std::filesystem::path& Dir) {
        return Dir / "native";
    }
    std::string Log() const;
    // Ends the daemon with Signal, as a crash (SIGKILL) or a logout (SIGTERM) would.
    void Kill(int Signal) { Daemon.Kill(Signal); }

private:
    std::filesystem::path Dir;
    TChildProcess Daemon;
};

// 16-bit little-endian samples from their bytes.
std::vector<int16_t> ToSamples(const std::vector<uint8_t>& Bytes);

// Records the null sink's monitor as raw 16-bit samples, noting when each piece arrived.
class TMonitorRecorder {
public:
    using TClock = std::chrono::steady_clock;

    TMonitorRecorder(uint32_t Rate, uint16_t Channels) : Rate(Rate), Channels(Channels) {}
    ~TMonitorRecorder() { Stop(); }
    // Starts the recorder and waits until the monitor's first frames have come: the stream
    // runs from then on. False, with Why, otherwise.
    bool Start(const std::string& Server, const std::filesystem::path& ErrorLog,
               std::chrono::milliseconds Timeout, std::string& Why);
    // Waits until Frames frames have come in all; false on timeout or an ended recorder.
    bool WaitForFrames(size_t Frames, std::chrono::milliseconds Timeout);
    // Ends the recorder and takes what it still had.
    void Stop();

    std::vector<int16_t> Samples() const;
    // When the sink played frame 0, at the latest: no frame can arrive before it is played,
    // so each arrival bounds it, and the earliest bound is the closest.
    TClock::time_point FrameZeroTime() const;
    // When the piece holding Frame arrived.
    TClock::time_point ArrivalOf(size_t Frame) const;

private:
    struct TArrival {
        TClock::time_point When;
        size_t FramesSoFar;
    };
    void ReadLoop(int Fd);
    size_t FramesLocked() const { return Bytes.size() / (2u * Channels); }

    const uint32_t Rate;
    const uint16_t Channels;
    TChildProcess Recorder;
    std::thread Reader;
    // Protects everything below: the reader thread appends, the test reads.
    mutable std::mutex Mutex;
    std::condition_variable Arrived;
    std::vector<uint8_t> Bytes;
    std::vector<TArrival> Arrivals;
    bool Ended = false;
};
