#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// The waveform output operations the worker relies on, with the records they use.
// Implementations: TAlsaWaveOut (the sound card) and TTestWaveOut (tests decide when
// a buffer is done).

using MMRESULT = uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
// Device number of the system's default output.
inline constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFFu;

struct WAVEFORMATEX {
    uint16_t wFormatTag = WAVE_FORMAT_PCM;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

// The PCM record of a format: block alignment and byte rate derived as the device expects.
inline WAVEFORMATEX MakePcmFormat(uint16_t Channels, uint32_t Rate, uint16_t Bits,
                                  uint16_t Tag = WAVE_FORMAT_PCM) {
    WAVEFORMATEX format;
    format.wFormatTag = Tag;
    format.nChannels = Channels;
    format.nSamplesPerSec = Rate;
    format.wBitsPerSample = Bits;
    format.nBlockAlign = static_cast<uint16_t>((Channels * Bits) / 8);
    format.nAvgBytesPerSec = Rate * format.nBlockAlign;
    return format;
}

inline constexpr uint32_t WHDR_DONE = 0x01;
inline constexpr uint32_t WHDR_PREPARED = 0x02;
inline constexpr uint32_t WHDR_INQUEUE = 0x10;

// Per-buffer record. dwFlags is shared with the device's own thread: the device sets
// WHDR_DONE (release) once the buffer's sound has been played; the owner polls it (acquire).
struct WAVEHDR {
    char* lpData = nullptr;
    uint32_t dwBufferLength = 0;
    uint32_t dwBytesRecorded = 0;
    uintptr_t dwUser = 0;
    std::atomic<uint32_t> dwFlags{0};
    uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    uintptr_t reserved = 0;
};

// Thread: the worker calls every operation; an implementation may finish buffers (MarkDone)
// on a thread of its own.
class TWaveOutDevice {
public:
    virtual ~TWaveOutDevice() = default;

    // The device the next Open opens by name, where the device has names; empty: the one
    // DeviceID gives. Thread: the worker.
    virtual void SetDeviceName(const std::string& /*Name*/) {}
    // Opens for output; the device is running (not paused) afterwards. 0 = success.
    virtual MMRESULT Open(uint32_t DeviceID, const WAVEFORMATEX& Format) = 0;
    virtual MMRESULT PrepareHeader(WAVEHDR& Hdr);
    // Queues one prepared buffer. Buffers play in the order written, back to back.
    virtual MMRESULT Write(WAVEHDR& Hdr) = 0;
    // Harmless on a header that is not prepared; refused while the header is queued.
    virtual MMRESULT UnprepareHeader(WAVEHDR& Hdr);
    // Halts output; queued buffers stay queued.
    virtual MMRESULT Pause() = 0;
    // Continues where Pause halted.
    virtual MMRESULT Restart() = 0;
    // Drops every queued buffer and marks it done. Whatever it returns, the device
    // holds no header afterwards, so the caller may free them.
    virtual MMRESULT Reset() noexcept = 0;
    // Closes the device; like Reset, it lets go of every header whatever it returns.
    virtual MMRESULT Close() noexcept = 0;
    // True from the moment the device can no longer play (it went away, or it keeps failing)
    // until the next Open; it finishes no more buffers meanwhile, so the worker asks.
    virtual bool Failed() const noexcept { return false; }
    // Why the last Open failed, in the system's words; empty when it gave none.
    virtual std::string OpenFailure() const { return {}; }

protected:
    // For implementations: hand a played (or dropped) buffer back to its owner.
    // Thread: any.
    static void MarkDone(WAVEHDR& Hdr) noexcept;
    static void MarkQueued(WAVEHDR& Hdr) noexcept;
};
