/*
 * Simulates a sound card by keeping written headers in a queue and finishing them from the front,
 * either when the test calls Complete or when the clock thread finds the front buffer's time is
 * over. Both ways meet in FinishFront, which keeps the bytes, notes the time and marks the header
 * done; a later Write of the same header turns that time into a refill delay. Reset and Close hand
 * queued headers back without counting them as played. One mutex guards the shared state, and Wake
 * rouses the clock thread after a Write, a Restart or the destructor.
 */
#include "TestWaveOut.h"

#include <algorithm>

TTestWaveOut::TTestWaveOut(TPacing Mode) : Pacing(Mode) {
    if (Pacing == TPacing::RealTime) ClockThread = std::thread([this] { ClockLoop(); });
}

TTestWaveOut::~TTestWaveOut() {
    {
        // Set under the mutex, so that the clock thread cannot miss the wake between testing Quit
        // and going to sleep. The join waits until the lock is released, since the thread needs
        // the mutex to leave its wait.
        std::lock_guard lock(Mutex);
        Quit = true;
    }
    Wake.notify_all();
    if (ClockThread.joinable()) ClockThread.join();
}

MMRESULT TTestWaveOut::Open(uint32_t DeviceID, const WAVEFORMATEX& Format) {
    std::lock_guard lock(Mutex);
    CallLog.push_back("Open");
    if (DeviceOpen) return MMSYSERR_ALLOCATED;
    if (OpenResult != MMSYSERR_NOERROR) return OpenResult;
    if (std::find(Refused.begin(), Refused.end(),
                  std::pair{Format.wBitsPerSample, Format.wFormatTag}) != Refused.end())
        return WAVERR_BADFORMAT;
    // A successful Open clears an earlier failure or pause, but the logs, the played bytes and the
    // underrun count run on across opens.
    DeviceOpen = true;
    Paused = false;
    HasFailed = false;
    OpenFormat = Format;
    OpenedID = DeviceID;
    FrontStarted = false;
    Dry = false;
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::PrepareHeader(WAVEHDR& Hdr) {
    std::lock_guard lock(Mutex);
    return TWaveOutDevice::PrepareHeader(Hdr);
}

MMRESULT TTestWaveOut::UnprepareHeader(WAVEHDR& Hdr) {
    std::lock_guard lock(Mutex);
    return TWaveOutDevice::UnprepareHeader(Hdr);
}

MMRESULT TTestWaveOut::Write(WAVEHDR& Hdr) {
    {
        std::lock_guard lock(Mutex);
        CallLog.push_back("Write");
        if (!DeviceOpen) return MMSYSERR_INVALHANDLE;
        if (!(Hdr.dwFlags.load(std::memory_order_acquire) & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        const auto now = TClock::now();
        // A header finished at 100 ms and written again at 103 ms logs 3 ms. Its entry is then
        // erased, so one done mark gives one delay; a first write finds no entry.
        auto done = std::find_if(DoneAt.begin(), DoneAt.end(),
                                 [&](const auto& D) { return D.first == &Hdr; });
        if (done != DoneAt.end()) {
            RefillLog.push_back(now - done->second);
            DoneAt.erase(done);
        }
        // Counted when data comes back rather than when the queue empties, so the end of a sound
        // is no underrun.
        if (Dry && !Paused) {
            ++UnderrunCount;
            Dry = false;
        }
        MarkQueued(Hdr);
        Queue.push_back(&Hdr);
        WriteLog.push_back(&Hdr);
    }
    Wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::Pause() {
    std::lock_guard lock(Mutex);
    CallLog.push_back("Pause");
    if (!DeviceOpen) return MMSYSERR_INVALHANDLE;
    // Keeps what is left of the front buffer: 30 ms into one of 100 ms leaves 70 ms, which Restart
    // counts from its own time. Zero covers an end that passed before the clock thread got the
    // mutex. A second Pause must not measure again.
    if (!Paused && FrontStarted)
        FrontLeft = std::max(FrontEnd - TClock::now(), TClock::duration::zero());
    Paused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::Restart() {
    {
        std::lock_guard lock(Mutex);
        CallLog.push_back("Restart");
        if (!DeviceOpen) return MMSYSERR_INVALHANDLE;
        if (Paused && FrontStarted) FrontEnd = TClock::now() + FrontLeft;
        Paused = false;
    }
    Wake.notify_all();
    return MMSYSERR_NOERROR;
}

MMRESULT TTestWaveOut::Reset() noexcept {
    std::lock_guard lock(Mutex);
    CallLog.push_back("Reset");
    // The headers are let go of whatever the answer, as the worker relies on.
    for (WAVEHDR* header : Queue)
        MarkDone(*header);
    Queue.clear();
    FrontStarted = false;
    DoneAt.clear();
    return DeviceOpen ? ResetResult : MMSYSERR_INVALHANDLE;
}

MMRESULT TTestWaveOut::Close() noexcept {
    std::lock_guard lock(Mutex);
    CallLog.push_back("Close");
    for (WAVEHDR* header : Queue)
        MarkDone(*header);
    Queue.clear();
    DoneAt.clear();
    // Remembered first, so that a second Close answers MMSYSERR_INVALHANDLE. The device counts as
    // closed even when CloseResult is an error.
    const bool wasOpen = DeviceOpen;
    DeviceOpen = false;
    Paused = false;
    return wasOpen ? CloseResult : MMSYSERR_INVALHANDLE;
}

bool TTestWaveOut::Failed() const noexcept {
    std::lock_guard lock(Mutex);
    return HasFailed;
}

void TTestWaveOut::FailNow() {
    std::lock_guard lock(Mutex);
    HasFailed = true;
}

void TTestWaveOut::SetOpenResult(MMRESULT Result) {
    std::lock_guard lock(Mutex);
    OpenResult = Result;
}

void TTestWaveOut::SetResetResult(MMRESULT Result) {
    std::lock_guard lock(Mutex);
    ResetResult = Result;
}

void TTestWaveOut::SetCloseResult(MMRESULT Result) {
    std::lock_guard lock(Mutex);
    CloseResult = Result;
}

void TTestWaveOut::RefuseFormat(uint16_t Bits, uint16_t Tag) {
    std::lock_guard lock(Mutex);
    Refused.emplace_back(Bits, Tag);
}

void TTestWaveOut::FinishFront(TClock::time_point When) {
    WAVEHDR* header = Queue.front();
    Queue.pop_front();
    PlayedBytes.insert(PlayedBytes.end(), header->lpData, header->lpData + header->dwBufferLength);
    DoneAt.emplace_back(header, When);
    // Marked last, because the owner may refill the buffer once it sees the mark, and the bytes
    // must have been copied by then.
    MarkDone(*header);
}

size_t TTestWaveOut::Complete(size_t Count) {
    std::lock_guard lock(Mutex);
    size_t marked = 0;
    // Asking for 3 with 2 queued marks 2 and returns 2. A pause does not hold this back, but a
    // failure does.
    while (marked < Count && !Queue.empty() && !HasFailed) {
        FinishFront(TClock::now());
        ++marked;
    }
    return marked;
}

void TTestWaveOut::ClockLoop() {
    std::unique_lock lock(Mutex);
    while (!Quit) {
        if (!DeviceOpen || Paused || Queue.empty() || HasFailed) {
            Wake.wait(lock);
            continue;
        }
        const auto now = TClock::now();
        if (!FrontStarted) {
            // Back to back with the buffer before, unless the queue ran dry meanwhile.
            const uint32_t rate = std::max<uint32_t>(OpenFormat.nAvgBytesPerSec, 1);
            const auto length =
                std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(
                    static_cast<double>(Queue.front()->dwBufferLength) / rate));
            // Waking less than 1 ms late does not shift the sound: if the last buffer ended at 100
            // ms and the thread wakes at 100.2, a 100 ms buffer still ends at 200. After a longer
            // gap it starts now.
            const auto begin = FrontEnd > now - std::chrono::milliseconds(1) ? FrontEnd : now;
            FrontEnd = begin + length;
            FrontStarted = true;
        }
        // A Write can end the wait below early, so the time is tested again before the buffer is
        // finished.
        if (now >= FrontEnd) {
            FinishFront(now);
            FrontStarted = false;
            if (Queue.empty()) Dry = true;
            continue;
        }
        Wake.wait_until(lock, FrontEnd);
    }
}

size_t TTestWaveOut::QueuedCount() const {
    std::lock_guard lock(Mutex);
    return Queue.size();
}

bool TTestWaveOut::IsOpen() const {
    std::lock_guard lock(Mutex);
    return DeviceOpen;
}

bool TTestWaveOut::IsPaused() const {
    std::lock_guard lock(Mutex);
    return Paused;
}

WAVEFORMATEX TTestWaveOut::Format() const {
    std::lock_guard lock(Mutex);
    return OpenFormat;
}

uint32_t TTestWaveOut::OpenedDeviceID() const {
    std::lock_guard lock(Mutex);
    return OpenedID;
}

std::vector<std::string> TTestWaveOut::Calls() const {
    std::lock_guard lock(Mutex);
    return CallLog;
}

std::vector<const WAVEHDR*> TTestWaveOut::WrittenHeaders() const {
    std::lock_guard lock(Mutex);
    return WriteLog;
}

std::vector<uint8_t> TTestWaveOut::Played() const {
    std::lock_guard lock(Mutex);
    return PlayedBytes;
}

std::vector<TTestWaveOut::TClock::duration> TTestWaveOut::RefillDelays() const {
    std::lock_guard lock(Mutex);
    return RefillLog;
}

size_t TTestWaveOut::Underruns() const {
    std::lock_guard lock(Mutex);
    return UnderrunCount;
}
