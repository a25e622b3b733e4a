#pragma once
#include "output/MemoryPool.h"
#include "output/TThread.h"
#include "output/WaveOut.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

// Run-time failures of the output component.
class ELowLVPCMError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A property set to a value it does not accept.
class EPropertyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The general input/output error.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace LowLVPCMText {
inline constexpr const char* DeviceUnavailable = "Wave デバイスを使用できません";
inline constexpr const char* DeviceUnavailableCaption = "Error";
inline constexpr const char* NoBufferEmptyHandler = "OnBufferEmpty に関連付けられていません";
inline constexpr const char* OutOfMemory = "メモリが足りません";
inline constexpr const char* BufferFull = "バッファがいっぱいです.";
inline constexpr const char* BlockTooLarge = "サイズが大きすぎます";
inline constexpr const char* CannotReset = "演奏を終了できません。";
inline constexpr const char* CannotClose = "Wave デバイスを開放できません。";
inline constexpr const char* CannotSetDeviceID = "DeviceID を設定できません";
// For a handler that throws something that is not an exception object.
inline constexpr const char* UnknownError = "不明なエラーが発生しました";
} // namespace LowLVPCMText

// Runs Work and hands the message of anything it throws to OnError (a fixed text for what is
// not an exception object): the output threads report failures instead of ending.
template <class Work, class OnError> void CatchToMessage(Work&& W, OnError&& Report) {
    try {
        W();
    } catch (const std::exception& e) {
        Report(e.what());
    } catch (...) {
        Report(LowLVPCMText::UnknownError);
    }
}

// An event handler; the sender is the thread the event fires on.
using TNotifyEvent = std::function<void(TThread* Sender)>;

// Shows a message box with this text and caption, one OK button, no owner window.
using TMessageBoxNotify = std::function<void(const std::string& Text, const std::string& Caption)>;
// Reports a failure that happened on the output threads; called on that thread.
using TErrorNotify = std::function<void(const std::string& Message)>;

struct TLowLVPCMHandlers {
    TNotifyEvent OnBufferEmpty;
    TNotifyEvent OnPlayStart;
    TNotifyEvent OnPlayStop;
    TNotifyEvent OnPlayEnd;
};

struct TLowLVPCMSettings {
    uint16_t nChannels = 1;
    uint32_t nSamplesPerSec = 22050;
    uint16_t wBitsPerSample = 8;
    uint32_t BufferSize = 4096;
    uint16_t NumOfBuffers = 4;
};

// Delivers OnPlayEnd on a thread of its own, once per wake-up.
class TOnPlayEndThread : public TThread {
public:
    explicit TOnPlayEndThread(std::function<void(const std::string&)> Report);
    ~TOnPlayEndThread() override;

    void SetHandlers(const TLowLVPCMHandlers& NewHandlers);
    void Resume();

protected:
    void Execute() override;
    void WakeForTerminate() override;

private:
    std::function<void(const std::string&)> ReportFailure;
    std::mutex Mutex;
    std::condition_variable Wake;
    unsigned PendingWakes = 0;
    TLowLVPCMHandlers Handlers;
};

// The worker: owns the device and the ring of buffers, carries out commands, recycles
// finished buffers in queue order and asks for data.
class TLowLVPCMThread : public TThread {
public:
    enum TState : uint8_t { stPlaying = 0, stStopped = 1, stPaused = 2 };
    enum TCommand : uint8_t {
        cmdNone = 0,
        cmdStart = 1,
        cmdStop = 2,
        cmdTogglePause = 4,
        cmdPause = 5,
        cmdRestart = 6,
    };
    enum class TStartResult : uint8_t { None, Opened, OpenFailed, Failed };

    static constexpr size_t MaxSlots = 1024;

    explicit TLowLVPCMThread(std::unique_ptr<TWaveOutDevice> OutputDevice);
    ~TLowLVPCMThread() override;

