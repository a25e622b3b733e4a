/*
 * Drives sound output through a worker thread that owns the wave device. The setters check values
 * and keep them in Settings, and Play hands these to the worker together with the event handlers.
 * Write passes sound data on, while Stop, TogglePause and Resume are sent as commands. A failed
 * open is reported from Play through a user hook; the worker has an error hook of its own.
 */
#include "output/LowLVPCM.h"

#include "output/AlsaWaveOut.h"
#include "output/OutputTexts.h"
#include "output/OutputUserHooks.h"

#include <utility>

TLowLVPCM::TLowLVPCM(std::unique_ptr<TWaveOutDevice> Device) {
    if (!Device) Device = std::make_unique<TAlsaWaveOut>();
    WorkerThread = std::make_unique<TLowLVPCMThread>(std::move(Device));
    WorkerThread->SetDeviceID(WAVE_MAPPER);
    TOutputUserHooks hooks = OutputUserHooks();
    // The hooks part here: this one stays with the object for Play to call, the other moves to the
    // worker.
    OnDeviceUnavailable = std::move(hooks.DeviceUnavailable);
    WorkerThread->SetOnError(std::move(hooks.WorkerError));
}

TLowLVPCM::~TLowLVPCM() {
    Stop();
    // The thread must have ended before reset destroys its object, hence the wait between the two.
    WorkerThread->Terminate();
    WorkerThread->WaitFor();
    WorkerThread.reset();
}

void TLowLVPCM::SetnChannels(uint16_t Value) {
    // Throwing before the assignment leaves the previous setting in force; the other setters do
    // the same.
    if (Value < 1 || Value > 2) throw EPropertyError(LowLVPCMText::ChannelsOutOfRange);
    Settings.nChannels = Value;
}

void TLowLVPCM::SetnSamplesPerSec(uint32_t Value) {
    if (Value < 1 || Value > MaxSamplesPerSec) throw EPropertyError(LowLVPCMText::RateOutOfRange);
    Settings.nSamplesPerSec = Value;
}

void TLowLVPCM::SetwBitsPerSample(uint16_t Value) {
    if (Value != 8 && Value != 16 && Value != 24 && Value != 32)
        throw EPropertyError(LowLVPCMText::BitsOutOfRange);
    Settings.wBitsPerSample = Value;
}

void TLowLVPCM::SetwFormatTag(uint16_t Value) {
    // Tag and bit width are checked separately: float with 16 bits passes both setters, but
    // TAlsaWaveOut::Open answers it with WAVERR_BADFORMAT.
    if (Value != WAVE_FORMAT_PCM && Value != WAVE_FORMAT_IEEE_FLOAT)
        throw EPropertyError(LowLVPCMText::FormatTagOutOfRange);
    Settings.wFormatTag = Value;
}

void TLowLVPCM::SetBufferSize(uint32_t Value) {
    if (Value < 1) throw EPropertyError(LowLVPCMText::BufferSizeOutOfRange);
    Settings.BufferSize = Value;
}

void TLowLVPCM::SetNumOfBuffers(uint16_t Value) {
    // One slot of the table stays unused.
    if (Value < 1 || Value > 1023) throw EPropertyError(LowLVPCMText::NumOfBuffersOutOfRange);
    Settings.NumOfBuffers = Value;
}

int32_t TLowLVPCM::lhWaveOut() const {
    return WorkerThread ? WorkerThread->DeviceHandle() : 0;
}

uint32_t TLowLVPCM::DeviceID() const {
    return WorkerThread ? WorkerThread->DeviceID() : 0;
}

void TLowLVPCM::SetDeviceID(uint32_t Value) {
    if (!WorkerThread) throw EInOutError(LowLVPCMText::CannotSetDeviceID);
    WorkerThread->SetDeviceID(Value);
}

void TLowLVPCM::SetOnWorkerError(TErrorNotify Notify) {
    WorkerThread->SetOnError(std::move(Notify));
}

void TLowLVPCM::Play() {
    if (!OnBufferEmpty) throw ELowLVPCMError(LowLVPCMText::NoBufferEmptyHandler);
    const auto result = WorkerThread->Configure(
        Settings, TLowLVPCMHandlers{OnBufferEmpty, OnPlayStart, OnPlayStop, OnPlayEnd});
    // Play returns nothing, so this hook is how a failed open reaches the user, with the device's
    // own reason as the last argument. Without a hook Play just returns.
    if (result == TLowLVPCMThread::TStartResult::OpenFailed && OnDeviceUnavailable)
        OnDeviceUnavailable(LowLVPCMText::DeviceUnavailable, LowLVPCMText::DeviceUnavailableCaption,
                            WorkerThread->OpenFailure());
}

void TLowLVPCM::Write(const void* Data, uint32_t Length) {
    WorkerThread->PutBlock(Data, Length);
}

void TLowLVPCM::Stop() {
    WorkerThread->SendCommand(TLowLVPCMThread::cmdStop);
}

void TLowLVPCM::TogglePause() {
    WorkerThread->SendCommand(TLowLVPCMThread::cmdTogglePause);
}

void TLowLVPCM::Resume() {
    WorkerThread->SendCommand(TLowLVPCMThread::cmdRestart);
}
