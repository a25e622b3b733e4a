#pragma once
#include "output/LowLVPCMSettings.h"
#include "output/MemoryPool.h"
#include "output/OnPlayEndThread.h"
#include "output/OutputEvents.h"
#include "output/TThread.h"
#include "output/WaveOut.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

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

    // Posts a command and waits until the worker has taken it.
    // Thread: any but the worker (from the worker it throws std::logic_error).
    void SendCommand(TCommand Command);
    // Stop, take the copies, Start. Tells how the Start went.
    // Thread: any but the worker.
    TStartResult Configure(const TLowLVPCMSettings& NewSettings,
                           const TLowLVPCMHandlers& NewHandlers);
    // After Configure answered OpenFailed: the device's reason, empty when it gave none.
    // Thread: the caller of Configure.
    const std::string& OpenFailure() const { return OpenFailureReason; }
    // The work of TLowLVPCM::Write. Thread: the worker, inside OnBufferEmpty (asserted).
    void PutBlock(const void* Data, uint32_t Length);
    // The format the device is open in. Thread: the worker.
    const WAVEFORMATEX& DeviceFormat() const { return OpenFormat; }

    // Thread: any, for the getters and SetDeviceID below.
    int32_t DeviceHandle() const { return CurrentHandle.load(std::memory_order_acquire); }
    uint32_t DeviceID() const { return DeviceNumber.load(std::memory_order_relaxed); }
    void SetDeviceID(uint32_t Value) { DeviceNumber.store(Value, std::memory_order_relaxed); }
    TState State() const { return PlayState.load(std::memory_order_acquire); }
    uint32_t PollInterval() const { return PollMs.load(std::memory_order_relaxed); }
    // Loop passes finished so far: once two more have passed, the worker has looked at
    // everything that was true when one started counting.
    uint64_t Passes() const { return PassCount.load(std::memory_order_acquire); }
    // Thread: any; the notification runs on the worker or the end thread.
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
    void EmptyMailbox() noexcept { Mailbox.store(cmdNone, std::memory_order_release); }
    void SetState(TState NewState) noexcept {
        PlayState.store(NewState, std::memory_order_release);
    }
    void AllocatePool();
    void FreePool() noexcept;
    bool OpenDevice();
    void ServiceDone();
    void CloseDevice();
    void QueueSlot(TSlot& Slot);
    void Recover(const std::string& Message) noexcept;
    void Fire(const TNotifyEvent& Event) noexcept;
    void ReportFailure(const std::string& Message) noexcept;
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
    // Written by the worker before it answers a Start, read by Configure's caller after it.
    std::string OpenFailureReason;
    std::array<TSlot, MaxSlots> Slots;
    uint32_t WriteIndex = 0;
    uint32_t ReadIndex = 0;
    // Written and read by the worker only: the device's format, and the bytes of a slot,
    // BufferSize in that format (a whole number of its frames).
    WAVEFORMATEX OpenFormat{};
    uint32_t SlotSize = 0;
    std::unique_ptr<TMemoryPool> Pool;
    // Protects Pool against its release while PutBlock copies a block into it.
    std::mutex PoolMutex;
    std::atomic<uint32_t> PollMs{100};
    std::atomic<uint64_t> PassCount{0};
    // Protects OnError, set from any thread and read by the worker and the end thread.
    std::mutex ErrorMutex;
    TErrorNotify OnError;
    std::unique_ptr<TOnPlayEndThread> EndThread;
};
