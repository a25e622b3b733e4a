#pragma once
#include "output/LowLVPCMSettings.h"
#include "output/LowLVPCMThread.h"
#include "output/OutputErrors.h"
#include "output/OutputEvents.h"
#include "output/WaveOut.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

// The wave output component: plays a stream of PCM blocks that it asks its owner for,
// through OnBufferEmpty, whenever an output buffer has become free.
// Rates up to 384 kHz, the most sound cards offer: 96 kHz documents play.
constexpr uint32_t MaxSamplesPerSec = 384000;

class TLowLVPCM {
public:
    // Without a device, the sound card (ALSA) is used.
    explicit TLowLVPCM(std::unique_ptr<TWaveOutDevice> Device = nullptr);
    ~TLowLVPCM();
    TLowLVPCM(const TLowLVPCM&) = delete;
    TLowLVPCM& operator=(const TLowLVPCM&) = delete;

    uint16_t nChannels() const { return Settings.nChannels; }
    void SetnChannels(uint16_t Value);
    uint32_t nSamplesPerSec() const { return Settings.nSamplesPerSec; }
    void SetnSamplesPerSec(uint32_t Value);
    uint16_t wBitsPerSample() const { return Settings.wBitsPerSample; }
    void SetwBitsPerSample(uint16_t Value);
    // 1 (integer PCM) or 3 (IEEE float, with 32 bits).
    uint16_t wFormatTag() const { return Settings.wFormatTag; }
    void SetwFormatTag(uint16_t Value);
    // The format the device was opened in: the one set above where the device takes it,
    // else 32-bit and then 16-bit integers (for 24-bit and float sound). Blocks are written in
    // it, BufferSize scaled to it.
    // Thread: the worker, inside OnBufferEmpty.
    const WAVEFORMATEX& DeviceFormat() const { return WorkerThread->DeviceFormat(); }
    uint32_t BufferSize() const { return Settings.BufferSize; }
    void SetBufferSize(uint32_t Value);
    uint16_t NumOfBuffers() const { return Settings.NumOfBuffers; }
    void SetNumOfBuffers(uint16_t Value);
    // Thread: any, like DeviceID and SetDeviceID.
    int32_t lhWaveOut() const;
    uint32_t DeviceID() const;
    void SetDeviceID(uint32_t Value);
    // The device by name (an ALSA PCM such as "default" or "pulse"), taken at the next Play;
    // empty: the one DeviceID gives.
    const std::string& DeviceName() const { return Settings.DeviceName; }
    void SetDeviceName(std::string Name) { Settings.DeviceName = std::move(Name); }

    // Handlers, set while Stopped; Play hands copies to the worker. A handler on the worker
    // may call Write only: a command from there would wait for the worker itself.
    // Thread: the worker, once per free buffer; it answers with exactly one Write.
    TNotifyEvent OnBufferEmpty;
    // Thread: the worker, after the caller of Play or Stop has been released.
    TNotifyEvent OnPlayStart;
    TNotifyEvent OnPlayStop;
    // Thread: the end thread, after OnPlayStop at a natural end only.
    TNotifyEvent OnPlayEnd;

    // Application notifications, set at construction from the process's output user hooks
    // (OutputUserHooks.h). OnDeviceUnavailable runs on the thread that called Play, before
    // Play returns, when the device refused to open.
    TMessageBoxNotify OnDeviceUnavailable;
    // Failures on the worker or the end thread, reported once each, on that thread.
    // Thread: any.
    void SetOnWorkerError(TErrorNotify Notify);

    // Thread: any but the worker; each returns once the worker has taken the command.
    void Play();
    void Stop();
    void TogglePause();
    void Resume();
    // Hands over one block (null or empty: the end of data); the bytes are copied at once.
    // Thread: the worker, inside OnBufferEmpty.
    void Write(const void* Data, uint32_t Length);

    TLowLVPCMThread* Worker() { return WorkerThread.get(); }

private:
    TLowLVPCMSettings Settings;
    std::unique_ptr<TLowLVPCMThread> WorkerThread;
};
