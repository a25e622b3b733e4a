/*
 * Checks the component's settings from the caller's side: what it starts with, what it refuses,
 * and how the settings reach the worker and the device. Each test gets a fresh component on a test
 * device from the shared fixture. The tests that play attach an empty block list, so the first
 * request for data gets the end of data and the run stops without any buffer being completed. They
 * wait for that stop before changing settings for the next run.
 */
#include "OutputTestSupport.h"
#include "TestWaveOut.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using Properties = OutputTest;

TEST_F(Properties, NewComponentHasItsDefaults) {
    EXPECT_EQ(Pcm->nChannels(), 1);
    EXPECT_EQ(Pcm->nSamplesPerSec(), 22050u);
    EXPECT_EQ(Pcm->wBitsPerSample(), 8);
    EXPECT_EQ(Pcm->BufferSize(), 4096u);
    EXPECT_EQ(Pcm->NumOfBuffers(), 4);
    EXPECT_EQ(Pcm->DeviceID(), 0xFFFFFFFFu);
    // The unsigned default has all bits set, which reads as -1 when signed and equals WAVE_MAPPER.
    EXPECT_EQ(static_cast<int32_t>(Pcm->DeviceID()), -1);
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
}

TEST_F(Properties, PropertiesRefuseValuesOutOfRangeAndKeepTheOldValue) {
    struct TCase {
        const char* Property;
        std::function<void(uint32_t)> Set;
        std::function<uint32_t()> Get;
        // Values for 16-bit properties must fit in 16 bits, because Set casts them: 65536 would
        // arrive as 0 and test something else.
        std::vector<uint32_t> Refused;
        std::vector<uint32_t> Accepted;
        const char* Message;
    };
    TLowLVPCM& p = *Pcm;
    const std::vector<TCase> cases = {
        {"nChannels",
         [&](uint32_t V) { p.SetnChannels(static_cast<uint16_t>(V)); },
         [&] { return p.nChannels(); },
         {0, 3, 65535},
         {2, 1},
         "nChannel が範囲外です"},
        {"nSamplesPerSec",
         [&](uint32_t V) { p.SetnSamplesPerSec(V); },
         [&] { return p.nSamplesPerSec(); },
         {0, 384001, 0xFFFFFFFFu},
         {1, 65535, 65536, 96000, 384000, 44100},
         "nSamplesPerSec が範囲外です"},
        {"wBitsPerSample",
         [&](uint32_t V) { p.SetwBitsPerSample(static_cast<uint16_t>(V)); },
         [&] { return p.wBitsPerSample(); },
         {0, 12, 20, 64},
         {16, 24, 32, 8},
         "wBitsPerSample が範囲外です"},
        {"wFormatTag",
         [&](uint32_t V) { p.SetwFormatTag(static_cast<uint16_t>(V)); },
         [&] { return p.wFormatTag(); },
         {0, 2, 0xFFFE},
         {3, 1},
         "wFormatTag が範囲外です"},
        {"BufferSize",
         [&](uint32_t V) { p.SetBufferSize(V); },
         [&] { return p.BufferSize(); },
         {0},
         {1, 0xFFFFFFFFu, 2048},
         "BufferSize が範囲外です"},
        {"NumOfBuffers",
         [&](uint32_t V) { p.SetNumOfBuffers(static_cast<uint16_t>(V)); },
         [&] { return p.NumOfBuffers(); },
         {0, 1024, 65535},
         {1, 1023, 16},
         "NumOfBuffers が範囲外です"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Property);
        for (uint32_t good : c.Accepted) {
            c.Set(good);
            EXPECT_EQ(c.Get(), good);
        }
        // The accepted values ran first, so this is the last of them, such as 44100 for
        // nSamplesPerSec; every refused value must leave it in place.
        const uint32_t kept = c.Get();
        for (uint32_t bad : c.Refused) {
            SCOPED_TRACE(bad);
            try {
                c.Set(bad);
                ADD_FAILURE() << "accepted";
            } catch (const EPropertyError& e) {
                EXPECT_STREQ(e.what(), c.Message);
            }
            EXPECT_EQ(c.Get(), kept);
        }
    }
}

TEST_F(Properties, PlayWithoutBufferEmptyHandlerIsRefusedAndTouchesNothing) {
    try {
        Pcm->Play();
        ADD_FAILURE() << "Play went ahead";
    } catch (const ELowLVPCMError& e) {
        EXPECT_STREQ(e.what(), "OnBufferEmpty に関連付けられていません");
    }
    // Play throws on the caller's thread, so the worker gets a whole pass in which a wrongly
    // started playback would show up as device calls.
    Settle();
    EXPECT_TRUE(Device->Calls().empty());
    EXPECT_EQ(Pcm->lhWaveOut(), 0);
}

// The expected values are half the buffer's duration in whole milliseconds, capped at 100. For
// 2048 bytes at 176400 bytes per second the duration is 11.6 ms, giving 5; for 44100 bytes it is
// 250 ms, and half of that, 125, becomes 100.
TEST_F(Properties, PollIntervalFollowsTheBufferDuration) {
    struct TCase {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        uint32_t BufferSize;
        uint32_t Expected;
    };
    const TCase cases[] = {
        {1, 22050, 8, 4096, 92},
        {2, 44100, 16, 2048, 5},
        {2, 44100, 16, 44100, 100},
        {1, 8000, 8, 1, 0},
        // 4,294,968 x 1000 does not fit in 32 bits; the duration is still about 195 s.
        {1, 22050, 8, 4294968, 100},
    };
    // One Attach serves all the cases, since an empty list never moves on to a next block.
    Log.Attach(*Pcm, {});
    Pcm->SetNumOfBuffers(1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BufferSize);
        Pcm->SetnChannels(c.Channels);
        Pcm->SetnSamplesPerSec(c.Rate);
        Pcm->SetwBitsPerSample(c.Bits);
        Pcm->SetBufferSize(c.BufferSize);
        Pcm->Play();
        EXPECT_EQ(Pcm->Worker()->PollInterval(), c.Expected);
        // Fatal on timeout, so that the next case never changes the format of a run still in
        // progress.
        ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
    }
}

TEST_F(Properties, DeviceGetsTheFormatRecordAndTheDeviceNumber) {
    UseFastFormat(2);
    Log.Attach(*Pcm, {});
    Pcm->Play();
    WAVEFORMATEX f = Device->Format();
    EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nSamplesPerSec, 44100u);
    EXPECT_EQ(f.wBitsPerSample, 16);
    // 2 channels x 16 bits / 8 = 4 bytes per frame, and 44100 x 4 = 176400 bytes per second.
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 176400u);
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_EQ(Device->OpenedDeviceID(), WAVE_MAPPER);

    ASSERT_TRUE(WaitUntil([&] { return Stopped(); }));
    Pcm->SetDeviceID(3);
    Pcm->SetnChannels(1);
    Pcm->SetwBitsPerSample(8);
    Pcm->Play();
    // The record is a copy and has to be fetched again after the second Play. The rate is still
    // 44100, now with one byte per frame.
    f = Device->Format();
    EXPECT_EQ(Device->OpenedDeviceID(), 3u);
    EXPECT_EQ(f.nBlockAlign, 1);
    EXPECT_EQ(f.nAvgBytesPerSec, 44100u);
}

} // namespace
