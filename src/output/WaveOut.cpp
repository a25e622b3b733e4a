/*
 * Keeps the state flags of a buffer header for every output device. Queued and done change places
 * in one atomic step, so an owner polling from another thread never sees a switch half made.
 */
#include "output/WaveOut.h"

MMRESULT TWaveOutDevice::PrepareHeader(WAVEHDR& Hdr) {
    Hdr.dwFlags.fetch_or(WHDR_PREPARED, std::memory_order_acq_rel);
    return MMSYSERR_NOERROR;
}

MMRESULT TWaveOutDevice::UnprepareHeader(WAVEHDR& Hdr) {
    if (Hdr.dwFlags.load(std::memory_order_acquire) & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    Hdr.dwFlags.fetch_and(~WHDR_PREPARED, std::memory_order_acq_rel);
    return MMSYSERR_NOERROR;
}

void TWaveOutDevice::MarkDone(WAVEHDR& Hdr) noexcept {
    uint32_t flags = Hdr.dwFlags.load(std::memory_order_relaxed);
    // A failed exchange reloads flags, so a bit changed meanwhile is not lost. A prepared, queued
    // header goes from 0x12 to 0x03.
    while (!Hdr.dwFlags.compare_exchange_weak(flags, (flags & ~WHDR_INQUEUE) | WHDR_DONE,
                                              std::memory_order_release,
                                              std::memory_order_relaxed)) {
    }
}

void TWaveOutDevice::MarkQueued(WAVEHDR& Hdr) noexcept {
    uint32_t flags = Hdr.dwFlags.load(std::memory_order_relaxed);
    // The reverse of MarkDone: 0x03 becomes 0x12, the prepared bit untouched.
    while (!Hdr.dwFlags.compare_exchange_weak(flags, (flags & ~WHDR_DONE) | WHDR_INQUEUE,
                                              std::memory_order_acq_rel,
                                              std::memory_order_relaxed)) {
    }
}
