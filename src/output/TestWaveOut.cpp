/*
 * Plays buffers without a sound card: it queues headers, copies their bytes into a record when
 * they finish, and marks them done. Buffers finish when Complete is called or, with real-time
 * pacing, when the clock thread has waited out their length; both go through FinishFront. Reset
 * and Close hand back what is still queued without recording it as played. FMutex guards the state
 * shared with the clock thread, and FWake tells that thread of writes, restarts and the end.
 */
#include "output/TestWaveOut.h"

#include <algorithm>

TTestWaveOut::TTestWaveOut(TPacing Pacing) : FPacing(Pacing) {
    // Started in the constructor's body, when the mutex, the condition and the queue it uses
    // already exist.
    if (FPacing == TPacing::RealTime) FClock = std::thread([this] { ClockLoop(); });
}

TTestWaveOut::~TTestWaveOut() {
    {
        // Set under the mutex, so the clock thread cannot miss the notification between testing
        // FQuit and starting to wait.
        std::lock_guard Lock(FMutex);
        FQuit = true;
    }
    FWake.notify_all();
    if (FClock.joinable()) FClock.join();
}

MMRESULT TTestWaveOut::Open(uint32_t DeviceID, const WAVEFORMATEX& Format) {
    std::lock_guard Lock(FMutex);
    FCalls.push_back("Open");
    // A device that is already open refuses before the preset result is looked at. A refused Open
    // leaves the format and device number as they were.
    if (FOpen) return MMSYSERR_ALLOCATED;
    if (FOpenResult != MMSYSERR_NOERROR) return FOpenResult;
    FOpen = true;
    FPaused = false;
    FFormat = Format;
    FDeviceID = DeviceID;
    FFrontStarted = false;
    FDry = false;
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::PrepareHeader(WAVEHDR& Hdr) {
    std::lock_guard Lock(FMutex);
    return TWaveOutDevice::PrepareHeader(Hdr);
}

MMRESULT TTestWaveOut::UnprepareHeader(WAVEHDR& Hdr) {
    // Under the mutex, no Write or finishing buffer can come between the test of the queued flag
    // and the clearing of the prepared one.
    std::lock_guard Lock(FMutex);
    return TWaveOutDevice::UnprepareHeader(Hdr);
}

MMRESULT TTestWaveOut::Write(WAVEHDR& Hdr) {
    {
        std::lock_guard Lock(FMutex);
        FCalls.push_back("Write");
        if (!FOpen) return MMSYSERR_INVALHANDLE;
        if (!(Hdr.dwFlags.load(std::memory_order_acquire) & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        const auto Now = TClock::now();
        // A header that finished earlier comes back refilled: the time since it was done is
        // recorded, and its entry is removed so that each round is measured once.
        auto Done = std::find_if(FDoneAt.begin(), FDoneAt.end(),
                                 [&](const auto& D) { return D.first == &Hdr; });
        if (Done != FDoneAt.end()) {
            FRefillDelays.push_back(Now - Done->second);
            FDoneAt.erase(Done);
        }
        // FDry is set by the clock thread alone, so underruns count only with real-time pacing. A
        // gap counts when the next buffer arrives, and once however many follow; a queue that
        // stays empty at the end of playing is no underrun.
        if (FDry && !FPaused) {
            ++FUnderruns;
            FDry = false;
        }
        MarkQueued(Hdr);
        FQueue.push_back(&Hdr);
        FWrittenHeaders.push_back(&Hdr);
    }
    FWake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::Pause() {
    std::lock_guard Lock(FMutex);
    FCalls.push_back("Pause");
    if (!FOpen) return MMSYSERR_INVALHANDLE;
    // Keeps the time the front buffer still has to play. Paused 30 ms into a buffer of 100 ms, it
    // keeps 70 ms, and Restart sets the end 70 ms after its own time. A second Pause must not
    // measure again, as the clock has run on meanwhile.
    if (!FPaused && FFrontStarted)
        FFrontLeft = std::max(FFrontEnd - TClock::now(), TClock::duration::zero());
    FPaused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::Restart() {
    {
        std::lock_guard Lock(FMutex);
        FCalls.push_back("Restart");
        if (!FOpen) return MMSYSERR_INVALHANDLE;
        if (FPaused && FFrontStarted) FFrontEnd = TClock::now() + FFrontLeft;
        FPaused = false;
    }
    FWake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::Reset() {
    std::lock_guard Lock(FMutex);
    FCalls.push_back("Reset");
    // The headers are let go of whatever the answer, as the worker relies on.
    for (WAVEHDR* Hdr : FQueue)
        MarkDone(*Hdr);
    FQueue.clear();
    FFrontStarted = false;
    // Completion times from before the reset would otherwise show up as long refill delays at the
    // next writes.
    FDoneAt.clear();
    return FOpen ? FResetResult : MMSYSERR_INVALHANDLE;
}

MMRESULT TTestWaveOut::Close() {
    std::lock_guard Lock(FMutex);
    FCalls.push_back("Close");
    for (WAVEHDR* Hdr : FQueue)
        MarkDone(*Hdr);
    FQueue.clear();
    FDoneAt.clear();
    // Remembered before the flag is cleared. The device counts as closed even when the preset
    // result is a failure.
    const bool WasOpen = FOpen;
    FOpen = false;
    FPaused = false;
    return WasOpen ? FCloseResult : MMSYSERR_INVALHANDLE;
}

void TTestWaveOut::SetOpenResult(MMRESULT Result) {
    std::lock_guard Lock(FMutex);
    FOpenResult = Result;
}

void TTestWaveOut::SetResetResult(MMRESULT Result) {
    std::lock_guard Lock(FMutex);
    FResetResult = Result;
}

void TTestWaveOut::SetCloseResult(MMRESULT Result) {
    std::lock_guard Lock(FMutex);
    FCloseResult = Result;
}

// The caller holds FMutex and has checked that the queue is not empty. MarkDone must come last:
// from then on the owner may refill or free the header, so its data is copied first.
void TTestWaveOut::FinishFront(TClock::time_point When) {
    WAVEHDR* Hdr = FQueue.front();
    FQueue.pop_front();
    FPlayed.insert(FPlayed.end(), Hdr->lpData, Hdr->lpData + Hdr->dwBufferLength);
    FDoneAt.emplace_back(Hdr, When);
    MarkDone(*Hdr);
}

// Returns how many buffers it finished, fewer than Count when the queue runs out: Complete(5) with
// three queued gives 3.
size_t TTestWaveOut::Complete(size_t Count) {
    std::lock_guard Lock(FMutex);
    size_t Marked = 0;
    while (Marked < Count && !FQueue.empty()) {
        FinishFront(TClock::now());
        ++Marked;
    }
    return Marked;
}

void TTestWaveOut::ClockLoop() {
    std::unique_lock Lock(FMutex);
    while (!FQuit) {
        // The waits have no condition of their own, so after every wake-up, spurious ones
        // included, the loop tests the whole state again.
        if (!FOpen || FPaused || FQueue.empty()) {
            FWake.wait(Lock);
            continue;
        }
        const auto Now = TClock::now();
        if (!FFrontStarted) {
            // Back to back with the buffer before, unless the queue ran dry meanwhile.
            const uint32_t Rate = std::max<uint32_t>(FFormat.nAvgBytesPerSec, 1);
            // Bytes divided by the byte rate: 17640 bytes at 176400 per second last 0.1 s. The
            // rate is raised to at least 1, so a format that gives 0 cannot cause a division by
            // zero.
            const auto Length =
                std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(
                    static_cast<double>(FQueue.front()->dwBufferLength) / Rate));
            // One millisecond of lateness is forgiven: if the last buffer ended 0.4 ms ago, this
            // one still begins at that end, so late wake-ups do not add up. After 5 ms it begins
            // at Now.
            const auto Begin = FFrontEnd > Now - std::chrono::milliseconds(1) ? FFrontEnd : Now;
            FFrontEnd = Begin + Length;
            FFrontStarted = true;
        }
        if (Now >= FFrontEnd) {
            FinishFront(Now);
            FFrontStarted = false;
            if (FQueue.empty()) FDry = true;
            continue;
        }
        FWake.wait_until(Lock, FFrontEnd);
    }
}

size_t TTestWaveOut::QueuedCount() const {
    std::lock_guard Lock(FMutex);
    return FQueue.size();
}

bool TTestWaveOut::IsOpen() const {
    std::lock_guard Lock(FMutex);
    return FOpen;
}

bool TTestWaveOut::IsPaused() const {
    std::lock_guard Lock(FMutex);
    return FPaused;
}

WAVEFORMATEX TTestWaveOut::Format() const {
    std::lock_guard Lock(FMutex);
    return FFormat;
}

uint32_t TTestWaveOut::OpenedDeviceID() const {
    std::lock_guard Lock(FMutex);
    return FDeviceID;
}

std::vector<std::string> TTestWaveOut::Calls() const {
    std::lock_guard Lock(FMutex);
    return FCalls;
}

std::vector<const WAVEHDR*> TTestWaveOut::WrittenHeaders() const {
    std::lock_guard Lock(FMutex);
    return FWrittenHeaders;
}

std::vector<uint8_t> TTestWaveOut::Played() const {
    std::lock_guard Lock(FMutex);
    return FPlayed;
}

std::vector<TTestWaveOut::TClock::duration> TTestWaveOut::RefillDelays() const {
    std::lock_guard Lock(FMutex);
    return FRefillDelays;
}

size_t TTestWaveOut::Underruns() const {
    std::lock_guard Lock(FMutex);
    return FUnderruns;
}
