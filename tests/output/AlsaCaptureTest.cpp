// Plays through the real ALSA library, whose "default" PCM this program's own ALSA
// configuration routes into a file (the "file" plugin over the "null" PCM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "output/AlsaWaveOut.h"
#include "output/LowLVPCM.h"
#include "tests/output/OutputTestSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir;
fs::path CaptureFile;

std::vector<uint8_t> ReadCapture() {
    std::ifstream In(CaptureFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

struct TCaptureCase {
    const char* Name;
    uint16_t Channels;
    uint16_t Bits;
    uint32_t Rate;
    uint32_t BufferSize;
    uint16_t Buffers;
    size_t Blocks;
    size_t LastSize;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TCaptureCase& Case, std::ostream* Out) {
    *Out << Case.Name;
}

class AlsaCaptureTest : public ::testing::TestWithParam<TCaptureCase> {};

TEST_P(AlsaCaptureTest, BytesPlayedAreTheBlocksInOrderThenTheNaturalEnd) {
    const TCaptureCase& C = GetParam();
    fs::remove(CaptureFile);
    TEventLog Log;
    std::vector<std::string> Errors;
    {
        TLowLVPCM Pcm; // the program's device: ALSA, "default"
        Pcm.SetnChannels(C.Channels);
        Pcm.SetwBitsPerSample(C.Bits);
        Pcm.SetnSamplesPerSec(C.Rate);
        Pcm.SetBufferSize(C.BufferSize);
        Pcm.SetNumOfBuffers(C.Buffers);
        Pcm.SetOnWorkerError([&](const std::string& M) { Errors.push_back(M); });
        bool Refused = false;
        Pcm.OnDeviceUnavailable = [&](const std::string&, const std::string&) { Refused = true; };
        Log.Attach(Pcm, MakeBlocks(C.Blocks, C.BufferSize, C.LastSize));
        Pcm.Play();
        ASSERT_FALSE(Refused);
        ASSERT_TRUE(Log.WaitFor("PlayEnd"));
        EXPECT_EQ(Pcm.lhWaveOut(), 0);
    }
    EXPECT_TRUE(Errors.empty());
    const auto Names = Log.Names();
    ASSERT_GE(Names.size(), 3u);
    EXPECT_EQ(Names[Names.size() - 2], "PlayStop");
    EXPECT_EQ(Names.back(), "PlayEnd");
    EXPECT_EQ(Log.Count("PlayStart"), 1u);
    EXPECT_EQ(Log.Count("BufferEmpty"), C.Blocks + 1);

    const auto Captured = ReadCapture();
    const auto Expected = Concat(Log.Blocks());
    ASSERT_EQ(Captured.size(), Expected.size());
    EXPECT_TRUE(Captured == Expected) << "bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Formats, AlsaCaptureTest,
                         ::testing::Values(TCaptureCase{"Mono8", 1, 8, 22050, 4096, 4, 12, 1000},
                                           TCaptureCase{"Stereo16", 2, 16, 44100, 2048, 16, 40,
                                                        512}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// ALSA plays whole frames only: a block's trailing partial frame is dropped, and a block
// with no whole frame must still come back done, or the playback would never end.
TEST(AlsaDevice, BlocksWithoutAWholeFrameStillComeBackDone) {
    struct TCase {
        const char* Name;
        std::vector<uint32_t> Sizes; // 16-bit stereo: 4 bytes a frame
    };
    const TCase Cases[] = {
        {"the only block is shorter than a frame", {3}},
        {"a short block after the sound ran out", {4096, 0, 2}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        fs::remove(CaptureFile);
        TAlsaWaveOut Device;
        const WAVEFORMATEX Format = MakePcmFormat(2, 44100, 16);
        ASSERT_EQ(Device.Open(WAVE_MAPPER, Format), MMSYSERR_NOERROR);
        std::vector<uint8_t> Expected;
        std::vector<std::vector<uint8_t>> Blocks;
        for (uint32_t Size : C.Sizes)
            if (Size) Blocks.push_back(MakeBlocks(1, Size)[0]);
        std::vector<WAVEHDR> Headers(Blocks.size());
        size_t Next = 0;
        for (uint32_t Size : C.Sizes) {
            if (Size == 0) {
                // Let everything written so far play out first.
                ASSERT_TRUE(
                    WaitUntil([&] { return (Headers[Next - 1].dwFlags.load() & WHDR_DONE) != 0; }));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                continue;
            }
            WAVEHDR& Hdr = Headers[Next];
            Hdr.lpData = reinterpret_cast<char*>(Blocks[Next].data());
            Hdr.dwBufferLength = Size;
            Device.PrepareHeader(Hdr);
            Device.Write(Hdr);
            Expected.insert(Expected.end(), Blocks[Next].begin(),
                            Blocks[Next].begin() + (Size - Size % 4));
            ++Next;
        }
        EXPECT_TRUE(WaitUntil([&] { return (Headers.back().dwFlags.load() & WHDR_DONE) != 0; }));
        EXPECT_EQ(Device.Close(), MMSYSERR_NOERROR);
        EXPECT_EQ(ReadCapture(), Expected);
    }
}

TEST(AlsaOpen, MissingPcmGivesTheFailedOpen) {
    struct TCase {
        const char* Name;
        std::function<std::unique_ptr<TWaveOutDevice>()> Make;
        uint32_t DeviceID;
    };
    const TCase Cases[] = {
        {"unknown PCM name", [] { return std::make_unique<TAlsaWaveOut>("sorvane_no_such_pcm"); },
         WAVE_MAPPER},
        {"card that does not exist", [] { return std::make_unique<TAlsaWaveOut>(); }, 7},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEventLog Log;
        int Boxes = 0;
        TLowLVPCM Pcm(C.Make());
        Pcm.SetDeviceID(C.DeviceID);
        Pcm.OnDeviceUnavailable = [&](const std::string& Text, const std::string& Caption) {
            ++Boxes;
            EXPECT_EQ(Text, "Wave デバイスを使用できません");
            EXPECT_EQ(Caption, "Error");
        };
        Log.Attach(Pcm, MakeBlocks(2, 4096));
        Pcm.Play();
        EXPECT_EQ(Boxes, 1);
        EXPECT_EQ(Pcm.lhWaveOut(), 0);
        EXPECT_EQ(Pcm.Worker()->State(), TLowLVPCMThread::stStopped);
        EXPECT_TRUE(Log.Entries().empty());
    }
}

TEST(AlsaOpen, FormatTheDeviceRefusesFailsTheOpen) {
    TAlsaWaveOut Device;
    EXPECT_NE(Device.Open(WAVE_MAPPER, MakePcmFormat(1, 22050, 12)), MMSYSERR_NOERROR);
    ASSERT_EQ(Device.Open(WAVE_MAPPER, MakePcmFormat(1, 22050, 16)), MMSYSERR_NOERROR);
    EXPECT_EQ(Device.Close(), MMSYSERR_NOERROR);
}

// Pause keeps the queued buffers and restart plays them; reset drops and marks them done.
TEST(AlsaDevice, PauseKeepsBuffersResetMarksThemDone) {
    fs::remove(CaptureFile);
    TAlsaWaveOut Device;
    const WAVEFORMATEX Format = MakePcmFormat(2, 44100, 16);
    ASSERT_EQ(Device.Open(WAVE_MAPPER, Format), MMSYSERR_NOERROR);
    auto Blocks = MakeBlocks(3, 4096);
    std::vector<WAVEHDR> Headers(3);
    auto Queue = [&](size_t I) {
        Headers[I].lpData = reinterpret_cast<char*>(Blocks[I].data());
        Headers[I].dwBufferLength = static_cast<uint32_t>(Blocks[I].size());
        Device.PrepareHeader(Headers[I]);
        Device.Write(Headers[I]);
    };
    auto Done = [&](size_t I) { return (Headers[I].dwFlags.load() & WHDR_DONE) != 0; };

    Device.Pause();
    Queue(0);
    Queue(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Done(0));
    EXPECT_FALSE(Done(1));
    Device.Restart();
    EXPECT_TRUE(WaitUntil([&] { return Done(0) && Done(1); }));

    Device.Pause();
    Queue(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(Done(2));
    EXPECT_EQ(Device.Reset(), MMSYSERR_NOERROR);
    EXPECT_TRUE(Done(2));
    EXPECT_EQ(Device.Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadCapture(), Concat({Blocks[0], Blocks[1]}));
}

} // namespace

int main(int argc, char** argv) {
    // Before the first ALSA call: ALSA reads and caches its configuration once.
    char Template[] = "/tmp/sorvane-alsa-XXXXXX";
    if (!mkdtemp(Template)) return 2;
    ScratchDir = Template;
    CaptureFile = ScratchDir / "capture.raw";
    const fs::path Config = ScratchDir / "asound.conf";
    std::ofstream(Config) << "pcm.!default {\n"
                             "    type file\n"
                             "    slave.pcm { type null }\n"
                             "    file \""
                          << CaptureFile.string()
                          << "\"\n"
                             "    format \"raw\"\n"
                             "}\n";
    setenv("ALSA_CONFIG_PATH", Config.c_str(), 1);

    ::testing::InitGoogleTest(&argc, argv);
    const int Result = RUN_ALL_TESTS();
    fs::remove_all(ScratchDir);
    return Result;
}
