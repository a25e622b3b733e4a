/*
 * Plays a short sine tone through an output component that asks for each block by callback. The
 * constructor sets format, buffers and callback once; Play stops a running tone before it names
 * the device and starts. The callback counts the frames sent and, once the tone is out, writes an
 * empty block.
 */
#include "document/OutputTest.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr uint16_t ToneChannels = 2;
constexpr uint32_t BlockFrames = 1024;
constexpr uint32_t FrameBytes = ToneChannels * sizeof(int16_t);

} // namespace

TOutputTest::TOutputTest(std::unique_ptr<TWaveOutDevice> Device)
    : Output(std::make_unique<TLowLVPCM>(std::move(Device))) {
    Output->SetnChannels(ToneChannels);
    Output->SetnSamplesPerSec(Rate);
    Output->SetwBitsPerSample(16);
    // 1024 frames of 4 bytes make 4096 bytes, just what the callback writes for a full block.
    Output->SetBufferSize(BlockFrames * FrameBytes);
    Output->SetNumOfBuffers(4);
    // Thread: the sound worker, once per free buffer. Its own copy of the handler keeps the
    // frames sent so far.
    Output->OnBufferEmpty = [out = Output.get(), sent = uint32_t{0}](TThread*) mutable {
        if (sent >= ToneFrames) {
            out->Write(nullptr, 0);
            return;
        }
        std::array<int16_t, BlockFrames * ToneChannels> block{};
        // The last block is shorter: 22,050 frames are 21 full blocks and 546 frames, written as
        // 2184 bytes.
        const uint32_t frames = std::min(BlockFrames, ToneFrames - sent);
        for (uint32_t i = 0; i < frames; ++i)
            std::fill_n(block.begin() + i * ToneChannels, ToneChannels, ToneSample(sent + i));
        sent += frames;
        out->Write(block.data(), frames * FrameBytes);
    };
}

TOutputTest::~TOutputTest() {
    Output->Stop();
}

int16_t TOutputTest::ToneSample(uint32_t I) {
    if (I >= ToneFrames) return 0;
    // Faded in and out, so that the tone does not click.
    const uint32_t edge = std::min(I, ToneFrames - 1 - I);
    // The fade spans 441 frames: frames 0 and 22,049 have edge 0 and are silent, and from frame
    // 441 the factor is 1.
    const double fade = edge >= FadeFrames ? 1.0 : static_cast<double>(edge) / FadeFrames;
    const double phase = 2 * std::numbers::pi * Frequency * I / Rate;
    return static_cast<int16_t>(std::lround(Amplitude * fade * std::sin(phase)));
}

void TOutputTest::Play(const std::string& Name) {
    Output->Stop();
    Output->SetDeviceName(Name);
    Output->Play();
}

bool TOutputTest::Playing() const {
    return Output->lhWaveOut() != 0;
}
