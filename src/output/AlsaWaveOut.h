#pragma once
#include "output/WaveOut.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One ALSA call that failed.
struct TAlsaFailure {
    std::string Call;   // the ALSA function, as "snd_pcm_writei"
    std::string Pcm;    // the PCM it was called on
    std::string Reason; // ALSA's text for the error, or what was wrong with its answer
    // As written to standard error: sorvane: ALSA <call> on "<pcm>": <reason>
    std::string Line() const;
    // The same without the program's name: ALSA <call> on "<pcm>": <reason>
    std::string Text() const;
};

// The waveform output over ALSA. A feeder thread moves the queued buffers into a short
// ALSA buffer and marks a buffer done once ALSA's delay shows that its last frame has
// been played, not when ALSA took it. Thread: the worker calls the operations; the feeder
// thread marks buffers done.
class TAlsaWaveOut final : public TWaveOutDevice {
public:
    // The PCM follows the device number: WAVE_MAPPER opens "default" (which reaches
    // PipeWire or PulseAudio where they run), another number names that ALSA card.
    TAlsaWaveOut() = default;
    // Always opens this PCM, whatever the device number.
    explicit TAlsaWaveOut(std::string Name);
    ~TAlsaWaveOut() override;

    static std::string PcmNameFor(uint32_t DeviceID);

    void SetDeviceName(const std::string& Name) override { ChosenName = Name; }
    MMRESULT Open(uint32_t DeviceID, const WAVEFORMATEX& Format) override;
    MMRESULT Write(WAVEHDR& Hdr) override;
    MMRESULT Pause() override;
    MMRESULT Restart() override;
    MMRESULT Reset() noexcept override;
    MMRESULT Close() noexcept override;
    // Once the PCM has gone away, or recovery (from an underrun too) has failed
    // MaxFailedRecoveries times with none working in between (writes between them may still
    // go through).
    bool Failed() const noexcept override;
    // The failed call that ended the last Open. Thread: the worker.
    std::string OpenFailure() const override { return LastOpenFailure; }

    // Underruns met and recovered since the device was made. Thread: any.
    uint64_t Underruns() const { return UnderrunCount.load(std::memory_order_relaxed); }
    // Rounds of the feeder since the device was made (it makes one whenever woken), and the
    // bytes it has given ALSA since the last Open or Reset, less what a Pause took back
    // unplayed. Thread: any.
    uint64_t FeederPasses() const { return FeederPassCount.load(std::memory_order_acquire); }
    uint64_t BytesGiven() const;
    // The failed calls since the device was made, oldest first (the latest MaxFailures).
    // Each was also written to standard error when it happened, except those of a recovery
    // that was tried again or worked, and those after the device had failed: a device that
    // fails says so in one line. Thread: any.
    std::vector<TAlsaFailure> Failures() const;
    static constexpr size_t MaxFailures = 256;
    static constexpr int MaxFailedRecoveries = 3;

private:
    struct TQueued {
        WAVEHDR* Header;
        uint64_t Bytes;   // whole frames only; a trailing partial frame cannot be played
        uint64_t EndByte; // stream position just after this buffer
    };

    bool Configure(const WAVEFORMATEX& Format);
    // Records a negative Result as a failure of Call; true when Result is not one.
    bool Check(long Result, const char* Call) noexcept;
    // Keeps the failure; writes it to standard error when Print.
    void RecordFailure(const char* Call, const std::string& Reason, bool Print) noexcept;
    void FeederLoop();
    // All below run under Mutex.
    void UpdatePlayed();
    void WriteAvailable();
    void FinishPlayed();
    void GatherFrom(uint64_t Position, size_t Bytes);
    // Prepares the PCM again after it ran dry; false when that failed.
    bool Underrun();
    // An error Call gave: false when ALSA cannot recover from it, and the device has failed
    // when the PCM is gone or recovery keeps failing.
    bool RecoverFrom(snd_pcm_sframes_t Error, const char* Call);
    // Counts a recovery that failed with Error from Call; the device has failed when Gone or
    // after MaxFailedRecoveries in a row. Always false.
    bool RecoveryFailed(long Error, const char* Call, bool Gone) noexcept;
    void DropAll() noexcept;

    std::string FixedName;
    std::string ChosenName;      // the worker's alone
    std::string LastOpenFailure; // the worker's alone
    // The text of the failure recorded last; empty when none was.
    std::string LastFailureText() const;
    // The PCM opened last; set by Open before the feeder starts.
    std::string PcmName;
    snd_pcm_t* Pcm = nullptr;
    uint32_t FrameBytes = 1;
    std::chrono::microseconds PollPeriod{5000};
    std::thread Feeder;
    // Protects every use of Pcm while the feeder runs, and every field below: the worker
    // (Write, Pause, Restart, Reset, Close) and the feeder both use them.
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    bool Quit = false;
    bool Paused = false;
    std::deque<TQueued> Queue;
    uint64_t StreamEnd = 0; // bytes handed over
    uint64_t Written = 0;   // bytes given to ALSA, whole frames
    uint64_t Played = 0;    // bytes ALSA has played
    std::vector<char> Staging;
    bool Dry = false;         // ALSA ran out of data; a gap if more data follows
    int FailedRecoveries = 0; // since the last recovery that worked
    bool HasFailed = false;   // until the next Open; the feeder stops writing
    std::atomic<uint64_t> UnderrunCount{0};
    std::atomic<uint64_t> FeederPassCount{0};
    // Protects FailureLog, written by the worker and the feeder and read by anyone; taken
    // last, under Mutex or alone.
    mutable std::mutex FailureMutex;
    std::deque<TAlsaFailure> FailureLog;
};
