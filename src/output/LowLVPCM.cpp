#include "output/LowLVPCM.h"

#include "output/AlsaWaveOut.h"

TLowLVPCM::TLowLVPCM(std::unique_ptr<TWaveOutDevice> Device) {
    if (!Device) Device = std::make_unique<TAlsaWaveOut>();
    FThread = std::make_unique<TLowLVPCMThread>(std::move(Device));
    FThread->SetDeviceID(WAVE_MAPPER);
}

TLowLVPCM::~TLowLVPCM() {
    Stop();
    FThread->Terminate();
    FThread->WaitFor();
    FThread.reset();
}

void TLowLVPCM::SetnChannels(uint16_t Value) {
    if (Value < 1 || Value > 2) throw EPropertyError("nChannel が範囲外です");
    FSettings.nChannels = Value;
}

void TLowLVPCM::SetnSamplesPerSec(uint32_t Value) {
    if (Value < 1 || Value > 65535) throw EPropertyError("nSamplesPerSec が範囲外です");
    FSettings.nSamplesPerSec = Value;
}

void TLowLVPCM::SetwBitsPerSample(uint16_t Value) {
    if (Value != 8 && Value != 16) throw EPropertyError("wBitsPerSample が範囲外です");
    FSettings.wBitsPerSample = Value;
}

void TLowLVPCM::SetBufferSize(uint32_t Value) {
    if (Value < 1) throw EPropertyError("BufferSize が範囲外です");
    FSettings.BufferSize = Value;
}

void TLowLVPCM::SetNumOfBuffers(uint16_t Value) {
    // One slot of the table stays unused.
    if (Value < 1 || Value > 1023) throw EPropertyError("NumOfBuffers が範囲外です");
    FSettings.NumOfBuffers = Value;
}

int32_t TLowLVPCM::lhWaveOut() const {
    return FThread ? FThread->DeviceHandle() : 0;
}

uint32_t TLowLVPCM::DeviceID() const {
    return FThread ? FThread->DeviceID() : 0;
}

void TLowLVPCM::SetDeviceID(uint32_t Value) {
    if (!FThread) throw EInOutError(LowLVPCMText::CannotSetDeviceID);
    FThread->SetDeviceID(Value);
}

void TLowLVPCM::SetOnWorkerError(TErrorNotify Notify) {
    FThread->SetOnError(std::move(Notify));
}

void TLowLVPCM::Play() {
    if (!OnBufferEmpty) throw ELowLVPCMError(LowLVPCMText::NoBufferEmptyHandler);
    const auto Result = FThread->Configure(
        FSettings, TLowLVPCMHandlers{OnBufferEmpty, OnPlayStart, OnPlayStop, OnPlayEnd});
    if (Result == TLowLVPCMThread::TStartResult::OpenFailed && OnDeviceUnavailable)
        OnDeviceUnavailable(LowLVPCMText::DeviceUnavailable,
                            LowLVPCMText::DeviceUnavailableCaption);
}

void TLowLVPCM::Write(const void* Data, uint32_t Length) {
    FThread->PutBlock(Data, Length);
}

void TLowLVPCM::Stop() {
    FThread->SendCommand(TLowLVPCMThread::cmdStop);
}

void TLowLVPCM::TogglePause() {
    FThread->SendCommand(TLowLVPCMThread::cmdTogglePause);
}

void TLowLVPCM::Resume() {
    FThread->SendCommand(TLowLVPCMThread::cmdRestart);
}
