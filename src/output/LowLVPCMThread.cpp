// The worker's commands, carried out one per loop pass; "ignored" empties the mailbox only.
//
//   command      | Stopped                  | Playing                    | Paused
//   -------------+--------------------------+----------------------------+--------------------
//   Start        | open, ask for the first  | ignored                    | ignored
//                | blocks, queue them;      |                            |
//                | Playing, then OnPlayStart|                            |
//                | (open refused: Stopped)  |                            |
//   Stop         | ignored                  | close; Stopped; OnPlayStop | as in Playing
//   TogglePause  | ignored                  | becomes Pause              | becomes Restart
//   Pause        | ignored                  | device pause; Paused       | ignored
//   Restart      | ignored                  | ignored                    | device restart; Playing
//
// A failure on the worker (a throwing handler, a device that cannot be reset or closed, or
// one that has failed while playing) closes the device, leaves the state Stopped, is
// reported once and empties the mailbox, so a waiting caller is released (Recover).
//
// Fields shared across threads ("worker" is this thread, "caller" any thread that calls
// SendCommand, Configure or the getters, "end" the end thread, "device" the device's own):
//
//   field               | written by                  | read by         | synchronised by
//   --------------------+-----------------------------+-----------------+----------------------
//   Mailbox             | caller (empty -> command),  | caller, worker  | atomic, acq_rel
//                       | worker (empties, or turns   |                 |
//                       | TogglePause into Pause or   |                 |
//                       | Restart)                    |                 |
//   Settings, Handlers  | caller in Configure, while  | worker          | the release store of
//                       | the worker is Stopped and   |                 | Start in Mailbox and
//                       | the mailbox empty           |                 | its acquire load
//   StartResult         | caller (None), worker       | caller after    | ordered by Mailbox
//                       |                             | its command     |
//   PlayState           | worker                      | any             | atomic, acq/rel
//   CurrentHandle       | worker at open and close    | any (lhWaveOut) | atomic, acq/rel
//   DeviceNumber        | any (SetDeviceID)           | worker at open  | atomic, relaxed
//   PollMs              | worker at Start             | any             | atomic, relaxed
//   PassCount           | worker, after each pass     | any             | atomic, acq/rel
//   OnError             | any (SetOnError)            | worker, end     | ErrorMutex
//   WAVEHDR::dwFlags    | worker, device              | worker, device  | atomic; the device
//                       |                             |                 | marks done (release)
//   EndThread's handlers| worker (SetHandlers)        | end             | the end thread's mutex
//   the device's failure| device                      | worker, through | the device's own lock
//                       |                             | Failed()        |
//
// Everything else (slots, indexes, pool, end-of-data flag) belongs to the worker: PutBlock
// runs on it, inside OnBufferEmpty. PoolMutex still keeps a block copy and the release of
// the pool apart, since the destructor frees the pool from the owner's thread.

#include "output/LowLVPCMThread.h"

#include "output/CatchToMessage.h"
#include "output/OutputErrors.h"
#include "output/OutputTexts.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

namespace {

// Handles told apart across playbacks; never 0, which means "no device".
int32_t NextDeviceHandle() {
    static std::atomic<int32_t> counter{0};
    int32_t handle;
    do {
        handle = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    } while (handle <= 0);
    return handle;
}

constexpr auto CommandCheckPeriod = std::chrono::milliseconds(50);

} // namespace

TLowLVPCMThread::TLowLVPCMThread(std::unique_ptr<TWaveOutDevice> OutputDevice)
    : Device(std::move(OutputDevice)) {
    EndThread = std::make_unique<TOnPlayEndThread>(
        [this](const std::string& Message) { ReportFailure(Message); });
    Start(2);
}

TLowLVPCMThread::~TLowLVPCMThread() {
    Terminate();
    WaitFor();
    EndThread.reset();
    FreePool();
}

void TLowLVPCMThread::SetOnError(TErrorNotify Notify) {
    std::lock_guard lock(ErrorMutex);
    OnError = std::move(Notify);
}

void TLowLVPCMThread::SendCommand(TCommand Command) {
    // The worker would wait for itself for ever.
    if (IsCurrentThread())
        throw std::logic_error("output command posted from the output worker itself");
    // A worker that has ended would never take the command.
    uint8_t empty = cmdNone;
    while (!Mailbox.compare_exchange_strong(empty, Command, std::memory_order_acq_rel)) {
        if (Finished()) return;
        empty = cmdNone;
        std::this_thread::sleep_for(CommandCheckPeriod);
    }
    while (Mailbox.load(std::memory_order_acquire) != cmdNone) {
        if (Finished()) return;
        std::this_thread::sleep_for(CommandCheckPeriod);
    }
}

