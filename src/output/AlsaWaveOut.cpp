#include "output/AlsaWaveOut.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Short on purpose: a buffer counts as done only once played, so the less ALSA holds,
// the sooner the worker gets it back.
constexpr unsigned AlsaBufferMicros = 80000;
constexpr unsigned AlsaPeriodMicros = 20000;
// Errors in a row after which the feeder waits for the next pass instead of retrying.
constexpr int MaxRetries = 4;

} // namespace

TAlsaWaveOut::TAlsaWaveOut(std::string PcmName) : FFixedName(std::move(PcmName)) {}

TAlsaWaveOut::~TAlsaWaveOut() {
    if (FPcm) Close();
}

std::string TAlsaWaveOut::PcmNameFor(uint32_t DeviceID) {
    if (DeviceID == WAVE_MAPPER) return "default";
    return "sysdefault:" + std::to_string(DeviceID);
}

MMRESULT TAlsaWaveOut::Open(uint32_t DeviceID, const WAVEFORMATEX& Format) {
    if (FPcm) return MMSYSERR_ALLOCATED;
    if (Format.wFormatTag != WAVE_FORMAT_PCM || Format.nChannels == 0 ||
        Format.nSamplesPerSec == 0 || (Format.wBitsPerSample != 8 && Format.wBitsPerSample != 16) ||
        Format.nBlockAlign != Format.nChannels * Format.wBitsPerSample / 8)
        return WAVERR_BADFORMAT;

    const std::string Name = FFixedName.empty() ? PcmNameFor(DeviceID) : FFixedName;
    snd_pcm_t* Pcm = nullptr;
    if (snd_pcm_open(&Pcm, Name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return MMSYSERR_BADDEVICEID;
    FPcm = Pcm;
    if (!Configure(Format)) {
        snd_pcm_close(FPcm);
        FPcm = nullptr;
        return WAVERR_BADFORMAT;
    }

    std::lock_guard Lock(FMutex);
    FQuit = false;
    FPaused = false;
    FDry = false;
    FQueue.clear();
    FStreamEnd = FWritten = FPlayed = 0;
    FFeeder = std::thread([this] { FeederLoop(); });
    return MMSYSERR_NOERROR;
}

bool TAlsaWaveOut::Configure(const WAVEFORMATEX& Format) {
    snd_pcm_hw_params_t* Hw;
    snd_pcm_hw_params_alloca(&Hw);
    if (snd_pcm_hw_params_any(FPcm, Hw) < 0 ||
        snd_pcm_hw_params_set_access(FPcm, Hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(
            FPcm, Hw, Format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE) < 0 ||
        snd_pcm_hw_params_set_channels(FPcm, Hw, Format.nChannels) < 0 ||
        snd_pcm_hw_params_set_rate(FPcm, Hw, Format.nSamplesPerSec, 0) < 0)
        return false;
    unsigned BufferTime = AlsaBufferMicros;
    unsigned PeriodTime = AlsaPeriodMicros;
    int Dir = 0;
    (void)snd_pcm_hw_params_set_buffer_time_near(FPcm, Hw, &BufferTime, &Dir);
    Dir = 0;
    (void)snd_pcm_hw_params_set_period_time_near(FPcm, Hw, &PeriodTime, &Dir);
    if (snd_pcm_hw_params(FPcm, Hw) < 0) return false;

    snd_pcm_uframes_t BufferFrames = 0;
    snd_pcm_uframes_t PeriodFrames = 0;
    snd_pcm_hw_params_get_buffer_size(Hw, &BufferFrames);
    snd_pcm_hw_params_get_period_size(Hw, &PeriodFrames, &Dir);
    if (BufferFrames == 0) return false;
    if (PeriodFrames == 0 || PeriodFrames > BufferFrames) PeriodFrames = BufferFrames;

    snd_pcm_sw_params_t* Sw;
    snd_pcm_sw_params_alloca(&Sw);
    // Started by hand once a pass has written what it had, so a short first write does
    // not start the stream with too little ahead of it.
    if (snd_pcm_sw_params_current(FPcm, Sw) < 0 ||
        snd_pcm_sw_params_set_start_threshold(FPcm, Sw, BufferFrames) < 0 ||
        snd_pcm_sw_params_set_avail_min(FPcm, Sw, PeriodFrames) < 0 ||
        snd_pcm_sw_params(FPcm, Sw) < 0)
        return false;
    if (snd_pcm_prepare(FPcm) < 0) return false;

    FFrameBytes = Format.nBlockAlign;
    FStaging.assign(BufferFrames * FFrameBytes, 0);
    const auto PeriodMicros =
        static_cast<long long>(PeriodFrames) * 1000000 / Format.nSamplesPerSec;
    FPollPeriod = std::chrono::microseconds(std::clamp<long long>(PeriodMicros / 4, 1000, 10000));
    return true;
}

MMRESULT TAlsaWaveOut::Write(WAVEHDR& Hdr) {
    {
        std::lock_guard Lock(FMutex);
        if (!FPcm) return MMSYSERR_INVALHANDLE;
        if (!(Hdr.dwFlags.load(std::memory_order_acquire) & WHDR_PREPARED))
            return WAVERR_UNPREPARED;
        MarkQueued(Hdr);
        const uint64_t Bytes = Hdr.dwBufferLength - Hdr.dwBufferLength % FFrameBytes;
        FStreamEnd += Bytes;
        FQueue.push_back({&Hdr, Bytes, FStreamEnd});
    }
    FWake.notify_one();
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveOut::Pause() {
    std::lock_guard Lock(FMutex);
    if (!FPcm) return MMSYSERR_INVALHANDLE;
    if (FPaused) return MMSYSERR_NOERROR;
    // Not every PCM can pause, so drop what ALSA holds and write it again on restart,
    // from the first frame that had not been played.
    UpdatePlayed();
    snd_pcm_drop(FPcm);
    FWritten = FPlayed;
    snd_pcm_prepare(FPcm);
    FPaused = true;
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveOut::Restart() {
    {
        std::lock_guard Lock(FMutex);
        if (!FPcm) return MMSYSERR_INVALHANDLE;
        FPaused = false;
    }
    FWake.notify_one();
    return MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveOut::Reset() {
    std::lock_guard Lock(FMutex);
    if (!FPcm) return MMSYSERR_INVALHANDLE;
    const int Err = snd_pcm_drop(FPcm);
    DropAll();
    snd_pcm_prepare(FPcm);
    return Err < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

MMRESULT TAlsaWaveOut::Close() {
    {
        std::lock_guard Lock(FMutex);
        if (!FPcm) return MMSYSERR_INVALHANDLE;
        FQuit = true;
    }
    FWake.notify_one();
    if (FFeeder.joinable()) FFeeder.join();
    std::lock_guard Lock(FMutex);
    DropAll();
    const int Err = snd_pcm_close(FPcm);
    FPcm = nullptr;
    return Err < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

void TAlsaWaveOut::FeederLoop() {
    std::unique_lock Lock(FMutex);
    while (!FQuit) {
        if (!FPaused && !FQueue.empty()) {
            UpdatePlayed();
            WriteAvailable();
        }
        if (FQuit) break;
        if (FPaused || FQueue.empty())
            FWake.wait(Lock);
        else
            FWake.wait_for(Lock, FPollPeriod);
    }
}

void TAlsaWaveOut::UpdatePlayed() {
    const snd_pcm_state_t State = snd_pcm_state(FPcm);
    if (State == SND_PCM_STATE_XRUN) {
        Underrun();
        return;
    }
    if (State == SND_PCM_STATE_SUSPENDED) {
        snd_pcm_recover(FPcm, -ESTRPIPE, 1);
        return;
    }
    if (State != SND_PCM_STATE_RUNNING && State != SND_PCM_STATE_DRAINING) {
        // Not started (or drained): a block with no whole frame adds nothing to play, so
        // it is done once everything before it has played.
        FinishPlayed();
        return;
    }
    snd_pcm_sframes_t Delay = 0;
    const int Err = snd_pcm_delay(FPcm, &Delay);
    if (Err == -EPIPE) {
        Underrun();
        return;
    }
    if (Err < 0) return;
    const uint64_t Pending =
        static_cast<uint64_t>(std::max<snd_pcm_sframes_t>(Delay, 0)) * FFrameBytes;
    const uint64_t Played = FWritten > Pending ? FWritten - Pending : 0;
    FPlayed = std::max(FPlayed, Played);
    FinishPlayed();
}

void TAlsaWaveOut::FinishPlayed() {
    while (!FQueue.empty() && FQueue.front().EndByte <= FPlayed) {
        MarkDone(*FQueue.front().Hdr);
        FQueue.pop_front();
    }
}

void TAlsaWaveOut::Underrun() {
    // Everything written has been played; ALSA stopped for want of data.
    FPlayed = FWritten;
    FinishPlayed();
    FDry = true;
    snd_pcm_prepare(FPcm);
}

bool TAlsaWaveOut::RecoverFrom(snd_pcm_sframes_t Error) {
    if (Error == -EPIPE) {
        Underrun();
        return true;
    }
    return snd_pcm_recover(FPcm, static_cast<int>(Error), 1) >= 0;
}

void TAlsaWaveOut::DropAll() {
    for (const TQueued& Q : FQueue)
        MarkDone(*Q.Hdr);
    FQueue.clear();
    FStreamEnd = FWritten = FPlayed = 0;
    FDry = false;
}

void TAlsaWaveOut::GatherFrom(uint64_t Position, size_t Bytes) {
    char* Dest = FStaging.data();
    for (const TQueued& Q : FQueue) {
        if (Bytes == 0) break;
        const uint64_t Start = Q.EndByte - Q.Bytes;
        if (Q.EndByte <= Position) continue;
        const uint64_t From = std::max(Position, Start);
        const size_t Count = static_cast<size_t>(std::min<uint64_t>(Q.EndByte - From, Bytes));
        std::memcpy(Dest, Q.Hdr->lpData + (From - Start), Count);
        Dest += Count;
        Bytes -= Count;
        Position = From + Count;
    }
}

void TAlsaWaveOut::WriteAvailable() {
    int Errors = 0;
    while (Errors < MaxRetries) {
        const uint64_t PendingFrames = (FStreamEnd - FWritten) / FFrameBytes;
        if (PendingFrames == 0) break;
        const snd_pcm_sframes_t Avail = snd_pcm_avail_update(FPcm);
        if (Avail < 0) {
            ++Errors;
            if (!RecoverFrom(Avail)) break;
            continue;
        }
        if (Avail == 0) break;
        const uint64_t Frames = std::min<uint64_t>(
            {static_cast<uint64_t>(Avail), PendingFrames, FStaging.size() / FFrameBytes});
        GatherFrom(FWritten, static_cast<size_t>(Frames * FFrameBytes));
        const snd_pcm_sframes_t Done =
            snd_pcm_writei(FPcm, FStaging.data(), static_cast<snd_pcm_uframes_t>(Frames));
        if (Done == -EAGAIN) break;
        if (Done < 0) {
            ++Errors;
            if (!RecoverFrom(Done)) break;
            continue;
        }
        if (FDry && Done > 0) {
            // Sound stopped and now goes on: that was a gap.
            FUnderruns.fetch_add(1, std::memory_order_relaxed);
            FDry = false;
        }
        FWritten += static_cast<uint64_t>(Done) * FFrameBytes;
        if (static_cast<uint64_t>(Done) < Frames) break;
    }
    if (snd_pcm_state(FPcm) == SND_PCM_STATE_PREPARED && FWritten > FPlayed) snd_pcm_start(FPcm);
}
