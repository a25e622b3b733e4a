#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "output/LowLVPCM.h"

namespace {

// Handles told apart across playbacks; never 0, which means "no device".
int32_t NextDeviceHandle() {
    static std::atomic<int32_t> Counter{0};
    int32_t Handle;
    do {
        Handle = Counter.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (Handle <= 0);
    return Handle;
}

constexpr auto CommandCheckPeriod = std::chrono::milliseconds(50);

} // namespace

TLowLVPCMThread::TLowLVPCMThread(std::unique_ptr<TWaveOutDevice> Device)
    : FDevice(std::move(Device)) {
    FEndThread = std::make_unique<TOnPlayEndThread>(
        [this](const std::string& Message) { ReportError(Message); });
    Start(2);
}

TLowLVPCMThread::~TLowLVPCMThread() {
    Terminate();
    WaitFor();
    FEndThread.reset();
    FreePool();
}

void TLowLVPCMThread::SetOnError(TErrorNotify Notify) {
    std::lock_guard Lock(FErrorMutex);
    FOnError = std::move(Notify);
}

void TLowLVPCMThread::SendCommand(TCommand Command) {
    // The worker would wait for itself for ever.
    if (IsCurrentThread())
        throw std::logic_error("output command posted from the output worker itself");
    // A worker that has ended would never take the command.
    uint8_t Empty = cmdNone;
    while (!FMailbox.compare_exchange_strong(Empty, Command, std::memory_order_acq_rel)) {
        if (Finished()) return;
        Empty = cmdNone;
        std::this_thread::sleep_for(CommandCheckPeriod);
    }
    while (FMailbox.load(std::memory_order_acquire) != cmdNone) {
        if (Finished()) return;
        std::this_thread::sleep_for(CommandCheckPeriod);
    }
}

TLowLVPCMThread::TStartResult TLowLVPCMThread::Configure(const TLowLVPCMSettings& Settings,
                                                         const TLowLVPCMHandlers& Handlers) {
    SendCommand(cmdStop);
    // The worker is stopped now and reads these only after it has taken the Start below,
    // whose release store in the mailbox publishes them.
    FSettings = Settings;
    FHandlers = Handlers;
    FStartResult.store(TStartResult::None, std::memory_order_relaxed);
    SendCommand(cmdStart);
    return FStartResult.load(std::memory_order_acquire);
}

void TLowLVPCMThread::Execute() {
    SetState(stStopped);
    EmptyMailbox();
    FPollInterval.store(100, std::memory_order_relaxed);
    while (!Terminated()) {
        CatchToMessage(
            [this] {
                RunCommand();
                if (State() == stPlaying) ServiceDone();
            },
            [this](const std::string& Message) { Recover(Message); });
        SleepFor(std::chrono::milliseconds(FPollInterval.load(std::memory_order_relaxed)));
    }
}

void TLowLVPCMThread::RunCommand() {
    const uint8_t Command = FMailbox.load(std::memory_order_acquire);
    const TState Now = State();
    switch (Command) {
    case cmdNone:
        return;
    case cmdStart:
        if (Now == stStopped)
            StartPlayback();
        else
            EmptyMailbox();
        return;
    case cmdStop:
        if (Now == stPlaying || Now == stPaused)
            StopPlayback();
        else
            EmptyMailbox();
        return;
    case cmdTogglePause:
        if (Now == stPlaying)
            FMailbox.store(cmdPause, std::memory_order_release);
        else if (Now == stPaused)
            FMailbox.store(cmdRestart, std::memory_order_release);
        else
            EmptyMailbox();
        return;
    case cmdPause:
        if (Now == stPlaying) {
            FDevice->Pause();
            SetState(stPaused);
        }
        EmptyMailbox();
        return;
    case cmdRestart:
        if (Now == stPaused) {
            FDevice->Restart();
            SetState(stPlaying);
        }
        EmptyMailbox();
        return;
    default:
        EmptyMailbox();
        return;
    }
}

void TLowLVPCMThread::StartPlayback() {
    FEndThread->SetHandlers(FHandlers);
    FEndOfData.store(false, std::memory_order_relaxed);
    {
        std::lock_guard Lock(FLock);
        FWriteIndex = 0;
    }
    FReadIndex = 0;

    // Truncating unsigned arithmetic; the product with 1000 is taken in 64 bits, since
    // buffers above about 4 MB would wrap in 32 and poll far too often.
    const uint32_t BytesPerSec =
        (FSettings.nSamplesPerSec * FSettings.nChannels * FSettings.wBitsPerSample) / 8u;
    const uint64_t BufferMs =
        BytesPerSec ? (uint64_t{FSettings.BufferSize} * 1000u) / BytesPerSec : 0;
    FPollInterval.store(static_cast<uint32_t>(std::min<uint64_t>(BufferMs / 2u, 100u)),
                        std::memory_order_relaxed);

    if (OpenDevice()) {
        SetState(stPlaying);
        FStartResult.store(TStartResult::Opened, std::memory_order_relaxed);
        EmptyMailbox();
        if (FHandlers.OnPlayStart) FHandlers.OnPlayStart(this);
    } else {
        SetState(stStopped);
        FStartResult.store(TStartResult::OpenFailed, std::memory_order_relaxed);
        EmptyMailbox();
    }
}

void TLowLVPCMThread::StopPlayback() {
    // Taken before the caller is released: it may copy new handlers right after.
    const TNotifyEvent OnPlayStop = FHandlers.OnPlayStop;
    CloseDevice();
    SetState(stStopped);
    EmptyMailbox();
    Fire(OnPlayStop);
}

void TLowLVPCMThread::AllocatePool() {
    FreePool();
    const size_t Count = N();
    const size_t Size = FSettings.BufferSize;
    try {
        auto Pool = std::make_unique<TMemoryPool>((Size + 4096) * Count);
        for (size_t I = 0; I < Count; ++I) {
            TSlot& Slot = FSlots[I];
            void* Data = Pool->Allocate(Size);
            void* Header = Pool->Allocate(sizeof(WAVEHDR), alignof(WAVEHDR));
            if (!Data || !Header) throw ELowLVPCMError(LowLVPCMText::OutOfMemory);
            Slot.Data = static_cast<char*>(Data);
            Slot.Header = new (Header) WAVEHDR;
            Slot.Length = 0;
            Slot.State.store(ssFree, std::memory_order_relaxed);
        }
        std::lock_guard Lock(FLock);
        FPool = std::move(Pool);
    } catch (const std::bad_alloc&) {
        throw ELowLVPCMError(LowLVPCMText::OutOfMemory);
    } catch (...) {
        for (TSlot& Slot : FSlots) {
            Slot.Header = nullptr;
            Slot.Data = nullptr;
            Slot.State.store(ssNone, std::memory_order_relaxed);
        }
        throw;
    }
}

void TLowLVPCMThread::FreePool() {
    std::lock_guard Lock(FLock);
    for (TSlot& Slot : FSlots) {
        // WAVEHDR is trivially destructible apart from its atomic; nothing to run.
        Slot.Header = nullptr;
        Slot.Data = nullptr;
        Slot.Length = 0;
        Slot.State.store(ssNone, std::memory_order_relaxed);
    }
    FPool.reset();
}

bool TLowLVPCMThread::OpenDevice() {
    AllocatePool();

    const WAVEFORMATEX Format =
        MakePcmFormat(FSettings.nChannels, FSettings.nSamplesPerSec, FSettings.wBitsPerSample);

    if (FDevice->Open(FDeviceID.load(std::memory_order_relaxed), Format) != MMSYSERR_NOERROR) {
        // The message box is shown by Play on its caller's thread: windows belong there.
        FDeviceHandle.store(0, std::memory_order_release);
        FreePool();
        return false;
    }
    FDeviceHandle.store(NextDeviceHandle(), std::memory_order_release);

    const char Silence = FSettings.wBitsPerSample == 8 ? static_cast<char>(128) : 0;
    for (size_t I = 0; I < N(); ++I) {
        TSlot& Slot = FSlots[I];
        WAVEHDR& Hdr = *Slot.Header;
        Hdr.lpData = Slot.Data;
        Hdr.dwBufferLength = FSettings.BufferSize;
        Hdr.dwUser = 0;
        Hdr.dwFlags.store(WHDR_DONE, std::memory_order_relaxed);
        Hdr.dwLoops = 1;
        std::memset(Slot.Data, Silence, FSettings.BufferSize);
    }

    for (size_t I = 0; I < N(); ++I) {
        if (!FEndOfData.load(std::memory_order_relaxed)) FHandlers.OnBufferEmpty(this);
    }

    FDevice->Pause();
    for (size_t I = 0; I < N() && FSlots[I].State.load(std::memory_order_relaxed) != ssFree; ++I)
        QueueSlot(FSlots[I]);
    FDevice->Restart();
    FReadIndex = 0;
    return true;
}

void TLowLVPCMThread::QueueSlot(TSlot& Slot) {
    Slot.Header->dwBufferLength = Slot.Length;
    FDevice->PrepareHeader(*Slot.Header);
    FDevice->Write(*Slot.Header);
    Slot.State.store(ssQueued, std::memory_order_relaxed);
}

void TLowLVPCMThread::ServiceDone() {
    for (;;) {
        TSlot& Slot = FSlots[FReadIndex];
        if (!(Slot.Header->dwFlags.load(std::memory_order_acquire) & WHDR_DONE)) return;
        FDevice->UnprepareHeader(*Slot.Header);

        if (Slot.State.load(std::memory_order_relaxed) == ssFree) {
            // Natural end: the first slot that got no block has come round.
            const TNotifyEvent OnPlayStop = FHandlers.OnPlayStop;
            const bool HasOnPlayEnd = static_cast<bool>(FHandlers.OnPlayEnd);
            CloseDevice();
            SetState(stStopped);
            EmptyMailbox();
            Fire(OnPlayStop);
            if (HasOnPlayEnd) FEndThread->Resume();
            return;
        }
        if (Slot.State.load(std::memory_order_relaxed) == ssQueued) {
            Slot.State.store(ssFree, std::memory_order_relaxed);
            if (!FEndOfData.load(std::memory_order_relaxed)) FHandlers.OnBufferEmpty(this);
        }
        if (Slot.State.load(std::memory_order_relaxed) == ssFilled) QueueSlot(Slot);
        FReadIndex = (FReadIndex + 1) % N();
    }
}

void TLowLVPCMThread::CloseDevice() {
    // Our devices let go of every header even when reset or close fail, so the close is
    // carried through and the pool released before the failure is raised.
    const char* Failure = nullptr;
    if (FDevice->Reset() != MMSYSERR_NOERROR) Failure = LowLVPCMText::CannotReset;
    for (size_t I = 0; I < N(); ++I)
        if (FSlots[I].Header) FDevice->UnprepareHeader(*FSlots[I].Header);
    if (FDevice->Close() != MMSYSERR_NOERROR && !Failure) Failure = LowLVPCMText::CannotClose;
    FDeviceHandle.store(0, std::memory_order_release);
    FreePool();
    if (Failure) throw ELowLVPCMError(Failure);
}

void TLowLVPCMThread::PutBlock(const void* Data, uint32_t Length) {
    std::lock_guard Lock(FLock);
    TSlot& Slot = FSlots[FWriteIndex];
    if (Slot.State.load(std::memory_order_relaxed) != ssFree)
        throw ELowLVPCMError(LowLVPCMText::BufferFull);
    if (Data == nullptr || Length == 0) {
        FEndOfData.store(true, std::memory_order_relaxed);
        return;
    }
    if (Length > FSettings.BufferSize) throw ELowLVPCMError(LowLVPCMText::BlockTooLarge);
    std::memcpy(Slot.Data, Data, Length);
    Slot.Length = Length;
    Slot.State.store(ssFilled, std::memory_order_relaxed);
    if (N() > 1) FWriteIndex = (FWriteIndex + 1) % N();
}

void TLowLVPCMThread::Recover(const std::string& Message) {
    // The worker stays usable: playback is closed, the failure reported once, and a caller
    // waiting for its command released.
    const TNotifyEvent OnPlayStop = FHandlers.OnPlayStop;
    const bool WasPlaying = State() != stStopped;
    const bool DeviceOpen = DeviceHandle() != 0;
    if (DeviceOpen) {
        try {
            CloseDevice();
        } catch (...) {
            // Already reporting the first failure.
        }
    }
    FreePool();
    SetState(stStopped);
    if (FStartResult.load(std::memory_order_relaxed) == TStartResult::None)
        FStartResult.store(TStartResult::Failed, std::memory_order_relaxed);
    ReportError(Message);
    EmptyMailbox();
    if (WasPlaying && DeviceOpen) Fire(OnPlayStop);
}

void TLowLVPCMThread::Fire(const TNotifyEvent& Event) {
    // Runs after the caller has been released, so a failure here is only reported.
    if (!Event) return;
    CatchToMessage([&] { Event(this); },
                   [this](const std::string& Message) { ReportError(Message); });
}

void TLowLVPCMThread::ReportError(const std::string& Message) {
    TErrorNotify Notify;
    {
        std::lock_guard Lock(FErrorMutex);
        Notify = FOnError;
    }
    if (!Notify) return;
    try {
        Notify(Message);
    } catch (...) {
        // A notification that fails has nowhere else to go.
    }
}
