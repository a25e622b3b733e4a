#pragma once
#include "output/WaveOut.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A device for tests and measurements. In Manual pacing the test decides when buffers are
// done (Complete); in RealTime pacing a clock thread plays each buffer for as long as its
// sound lasts, back to back, as a sound card would.
// Thread: every operation may be called from any thread.
class TTestWaveOut final : public TWaveOutDevice {
public:
    enum class TPacing { Manual, RealTime };
    using TClock = std::chrono::steady_clock;

    explicit TTestWaveOut(TPacing Mode = TPacing::Manual);
    ~TTestWaveOut() override;

    MMRESULT Open(uint32_t DeviceID, const WAVEFORMATEX& Format) override;
    MMRESULT PrepareHeader(WAVEHDR& Hdr) override;
    MMRESULT Write(WAVEHDR& Hdr) override;
    MMRESULT UnprepareHeader(WAVEHDR& Hdr) override;
    MMRESULT Pause() override;
    MMRESULT Restart() override;
    MMRESULT Reset() noexcept override;
    MMRESULT Close() noexcept override;
    bool Failed() const noexcept override;

    // What the next Open, Reset and Close answer.
    void SetOpenResult(MMRESULT Result);
    void SetResetResult(MMRESULT Result);
    void SetCloseResult(MMRESULT Result);
    // Open answers WAVERR_BADFORMAT for samples of these bits and tag, as a card that lacks
    // them does.
    void RefuseFormat(uint16_t Bits, uint16_t Tag);

    // From now until the next Open the device has failed, as one unplugged would: Failed()
    // says so and no buffer is finished any more.
    void FailNow();

    // Manual pacing: marks up to Count of the oldest queued buffers done; how many it marked.
    size_t Complete(size_t Count = 1);
    size_t QueuedCount() const;
    bool IsOpen() const;
    bool IsPaused() const;
    WAVEFORMATEX Format() const;
    uint32_t OpenedDeviceID() const;
    // Operations in order: "Open", "Pause", "Restart", "Write", "Reset", "Close".
    std::vector<std::string> Calls() const;
    // Headers in the order they were written.
    std::vector<const WAVEHDR*> WrittenHeaders() const;
    // The bytes of every buffer that played to its end, in order.
    std::vector<uint8_t> Played() const;
    // RealTime pacing: for each buffer written again after it was done, the time from its
    // done mark to that write.
    std::vector<TClock::duration> RefillDelays() const;
    // RealTime pacing: times the queue ran dry while open and not paused, then got data.
    size_t Underruns() const;

private:
    void ClockLoop();
    void FinishFront(TClock::time_point When); // under Mutex

    const TPacing Pacing;
    // Protects every field below: the worker, the clock thread and the test all use them.
    mutable std::mutex Mutex;
    std::condition_variable Wake;
    bool Quit = false;
    bool DeviceOpen = false;
    bool Paused = false;
    bool HasFailed = false;
    MMRESULT OpenResult = MMSYSERR_NOERROR;
    MMRESULT ResetResult = MMSYSERR_NOERROR;
    MMRESULT CloseResult = MMSYSERR_NOERROR;
    std::vector<std::pair<uint16_t, uint16_t>> Refused; // bits and tag
    WAVEFORMATEX OpenFormat{};
    uint32_t OpenedID = 0;
    std::deque<WAVEHDR*> Queue;
    std::vector<std::string> CallLog;
    std::vector<const WAVEHDR*> WriteLog;
    std::vector<uint8_t> PlayedBytes;
    // RealTime pacing: when the front buffer's sound ends, and the time left when paused.
    TClock::time_point FrontEnd{};
    bool FrontStarted = false;
    TClock::duration FrontLeft{};
    bool Dry = false;
    size_t UnderrunCount = 0;
    std::vector<std::pair<const WAVEHDR*, TClock::time_point>> DoneAt;
    std::vector<TClock::duration> RefillLog;
    std::thread ClockThread;
};
