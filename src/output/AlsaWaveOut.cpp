#include "output/AlsaWaveOut.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Short on purpose: a buffer counts as done only once played, so the less ALSA holds,
// the sooner the worker gets it back.
constexpr unsigned AlsaBufferMicros = 80000;
constexpr unsigned AlsaPeriodMicros = 20000;
// Errors in a row after which the feeder waits for the next pass instead of retrying.
constexpr int MaxRetries = 4;

// ALSA's sample format for a record: little-endian integers of 8 (unsigned) to 32 bits, packed
// in 3 bytes at 24, or 32-bit float; unknown for anything else.
snd_pcm_format_t AlsaFormatOf(const WAVEFORMATEX& Format) {
    if (Format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return Format.wBitsPerSample == 32 ? SND_PCM_FORMAT_FLOAT_LE : SND_PCM_FORMAT_UNKNOWN;
    if (Format.wFormatTag != WAVE_FORMAT_PCM) return SND_PCM_FORMAT_UNKNOWN;
    switch (Format.wBitsPerSample) {
    case 8:
        return SND_PCM_FORMAT_U8;
    case 16:
        return SND_PCM_FORMAT_S16_LE;
    case 24:
        return SND_PCM_FORMAT_S24_3LE;
    case 32:
        return SND_PCM_FORMAT_S32_LE;
    default:
        return SND_PCM_FORMAT_UNKNOWN;
    }
}

} // namespace

std::string TAlsaFailure::Line() const {
    return "sorvane: " + Text();
}

std::string TAlsaFailure::Text() const {
    return "ALSA " + Call + " on \"" + Pcm + "\": " + Reason;
}

TAlsaWaveOut::TAlsaWaveOut(std::string Name) : FixedName(std::move(Name)) {}

TAlsaWaveOut::~TAlsaWaveOut() {
    if (Pcm) Close();
}

std::string TAlsaWaveOut::PcmNameFor(uint32_t DeviceID) {
    if (DeviceID == WAVE_MAPPER) return "default";
    return "sysdefault:" + std::to_string(DeviceID);
}

MMRESULT TAlsaWaveOut::Open(uint32_t DeviceID, const WAVEFORMATEX& Format) {
    if (Pcm) return MMSYSERR_ALLOCATED;
    if (AlsaFormatOf(Format) == SND_PCM_FORMAT_UNKNOWN || Format.nChannels == 0 ||
        Format.nSamplesPerSec == 0 ||
        Format.nBlockAlign != Format.nChannels * Format.wBitsPerSample / 8)
        return WAVERR_BADFORMAT;

    PcmName = !FixedName.empty()    ? FixedName
              : !ChosenName.empty() ? ChosenName
                                    : PcmNameFor(DeviceID);
    LastOpenFailure.clear();
    snd_pcm_t* pcm = nullptr;
    if (!Check(snd_pcm_open(&pcm, PcmName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK),
               "snd_pcm_open")) {
        LastOpenFailure = LastFailureText();
        return MMSYSERR_BADDEVICEID;
    }
    Pcm = pcm;
    if (!Configure(Format)) {
        LastOpenFailure = LastFailureText();
        Check(snd_pcm_close(Pcm), "snd_pcm_close");
        Pcm = nullptr;
        return WAVERR_BADFORMAT;
    }

    std::lock_guard lock(Mutex);
    Quit = false;
    Paused = false;
    Dry = false;
    FailedRecoveries = 0;
    HasFailed = false;
    Queue.clear();
    StreamEnd = Written = Played = 0;
    Feeder = std::thread([this] { FeederLoop(); });
    return MMSYSERR_NOERROR;
}

