#pragma once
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

#include "output/WaveOut.h"

// The waveform output over ALSA. A feeder thread moves the queued buffers into a short
// ALSA buffer and marks a buffer done once ALSA's delay shows that its last frame has
// been played, not when ALSA took it.
class TAlsaWaveOut final : public TWaveOutDevice {
public:
    // The PCM follows the device number: WAVE_MAPPER opens "default" (which reaches
    // PipeWire or PulseAudio where they run), another number names that ALSA card.
    TAlsaWaveOut() = default;
    // Always opens this PCM, whatever the device number.
    explicit TAlsaWaveOut(std::string PcmName);
    ~TAlsaWaveOut() override;

    static std::string PcmNameFor(uint32_t DeviceID);

    MMRESULT Open(uint32_t DeviceID, const WAVEFORMATEX& Format) override;
    MMRESULT Write(WAVEHDR& Hdr) override;
    MMRESULT Pause() override;
    MMRESULT Restart() override;
    MMRESULT Reset() override;
    MMRESULT Close() override;

    // Underruns met and recovered since the device was made.
    uint64_t Underruns() const { return FUnderruns.load(std::memory_order_relaxed); }

private:
    struct TQueued {
        WAVEHDR* Hdr;
        uint64_t Bytes;   // whole frames only; a trailing partial frame cannot be played
        uint64_t EndByte; // stream position just after this buffer
    };

    bool Configure(const WAVEFORMATEX& Format);
    void FeederLoop();
    // All below run under FMutex.
    void UpdatePlayed();
    void WriteAvailable();
    void FinishPlayed();
    void GatherFrom(uint64_t Position, size_t Bytes);
    void Underrun();
    // An error of a write or an avail query: false when ALSA cannot recover from it.
    bool RecoverFrom(snd_pcm_sframes_t Error);
    void DropAll();

    std::string FFixedName;
    snd_pcm_t* FPcm = nullptr;
    uint32_t FFrameBytes = 1;
    std::chrono::microseconds FPollPeriod{5000};
    std::thread FFeeder;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FQuit = false;
    bool FPaused = false;
    std::deque<TQueued> FQueue;
    uint64_t FStreamEnd = 0; // bytes handed over
    uint64_t FWritten = 0;   // bytes given to ALSA, whole frames
    uint64_t FPlayed = 0;    // bytes ALSA has played
    std::vector<char> FStaging;
    bool FDry = false; // ALSA ran out of data; a gap if more data follows
    std::atomic<uint64_t> FUnderruns{0};
};