    // Caller side (any thread but this one).
    void SendCommand(TCommand Command);
    // Stop, take the copies, Start. Tells how the Start went.
    TStartResult Configure(const TLowLVPCMSettings& NewSettings,
                           const TLowLVPCMHandlers& NewHandlers);
    void PutBlock(const void* Data, uint32_t Length);

    int32_t DeviceHandle() const { return CurrentHandle.load(std::memory_order_acquire); }
    uint32_t DeviceID() const { return DeviceNumber.load(std::memory_order_relaxed); }
    void SetDeviceID(uint32_t Value) { DeviceNumber.store(Value, std::memory_order_relaxed); }
    TState State() const { return PlayState.load(std::memory_order_acquire); }
    uint32_t PollInterval() const { return PollMs.load(std::memory_order_relaxed); }
    void SetOnError(TErrorNotify Notify);

protected:
    void Execute() override;

private:
    enum TSlotState : uint8_t { ssNone = 0, ssFree = 1, ssQueued = 2, ssFilled = 3 };
    struct TSlot {
        WAVEHDR* Header = nullptr;
        char* Data = nullptr;
        uint32_t Length = 0;
        std::atomic<uint8_t> State{ssNone};
    };

    void CarryOutCommand();
    void StartPlayback();
    void StopPlayback();
    void EmptyMailbox() { Mailbox.store(cmdNone, std::memory_order_release); }
    void SetState(TState NewState) { PlayState.store(NewState, std::memory_order_release); }
    void AllocatePool();
    void FreePool();
    bool OpenDevice();
    void ServiceDone();
    void CloseDevice();
    void QueueSlot(TSlot& Slot);
    void Recover(const std::string& Message);
    void Fire(const TNotifyEvent& Event);
    void ReportFailure(const std::string& Message);
    uint16_t N() const { return Settings.NumOfBuffers; }

    std::unique_ptr<TWaveOutDevice> Device;
    TLowLVPCMSettings Settings;
    TLowLVPCMHandlers Handlers;
    std::atomic<TState> PlayState{stStopped};
    std::atomic<uint8_t> Mailbox{cmdNone};
    std::atomic<int32_t> CurrentHandle{0};
    std::atomic<uint32_t> DeviceNumber{WAVE_MAPPER};
    std::atomic<bool> EndOfData{false};
    std::atomic<TStartResult> StartResult{TStartResult::None};
    std::array<TSlot, MaxSlots> Slots;
    uint32_t WriteIndex = 0;
    uint32_t ReadIndex = 0;
    std::unique_ptr<TMemoryPool> Pool;
    std::mutex PoolMutex;
    std::atomic<uint32_t> PollMs{100};
    std::mutex ErrorMutex;
    TErrorNotify OnError;
    std::unique_ptr<TOnPlayEndThread> EndThread;
};

// The wave output component: plays a stream of PCM blocks that it asks its owner for,
// through OnBufferEmpty, whenever an output buffer has become free.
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
    uint32_t BufferSize() const { return Settings.BufferSize; }
    void SetBufferSize(uint32_t Value);
    uint16_t NumOfBuffers() const { return Settings.NumOfBuffers; }
    void SetNumOfBuffers(uint16_t Value);
    int32_t lhWaveOut() const;
    uint32_t DeviceID() const;
    void SetDeviceID(uint32_t Value);

    TNotifyEvent OnBufferEmpty;
    TNotifyEvent OnPlayStart;
    TNotifyEvent OnPlayStop;
    TNotifyEvent OnPlayEnd;

    // Application notifications. OnDeviceUnavailable runs on the thread that called Play,
    // before Play returns, when the device refused to open.
    TMessageBoxNotify OnDeviceUnavailable;
    // Failures on the worker or the end thread, reported once each, on that thread.
    void SetOnWorkerError(TErrorNotify Notify);

    void Play();
    void Write(const void* Data, uint32_t Length);
    void Stop();
    void TogglePause();
    void Resume();

    TLowLVPCMThread* Worker() { return WorkerThread.get(); }

private:
    TLowLVPCMSettings Settings;
    std::unique_ptr<TLowLVPCMThread> WorkerThread;
};