bool TAlsaWaveOut::Configure(const WAVEFORMATEX& Format) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    unsigned rate = Format.nSamplesPerSec;
    unsigned bufferTime = AlsaBufferMicros;
    unsigned periodTime = AlsaPeriodMicros;
    int rateDir = 0;
    int bufferDir = 0;
    int periodDir = 0;
    if (!Check(snd_pcm_hw_params_any(Pcm, hw), "snd_pcm_hw_params_any") ||
        !Check(snd_pcm_hw_params_set_access(Pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED),
               "snd_pcm_hw_params_set_access") ||
        !Check(snd_pcm_hw_params_set_format(Pcm, hw, AlsaFormatOf(Format)),
               "snd_pcm_hw_params_set_format") ||
        !Check(snd_pcm_hw_params_set_channels(Pcm, hw, Format.nChannels),
               "snd_pcm_hw_params_set_channels") ||
        !Check(snd_pcm_hw_params_set_rate_near(Pcm, hw, &rate, &rateDir),
               "snd_pcm_hw_params_set_rate_near"))
        return false;
    if (rate != Format.nSamplesPerSec) {
        // Another rate would play at the wrong pitch.
        RecordFailure("snd_pcm_hw_params_set_rate_near",
                      std::to_string(Format.nSamplesPerSec) + " Hz asked, " + std::to_string(rate) +
                          " Hz given",
                      true);
        return false;
    }
    if (!Check(snd_pcm_hw_params_set_buffer_time_near(Pcm, hw, &bufferTime, &bufferDir),
               "snd_pcm_hw_params_set_buffer_time_near") ||
        !Check(snd_pcm_hw_params_set_period_time_near(Pcm, hw, &periodTime, &periodDir),
               "snd_pcm_hw_params_set_period_time_near") ||
        !Check(snd_pcm_hw_params(Pcm, hw), "snd_pcm_hw_params"))
        return false;

    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (!Check(snd_pcm_hw_params_get_buffer_size(hw, &bufferFrames),
               "snd_pcm_hw_params_get_buffer_size") ||
        !Check(snd_pcm_hw_params_get_period_size(hw, &periodFrames, &periodDir),
               "snd_pcm_hw_params_get_period_size"))
        return false;
    if (bufferFrames == 0) {
        RecordFailure("snd_pcm_hw_params_get_buffer_size", "a buffer of no frames", true);
        return false;
    }
    if (periodFrames == 0 || periodFrames > bufferFrames) periodFrames = bufferFrames;

    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    // Started by hand once a pass has written what it had, so a short first write does
    // not start the stream with too little ahead of it.
    if (!Check(snd_pcm_sw_params_current(Pcm, sw), "snd_pcm_sw_params_current") ||
        !Check(snd_pcm_sw_params_set_start_threshold(Pcm, sw, bufferFrames),
               "snd_pcm_sw_params_set_start_threshold") ||
        !Check(snd_pcm_sw_params_set_avail_min(Pcm, sw, periodFrames),
               "snd_pcm_sw_params_set_avail_min") ||
        !Check(snd_pcm_sw_params(Pcm, sw), "snd_pcm_sw_params") ||
        !Check(snd_pcm_prepare(Pcm), "snd_pcm_prepare"))
        return false;

    FrameBytes = Format.nBlockAlign;
    Staging.assign(bufferFrames * FrameBytes, 0);
    const auto periodMicros =
        static_cast<long long>(periodFrames) * 1000000 / Format.nSamplesPerSec;
    PollPeriod = std::chrono::microseconds(std::clamp<long long>(periodMicros / 4, 1000, 10000));
    return true;
}