TLowLVPCMThread::TStartResult TLowLVPCMThread::Configure(const TLowLVPCMSettings& NewSettings,
                                                         const TLowLVPCMHandlers& NewHandlers) {
    SendCommand(cmdStop);
    // The worker is stopped now and reads these only after it has taken the Start below,
    // whose release store in the mailbox publishes them.
    Settings = NewSettings;
    Handlers = NewHandlers;
    StartResult.store(TStartResult::None, std::memory_order_relaxed);
    SendCommand(cmdStart);
    return StartResult.load(std::memory_order_acquire);
}

void TLowLVPCMThread::Execute() {
    SetState(stStopped);
    EmptyMailbox();
    PollMs.store(100, std::memory_order_relaxed);
    while (!Terminated()) {
        CatchToMessage(
            [this] {
                CarryOutCommand();
                if (State() == stPlaying) ServiceDone();
            },
            [this](const std::string& Message) { Recover(Message); });
        PassCount.fetch_add(1, std::memory_order_release);
        SleepFor(std::chrono::milliseconds(PollMs.load(std::memory_order_relaxed)));
    }
}

void TLowLVPCMThread::CarryOutCommand() {
    const uint8_t command = Mailbox.load(std::memory_order_acquire);
    const TState now = State();
    switch (command) {
    case cmdNone:
        return;
    case cmdStart:
        if (now == stStopped)
            StartPlayback();
        else
            EmptyMailbox();
        return;
    case cmdStop:
        if (now == stPlaying || now == stPaused)
            StopPlayback();
        else
            EmptyMailbox();
        return;
    case cmdTogglePause:
        if (now == stPlaying)
            Mailbox.store(cmdPause, std::memory_order_release);
        else if (now == stPaused)
            Mailbox.store(cmdRestart, std::memory_order_release);
        else
            EmptyMailbox();
        return;
    case cmdPause:
        if (now == stPlaying) {
            Device->Pause();
            SetState(stPaused);
        }
        EmptyMailbox();
        return;
    case cmdRestart:
        if (now == stPaused) {
            Device->Restart();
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
    EndThread->SetHandlers(Handlers);
    EndOfData.store(false, std::memory_order_relaxed);
    {
        std::lock_guard lock(PoolMutex);
        WriteIndex = 0;
    }
    ReadIndex = 0;

    // Truncating unsigned arithmetic; the product with 1000 is taken in 64 bits, since
    // buffers above about 4 MB would wrap in 32 and poll far too often.
    const uint32_t bytesPerSec =
        (Settings.nSamplesPerSec * Settings.nChannels * Settings.wBitsPerSample) / 8u;
    const uint64_t bufferMs =
        bytesPerSec ? (uint64_t{Settings.BufferSize} * 1000u) / bytesPerSec : 0;
    PollMs.store(static_cast<uint32_t>(std::min<uint64_t>(bufferMs / 2u, 100u)),
                 std::memory_order_relaxed);

    if (OpenDevice()) {
        SetState(stPlaying);
        StartResult.store(TStartResult::Opened, std::memory_order_relaxed);
        EmptyMailbox();
        if (Handlers.OnPlayStart) Handlers.OnPlayStart(this);
    } else {
        SetState(stStopped);
        StartResult.store(TStartResult::OpenFailed, std::memory_order_relaxed);
        EmptyMailbox();
    }
}

void TLowLVPCMThread::StopPlayback() {
    // Taken before the caller is released: it may copy new handlers right after.
    const TNotifyEvent onPlayStop = Handlers.OnPlayStop;
    CloseDevice();
    SetState(stStopped);
    EmptyMailbox();
    Fire(onPlayStop);
}

namespace {

// The formats to try, best first: the one asked for, then, for sound wider than 16 bits or
// float, 32-bit and 16-bit integers, which the worker's owner converts to.
std::vector<WAVEFORMATEX> DeviceFormatsFor(const TLowLVPCMSettings& Settings) {
    const auto make = [&](uint16_t Bits, uint16_t Tag) {
        return MakePcmFormat(Settings.nChannels, Settings.nSamplesPerSec, Bits, Tag);
    };
    std::vector<WAVEFORMATEX> formats{make(Settings.wBitsPerSample, Settings.wFormatTag)};
    if (Settings.wBitsPerSample > 16 || Settings.wFormatTag != WAVE_FORMAT_PCM) {
        if (Settings.wBitsPerSample != 32 || Settings.wFormatTag != WAVE_FORMAT_PCM)
            formats.push_back(make(32, WAVE_FORMAT_PCM));
        formats.push_back(make(16, WAVE_FORMAT_PCM));
    }
    return formats;
}

// BufferSize bytes of the asked format as bytes of Format: the same frames, rounded up.
uint32_t BytesIn(const TLowLVPCMSettings& Settings, const WAVEFORMATEX& Format) {
    const uint32_t asked = Settings.nChannels * Settings.wBitsPerSample / 8u;
    if (asked == 0 || Format.nBlockAlign == asked) return Settings.BufferSize;
    const uint64_t frames = (uint64_t{Settings.BufferSize} + asked - 1) / asked;
    return static_cast<uint32_t>(std::min<uint64_t>(frames * Format.nBlockAlign, UINT32_MAX));
}

} // namespace

void TLowLVPCMThread::AllocatePool() {
    FreePool();
    const size_t count = N();
    // Room for the widest format the device may be opened in.
    SlotSize = 0;
    for (const WAVEFORMATEX& format : DeviceFormatsFor(Settings))
        SlotSize = std::max(SlotSize, BytesIn(Settings, format));
    const size_t size = SlotSize;
    try {
        auto pool = std::make_unique<TMemoryPool>((size + 4096) * count);
        for (size_t i = 0; i < count; ++i) {
            TSlot& slot = Slots[i];
            void* data = pool->Allocate(size);
            void* header = pool->Allocate(sizeof(WAVEHDR), alignof(WAVEHDR));
            if (!data || !header) throw ELowLVPCMError(LowLVPCMText::OutOfMemory);
            slot.Data = static_cast<char*>(data);
            slot.Header = new (header) WAVEHDR;
            slot.Length = 0;
            slot.State.store(ssFree, std::memory_order_relaxed);
        }
        std::lock_guard lock(PoolMutex);
        Pool = std::move(pool);
    } catch (const std::bad_alloc&) {
        throw ELowLVPCMError(LowLVPCMText::OutOfMemory);
    } catch (...) {
        for (TSlot& slot : Slots) {
            slot.Header = nullptr;
            slot.Data = nullptr;
            slot.State.store(ssNone, std::memory_order_relaxed);
        }
        throw;
    }
}

void TLowLVPCMThread::FreePool() noexcept {
    std::lock_guard lock(PoolMutex);
    for (TSlot& slot : Slots) {
        // WAVEHDR is trivially destructible apart from its atomic; nothing to run.
        slot.Header = nullptr;
        slot.Data = nullptr;
        slot.Length = 0;
        slot.State.store(ssNone, std::memory_order_relaxed);
    }
    Pool.reset();
}

bool TLowLVPCMThread::OpenDevice() {
    AllocatePool();

    OpenFailureReason.clear();
    MMRESULT opened = MMSYSERR_ERROR;
    Device->SetDeviceName(Settings.DeviceName);
    for (const WAVEFORMATEX& format : DeviceFormatsFor(Settings)) {
        opened = Device->Open(DeviceNumber.load(std::memory_order_relaxed), format);
        OpenFormat = format;
        // Another format helps only where the device refused this one.
        if (opened != WAVERR_BADFORMAT) break;
    }
    if (opened != MMSYSERR_NOERROR) {
        // The message box is shown by Play on its caller's thread: windows belong there.
        OpenFailureReason = Device->OpenFailure();
        CurrentHandle.store(0, std::memory_order_release);
        FreePool();
        return false;
    }
    CurrentHandle.store(NextDeviceHandle(), std::memory_order_release);

    const char silence = OpenFormat.wBitsPerSample == 8 ? static_cast<char>(128) : 0;
    SlotSize = BytesIn(Settings, OpenFormat);
    for (size_t i = 0; i < N(); ++i) {
        TSlot& slot = Slots[i];
        WAVEHDR& header = *slot.Header;
        header.lpData = slot.Data;
        header.dwBufferLength = SlotSize;
        header.dwUser = 0;
        header.dwFlags.store(WHDR_DONE, std::memory_order_relaxed);
        header.dwLoops = 1;
        std::memset(slot.Data, silence, SlotSize);
    }

    for (size_t i = 0; i < N(); ++i) {
        if (!EndOfData.load(std::memory_order_relaxed)) Handlers.OnBufferEmpty(this);
    }

    Device->Pause();
    for (size_t i = 0; i < N() && Slots[i].State.load(std::memory_order_relaxed) != ssFree; ++i)
        QueueSlot(Slots[i]);
    Device->Restart();
    ReadIndex = 0;
    return true;
}

void TLowLVPCMThread::QueueSlot(TSlot& Slot) {
    Slot.Header->dwBufferLength = Slot.Length;
    Device->PrepareHeader(*Slot.Header);
    Device->Write(*Slot.Header);
    Slot.State.store(ssQueued, std::memory_order_relaxed);
}

void TLowLVPCMThread::ServiceDone() {
    // Playback would wait for ever on a device that finishes nothing more.
    if (Device->Failed()) throw ELowLVPCMError(LowLVPCMText::DeviceUnavailable);
    for (;;) {
        TSlot& slot = Slots[ReadIndex];
        if (!(slot.Header->dwFlags.load(std::memory_order_acquire) & WHDR_DONE)) return;
        Device->UnprepareHeader(*slot.Header);

        if (slot.State.load(std::memory_order_relaxed) == ssFree) {
            // Natural end: the first slot that got no block has come round.
            const TNotifyEvent onPlayStop = Handlers.OnPlayStop;
            const bool hasOnPlayEnd = static_cast<bool>(Handlers.OnPlayEnd);
            CloseDevice();
            SetState(stStopped);
            EmptyMailbox();
            Fire(onPlayStop);
            if (hasOnPlayEnd) EndThread->Resume();
            return;
        }
        if (slot.State.load(std::memory_order_relaxed) == ssQueued) {
            slot.State.store(ssFree, std::memory_order_relaxed);
            if (!EndOfData.load(std::memory_order_relaxed)) Handlers.OnBufferEmpty(this);
        }
        if (slot.State.load(std::memory_order_relaxed) == ssFilled) QueueSlot(slot);
        ReadIndex = (ReadIndex + 1) % N();
    }
}

void TLowLVPCMThread::CloseDevice() {
    // Our devices let go of every header even when reset or close fail, so the close is
    // carried through and the pool released before the failure is raised.
    const char* failure = nullptr;
    if (Device->Reset() != MMSYSERR_NOERROR) failure = LowLVPCMText::CannotReset;
    for (size_t i = 0; i < N(); ++i)
        if (Slots[i].Header) Device->UnprepareHeader(*Slots[i].Header);
    if (Device->Close() != MMSYSERR_NOERROR && !failure) failure = LowLVPCMText::CannotClose;
    CurrentHandle.store(0, std::memory_order_release);
    FreePool();
    if (failure) throw ELowLVPCMError(failure);
}

void TLowLVPCMThread::PutBlock(const void* Data, uint32_t Length) {
    assert(IsCurrentThread() && "Write is called from OnBufferEmpty, on the output worker");
    std::lock_guard lock(PoolMutex);
    TSlot& slot = Slots[WriteIndex];
    if (slot.State.load(std::memory_order_relaxed) != ssFree)
        throw ELowLVPCMError(LowLVPCMText::BufferFull);
    if (Data == nullptr || Length == 0) {
        EndOfData.store(true, std::memory_order_relaxed);
        return;
    }
    if (Length > SlotSize) throw ELowLVPCMError(LowLVPCMText::BlockTooLarge);
    std::memcpy(slot.Data, Data, Length);
    slot.Length = Length;
    slot.State.store(ssFilled, std::memory_order_relaxed);
    if (N() > 1) WriteIndex = (WriteIndex + 1) % N();
}

void TLowLVPCMThread::Recover(const std::string& Message) noexcept {
    // The worker stays usable: playback is closed, the failure reported once, and a caller
    // waiting for its command released.
    TNotifyEvent onPlayStop;
    try {
        onPlayStop = Handlers.OnPlayStop;
    } catch (...) {
        // Without a copy there is no OnPlayStop to fire; the rest still has to happen.
    }
    const bool wasPlaying = State() != stStopped;
    const bool deviceOpen = DeviceHandle() != 0;
    if (deviceOpen) {
        try {
            CloseDevice();
        } catch (...) {
            // Already reporting the first failure.
        }
    }
    FreePool();
    SetState(stStopped);
    if (StartResult.load(std::memory_order_relaxed) == TStartResult::None)
        StartResult.store(TStartResult::Failed, std::memory_order_relaxed);
    ReportFailure(Message);
    EmptyMailbox();
    if (wasPlaying && deviceOpen) Fire(onPlayStop);
}

void TLowLVPCMThread::Fire(const TNotifyEvent& Event) noexcept {
    // Runs after the caller has been released, so a failure here is only reported.
    if (!Event) return;
    CatchToMessage([&] { Event(this); },
                   [this](const std::string& Message) { ReportFailure(Message); });
}

void TLowLVPCMThread::ReportFailure(const std::string& Message) noexcept {
    try {
        TErrorNotify notify;
        {
            std::lock_guard lock(ErrorMutex);
            notify = OnError;
        }
        if (notify) notify(Message);
    } catch (...) {
        // A notification that fails has nowhere else to go.
    }
}
