#pragma once
// The options dialog's test of a sound device: a short tone played through the device by name,
// by the same output component and ALSA device a document plays through, so a device that
// fails says so in the same box. GUI thread only, but for the tone's blocks.
#include "output/LowLVPCM.h"
#include <memory>
#include <string>

class TOutputTest {
public:
    // The tone: 0.5 s of 440 Hz at a quarter of full scale, 44,100 Hz 16-bit stereo, faded in
    // and out over 10 ms.
    static constexpr uint32_t Rate = 44100;
    static constexpr uint32_t Frequency = 440;
    static constexpr uint32_t ToneFrames = Rate / 2;
    static constexpr uint32_t FadeFrames = Rate / 100;
    static constexpr int16_t Amplitude = 8192;

    // Without a device, the sound card through ALSA, as a document's.
    explicit TOutputTest(std::unique_ptr<TWaveOutDevice> Device = nullptr);
    // Stops a tone still playing.
    ~TOutputTest();
    TOutputTest(const TOutputTest&) = delete;
    TOutputTest& operator=(const TOutputTest&) = delete;

    // Plays the tone on the ALSA device Name, from its start; returns at once while it plays.
    // A device that does not open is shown in the output's box, with ALSA's reason.
    void Play(const std::string& Name);
    // The tone is still playing.
    bool Playing() const;

    // The sample value of frame I of the tone, each channel alike.
    static int16_t ToneSample(uint32_t I);

private:
    std::unique_ptr<TLowLVPCM> Output;
};