MMRESULT TAlsaWaveOut::Write(WAVEHDR& Hdr) {
    {
        std::lock_guard lock(Mutex);
        if (!Pcm) return MMSYSERR_INVALHANDLE;
        if (!(Hdr.dwFlags.load(std::memory_order_acquire) & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        MarkQueued(Hdr);
        const uint64_t bytes = Hdr.dwBufferLength - Hdr.dwBufferLength % FrameBytes;
        StreamEnd += bytes;
        Queue.push_back({&Hdr, bytes, StreamEnd});
    }
    Wake.notify_one();
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveOut::Pause() {
    std::lock_guard lock(Mutex);
    if (!Pcm) return MMSYSERR_INVALHANDLE;
    if (Paused) return MMSYSERR_NOERROR;
    // Not every PCM can pause, so drop what ALSA holds and write it again on restart,
    // from the first frame that had not been played.
    UpdatePlayed();
    const bool dropped = Check(snd_pcm_drop(Pcm), "snd_pcm_drop");
    Written = Played;
    const bool prepared = Check(snd_pcm_prepare(Pcm), "snd_pcm_prepare");
    Paused = true;
    return dropped && prepared ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT TAlsaWaveOut::Restart() {
    {
        std::lock_guard lock(Mutex);
        if (!Pcm) return MMSYSERR_INVALHANDLE;
        Paused = false;
    }
    Wake.notify_one();
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveOut::Reset() noexcept {
    std::lock_guard lock(Mutex);
    if (!Pcm) return MMSYSERR_INVALHANDLE;
    const bool dropped = Check(snd_pcm_drop(Pcm), "snd_pcm_drop");
    DropAll();
    const bool prepared = Check(snd_pcm_prepare(Pcm), "snd_pcm_prepare");
    return dropped && prepared ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

MMRESULT TAlsaWaveOut::Close() noexcept {
    {
        std::lock_guard lock(Mutex);
        if (!Pcm) return MMSYSERR_INVALHANDLE;
        Quit = true;
    }
    Wake.notify_one();
    if (Feeder.joinable()) Feeder.join();
    std::lock_guard lock(Mutex);
    DropAll();
    const bool closed = Check(snd_pcm_close(Pcm), "snd_pcm_close");
    Pcm = nullptr;
    return closed ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}

void TAlsaWaveOut::FeederLoop() {
    std::unique_lock lock(Mutex);
    while (!Quit) {
        const auto idle = [this] { return Paused || Queue.empty() || HasFailed; };
        if (!idle()) {
            UpdatePlayed();
            WriteAvailable();
        }
        FeederPassCount.fetch_add(1, std::memory_order_release);
        if (Quit) break;
        if (idle())
            Wake.wait(lock);
        else
            Wake.wait_for(lock, PollPeriod);
    }
}

void TAlsaWaveOut::UpdatePlayed() {
    const snd_pcm_state_t state = snd_pcm_state(Pcm);
    if (state == SND_PCM_STATE_DISCONNECTED) {
        Check(-ENODEV, "snd_pcm_state");
        HasFailed = true;
        return;
    }
    if (state == SND_PCM_STATE_XRUN) {
        Underrun();
        return;
    }
    if (state == SND_PCM_STATE_SUSPENDED) {
        RecoverFrom(-ESTRPIPE, "snd_pcm_state");
        return;
    }
    if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_DRAINING) {
        // Not started (or drained): a block with no whole frame adds nothing to play, so
        // it is done once everything before it has played.
        FinishPlayed();
        return;
    }
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(Pcm, &delay);
    if (err == -EPIPE) {
        Underrun();
        return;
    }
    if (err < 0) {
        RecoverFrom(err, "snd_pcm_delay");
        return;
    }
    const uint64_t pending =
        static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(delay, 0)) * FrameBytes;
    const uint64_t played = Written > pending ? Written - pending : 0;
    Played = std::max(Played, played);
    FinishPlayed();
}

void TAlsaWaveOut::FinishPlayed() {
    while (!Queue.empty() && Queue.front().EndByte <= Played) {
        MarkDone(*Queue.front().Header);
        Queue.pop_front();
    }
}

bool TAlsaWaveOut::Underrun() {
    // Everything written has been played; ALSA stopped for want of data.
    Played = Written;
    FinishPlayed();
    Dry = true;
    // A PCM that cannot be prepared again (its sound server gone) would stop at once on
    // every pass: that is a failed recovery.
    const int prepared = snd_pcm_prepare(Pcm);
    if (prepared < 0) return RecoveryFailed(prepared, "snd_pcm_prepare", false);
    return true;
}

bool TAlsaWaveOut::RecoverFrom(snd_pcm_sframes_t Error, const char* Call) {
    // An underrun is counted, not reported: it ends with the next write.
    if (Error == -EPIPE) return Underrun();
    RecordFailure(Call, snd_strerror(static_cast<int>(Error)), false);
    const int recovered = snd_pcm_recover(Pcm, static_cast<int>(Error), 1);
    if (recovered >= 0) {
        FailedRecoveries = 0;
        return true;
    }
    // A device that was unplugged, closed under us or suspended for good does not come back.
    const bool gone = Error == -ENODEV || Error == -EBADFD || Error == -ESTRPIPE;
    return RecoveryFailed(recovered, "snd_pcm_recover", gone);
}

bool TAlsaWaveOut::RecoveryFailed(long Error, const char* Call, bool Gone) noexcept {
    // Quiet until the device is given up: a retry on every pass must not fill standard error.
    const bool givenUp = Gone || ++FailedRecoveries >= MaxFailedRecoveries;
    RecordFailure(Call, snd_strerror(static_cast<int>(Error)), givenUp);
    if (givenUp) HasFailed = true;
    return false;
}

uint64_t TAlsaWaveOut::BytesGiven() const {
    std::lock_guard lock(Mutex);
    return Written;
}

bool TAlsaWaveOut::Failed() const noexcept {
    std::lock_guard lock(Mutex);
    return HasFailed;
}

bool TAlsaWaveOut::Check(long Result, const char* Call) noexcept {
    if (Result >= 0) return true;
    // Once failed, what the device says (a drop or close that fails too) adds nothing to the
    // line that said so.
    RecordFailure(Call, snd_strerror(static_cast<int>(Result)), !HasFailed);
    return false;
}

void TAlsaWaveOut::RecordFailure(const char* Call, const std::string& Reason, bool Print) noexcept {
    try {
        TAlsaFailure failure{Call, PcmName, Reason};
        if (Print) std::fprintf(stderr, "%s\n", failure.Line().c_str());
        std::lock_guard lock(FailureMutex);
        if (FailureLog.size() == MaxFailures) FailureLog.pop_front();
        FailureLog.push_back(std::move(failure));
    } catch (...) {
        // Without memory for the record there is nothing left to keep it in.
    }
}

std::string TAlsaWaveOut::LastFailureText() const {
    std::lock_guard lock(FailureMutex);
    return FailureLog.empty() ? std::string() : FailureLog.back().Text();
}

std::vector<TAlsaFailure> TAlsaWaveOut::Failures() const {
    std::lock_guard lock(FailureMutex);
    return {FailureLog.begin(), FailureLog.end()};
}

void TAlsaWaveOut::DropAll() noexcept {
    for (const TQueued& queued : Queue)
        MarkDone(*queued.Header);
    Queue.clear();
    StreamEnd = Written = Played = 0;
    Dry = false;
}

void TAlsaWaveOut::GatherFrom(uint64_t Position, size_t Bytes) {
    char* dest = Staging.data();
    for (const TQueued& queued : Queue) {
        if (Bytes == 0) break;
        const uint64_t start = queued.EndByte - queued.Bytes;
        if (queued.EndByte <= Position) continue;
        const uint64_t from = std::max(Position, start);
        const size_t count = static_cast<size_t>(std::min<uint64_t>(queued.EndByte - from, Bytes));
        std::memcpy(dest, queued.Header->lpData + (from - start), count);
        dest += count;
        Bytes -= count;
        Position = from + count;
    }
}

void TAlsaWaveOut::WriteAvailable() {
    int errors = 0;
    while (errors < MaxRetries && !HasFailed) {
        const uint64_t pendingFrames = (StreamEnd - Written) / FrameBytes;
        if (pendingFrames == 0) break;
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(Pcm);
        if (avail < 0) {
            ++errors;
            if (!RecoverFrom(avail, "snd_pcm_avail_update")) break;
            continue;
        }
        if (avail == 0) break;
        const uint64_t frames = std::min<uint64_t>(
            {static_cast<uint64_t>(avail), pendingFrames, Staging.size() / FrameBytes});
        GatherFrom(Written, static_cast<size_t>(frames * FrameBytes));
        const snd_pcm_sframes_t done =
            snd_pcm_writei(Pcm, Staging.data(), static_cast<snd_pcm_uframes_t>(frames));
        if (done == -EAGAIN) break;
        if (done < 0) {
            ++errors;
            if (!RecoverFrom(done, "snd_pcm_writei")) break;
            continue;
        }
        if (Dry && done > 0) {
            // Sound stopped and now goes on: that was a gap.
            UnderrunCount.fetch_add(1, std::memory_order_relaxed);
            Dry = false;
        }
        Written += static_cast<uint64_t>(done) * FrameBytes;
        if (static_cast<uint64_t>(done) < frames) break;
    }
    if (snd_pcm_state(Pcm) == SND_PCM_STATE_PREPARED && Written > Played)
        Check(snd_pcm_start(Pcm), "snd_pcm_start");
}
