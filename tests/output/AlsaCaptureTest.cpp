// Plays through the real ALSA library, whose "default" PCM this program's own ALSA
// configuration routes into a file (the "file" plugin over the "null" PCM).
#include "OutputTestSupport.h"
#include "output/AlsaDevices.h"
#include "output/AlsaWaveOut.h"
#include "output/LowLVPCM.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir;
fs::path CaptureFile;

std::vector<uint8_t> ReadCapture() {
    std::ifstream in(CaptureFile, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    const TCaptureCase& c = GetParam();
    fs::remove(CaptureFile);
    TEventLog log;
    std::vector<std::string> errors;
    {
        TLowLVPCM pcm; // the program's device: ALSA, "default"
        pcm.SetnChannels(c.Channels);
        pcm.SetwBitsPerSample(c.Bits);
        pcm.SetnSamplesPerSec(c.Rate);
        pcm.SetBufferSize(c.BufferSize);
        pcm.SetNumOfBuffers(c.Buffers);
        pcm.SetOnWorkerError([&](const std::string& M) { errors.push_back(M); });
        bool refused = false;
        pcm.OnDeviceUnavailable = [&](const std::string&, const std::string&, const std::string&) {
            refused = true;
        };
        log.Attach(pcm, MakeBlocks(c.Blocks, c.BufferSize, c.LastSize));
        pcm.Play();
        ASSERT_FALSE(refused);
        ASSERT_TRUE(log.WaitFor("PlayEnd"));
        EXPECT_EQ(pcm.lhWaveOut(), 0);
    }
    EXPECT_TRUE(errors.empty());
    const auto names = log.Names();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 2], "PlayStop");
    EXPECT_EQ(names.back(), "PlayEnd");
    EXPECT_EQ(log.Count("PlayStart"), 1u);
    EXPECT_EQ(log.Count("BufferEmpty"), c.Blocks + 1);

    const auto captured = ReadCapture();
    const auto expected = Concat(log.Blocks());
    ASSERT_EQ(captured.size(), expected.size());
    EXPECT_TRUE(captured == expected) << "bytes differ";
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
    const TCase cases[] = {
        {"the only block is shorter than a frame", {3}},
        {"a short block after the sound ran out", {4096, 0, 2}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(CaptureFile);
        TAlsaWaveOut device;
        const WAVEFORMATEX format = MakePcmFormat(2, 44100, 16);
        ASSERT_EQ(device.Open(WAVE_MAPPER, format), MMSYSERR_NOERROR);
        std::vector<uint8_t> expected;
        std::vector<std::vector<uint8_t>> blocks;
        for (uint32_t size : c.Sizes)
            if (size) blocks.push_back(MakeBlocks(1, size)[0]);
        std::vector<WAVEHDR> headers(blocks.size());
        size_t next = 0;
        for (uint32_t size : c.Sizes) {
            if (size == 0) {
                // Let everything written so far play out, and ALSA run dry in real time.
                ASSERT_TRUE(
                    WaitUntil([&] { return (headers[next - 1].dwFlags.load() & WHDR_DONE) != 0; }));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                continue;
            }
            WAVEHDR& header = headers[next];
            header.lpData = reinterpret_cast<char*>(blocks[next].data());
            header.dwBufferLength = size;
            device.PrepareHeader(header);
            device.Write(header);
            expected.insert(expected.end(), blocks[next].begin(),
                            blocks[next].begin() + (size - size % 4));
            ++next;
        }
        EXPECT_TRUE(WaitUntil([&] { return (headers.back().dwFlags.load() & WHDR_DONE) != 0; }));
        EXPECT_EQ(device.Close(), MMSYSERR_NOERROR);
        EXPECT_EQ(ReadCapture(), expected);
        EXPECT_TRUE(device.Failures().empty());
    }
}

// A refused open shows the user the component's box, and the device keeps (and writes to
// standard error) which call failed, on which PCM, and why.
TEST(AlsaOpen, RefusedOpenNamesTheCallThePcmAndTheReason) {
    struct TCase {
        const char* Name;
        std::string Pcm; // empty: follow the device number
        uint32_t DeviceID;
        uint16_t Channels;
        uint16_t Bits;
        TAlsaFailure Expected;
    };
    const TCase cases[] = {
        {"unknown PCM name",
         "sorvane_no_such_pcm",
         WAVE_MAPPER,
         1,
         16,
         {"snd_pcm_open", "sorvane_no_such_pcm", "No such file or directory"}},
        {"card that does not exist",
         "",
         7,
         1,
         16,
         {"snd_pcm_open", "sysdefault:7", "No such file or directory"}},
        {"PCM without one channel",
         "sorvane_stereo_only",
         WAVE_MAPPER,
         1,
         16,
         {"snd_pcm_hw_params_set_channels", "sorvane_stereo_only", "Invalid argument"}},
        {"PCM without 8-bit samples",
         "sorvane_mu_law_only",
         WAVE_MAPPER,
         2,
         8,
         {"snd_pcm_hw_params_set_format", "sorvane_mu_law_only", "Invalid argument"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto owned = c.Pcm.empty() ? std::make_unique<TAlsaWaveOut>()
                                   : std::make_unique<TAlsaWaveOut>(c.Pcm);
        const TAlsaWaveOut& device = *owned;
        TEventLog log;
        int boxes = 0;
        TLowLVPCM pcm(std::move(owned));
        pcm.SetDeviceID(c.DeviceID);
        pcm.SetnChannels(c.Channels);
        pcm.SetwBitsPerSample(c.Bits);
        std::string reason;
        pcm.OnDeviceUnavailable = [&](const std::string& Text, const std::string& Caption,
                                      const std::string& Reason) {
            ++boxes;
            EXPECT_EQ(Text, "Wave デバイスを使用できません");
            EXPECT_EQ(Caption, "Error");
            reason = Reason;
        };
        log.Attach(pcm, MakeBlocks(2, 4096));
        testing::internal::CaptureStderr();
        pcm.Play();
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(pcm.lhWaveOut(), 0);
        EXPECT_EQ(pcm.Worker()->State(), TLowLVPCMThread::stStopped);
        EXPECT_TRUE(log.Entries().empty());

        const auto failures = device.Failures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].Call, c.Expected.Call);
        EXPECT_EQ(failures[0].Pcm, c.Expected.Pcm);
        EXPECT_EQ(failures[0].Reason, c.Expected.Reason);
        const std::string text =
            "ALSA " + c.Expected.Call + " on \"" + c.Expected.Pcm + "\": " + c.Expected.Reason;
        EXPECT_NE(written.find("sorvane: " + text + "\n"), std::string::npos) << written;
        EXPECT_EQ(reason, text) << "the box's reason";
    }
}

TEST(AlsaOpen, FormatTheDeviceRefusesFailsTheOpen) {
    TAlsaWaveOut device;
    EXPECT_NE(device.Open(WAVE_MAPPER, MakePcmFormat(1, 22050, 12)), MMSYSERR_NOERROR);
    ASSERT_EQ(device.Open(WAVE_MAPPER, MakePcmFormat(1, 22050, 16)), MMSYSERR_NOERROR);
    EXPECT_EQ(device.Close(), MMSYSERR_NOERROR);
}

// Pause keeps the queued buffers and restart plays them; reset drops and marks them done.
TEST(AlsaDevice, PauseKeepsBuffersResetMarksThemDone) {
    fs::remove(CaptureFile);
    TAlsaWaveOut device;
    const WAVEFORMATEX format = MakePcmFormat(2, 44100, 16);
    ASSERT_EQ(device.Open(WAVE_MAPPER, format), MMSYSERR_NOERROR);
    auto blocks = MakeBlocks(3, 4096);
    std::vector<WAVEHDR> headers(3);
    auto queue = [&](size_t I) {
        headers[I].lpData = reinterpret_cast<char*>(blocks[I].data());
        headers[I].dwBufferLength = static_cast<uint32_t>(blocks[I].size());
        device.PrepareHeader(headers[I]);
        device.Write(headers[I]);
    };
    auto done = [&](size_t I) { return (headers[I].dwFlags.load() & WHDR_DONE) != 0; };
    // A write wakes the feeder; once it has been round since, it has seen the buffer.
    auto queueAndLetTheFeederLook = [&](size_t I) {
        const uint64_t before = device.FeederPasses();
        queue(I);
        return WaitUntil([&] { return device.FeederPasses() > before; });
    };
    ASSERT_TRUE(WaitUntil([&] { return device.FeederPasses() > 0; })); // the feeder waits

    device.Pause();
    ASSERT_TRUE(queueAndLetTheFeederLook(0));
    ASSERT_TRUE(queueAndLetTheFeederLook(1));
    EXPECT_EQ(device.BytesGiven(), 0u);
    EXPECT_FALSE(done(0));
    EXPECT_FALSE(done(1));
    device.Restart();
    EXPECT_TRUE(WaitUntil([&] { return done(0) && done(1); }));

    device.Pause();
    const uint64_t given = device.BytesGiven();
    ASSERT_TRUE(queueAndLetTheFeederLook(2));
    EXPECT_EQ(device.BytesGiven(), given);
    EXPECT_FALSE(done(2));
    EXPECT_EQ(device.Reset(), MMSYSERR_NOERROR);
    EXPECT_TRUE(done(2));
    EXPECT_EQ(device.Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(ReadCapture(), Concat({blocks[0], blocks[1]}));
    EXPECT_TRUE(device.Failures().empty());
}

// A PCM that fails under playback (the reader of its pipe goes away) ends the playback as a
// worker failure: one report in the component's words, OnPlayStop, Stopped, the device
// closed; the device keeps ALSA's reasons.
TEST(AlsaDevice, PcmThatFailsWhilePlayingEndsPlaybackWithOneReport) {
    auto owned = std::make_unique<TAlsaWaveOut>("sorvane_reader_goes_away");
    const TAlsaWaveOut& device = *owned;
    TEventLog log;
    std::mutex errorMutex; // protects errors, added to on the worker
    std::vector<std::string> errors;
    TLowLVPCM pcm(std::move(owned));
    pcm.SetnChannels(2);
    pcm.SetwBitsPerSample(16);
    pcm.SetnSamplesPerSec(44100);
    pcm.SetBufferSize(4096);
    pcm.SetNumOfBuffers(8);
    pcm.SetOnWorkerError([&](const std::string& Message) {
        std::lock_guard lock(errorMutex);
        errors.push_back(Message);
    });
    const auto reported = [&] {
        std::lock_guard lock(errorMutex);
        return errors;
    };
    // About 4.6 s of sound; the reader leaves after the first tenth of a second.
    log.Attach(pcm, MakeBlocks(200, 4096));
    testing::internal::CaptureStderr();
    pcm.Play();
    const bool wasReported = WaitUntil([&] { return !reported().empty(); });
    const bool workerWentRound = WaitForPasses(*pcm.Worker());
    const std::string written = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(wasReported);
    ASSERT_TRUE(workerWentRound);
    // The retries and the close of the failed PCM add nothing to standard error.
    std::vector<std::string> ours;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("sorvane: ")) ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u) << written;
    EXPECT_TRUE(
        ours[0].starts_with("sorvane: ALSA snd_pcm_recover on \"sorvane_reader_goes_away\""))
        << written;
    EXPECT_EQ(reported(), std::vector<std::string>{"Wave デバイスを使用できません"});
    EXPECT_EQ(pcm.lhWaveOut(), 0);
    EXPECT_EQ(pcm.Worker()->State(), TLowLVPCMThread::stStopped);
    EXPECT_EQ(log.Count("PlayStop"), 1u);
    EXPECT_EQ(log.Count("PlayEnd"), 0u);
    EXPECT_LT(log.BlocksHandedOver(), 100u);

    const auto failures = device.Failures();
    ASSERT_FALSE(failures.empty());
    EXPECT_EQ(failures[0].Call, "snd_pcm_writei");
    EXPECT_EQ(failures[0].Pcm, "sorvane_reader_goes_away");
    EXPECT_EQ(failures[0].Reason, "Input/output error");
    const auto recoveries = std::count_if(failures.begin(), failures.end(), [](const auto& F) {
        return F.Call == "snd_pcm_recover";
    });
    EXPECT_EQ(recoveries, TAlsaWaveOut::MaxFailedRecoveries);
}

// The devices a user chooses from: "default" first, then the sound servers' and the cards'
// outputs that ALSA hints at, with its descriptions; the configuration's other PCMs are not
// outputs a user means.
TEST(AlsaDevices, DefaultComesFirstThenTheServersThenTheCards) {
    const std::vector<TOutputDevice> devices = ListOutputDevices();
    ASSERT_GE(devices.size(), 3u);
    EXPECT_EQ(devices[0].Name, "default");
    EXPECT_EQ(devices[0].Description, "Into a file, for the tests");
    EXPECT_EQ(devices[1].Name, "pulse");
    EXPECT_EQ(devices[1].Description, "A sound server of the tests");
    EXPECT_EQ(devices[2].Name, "pipewire");
    for (size_t i = 3; i < devices.size(); ++i)
        EXPECT_EQ(devices[i].Name.rfind("sysdefault:CARD=", 0), 0u) << devices[i].Name;
    for (const TOutputDevice& device : devices) {
        EXPECT_NE(device.Name, "sorvane_named") << "a PCM of the configuration's own";
        EXPECT_EQ(device.Description.find('\n'), std::string::npos);
    }
}

// A component told a device's name plays there, whatever its device number says.
TEST(AlsaDevices, AComponentPlaysOnTheDeviceItIsNamed) {
    const fs::path named = ScratchDir / "named.raw";
    fs::remove(named);
    fs::remove(CaptureFile);
    TEventLog log;
    {
        TLowLVPCM pcm;
        pcm.SetnChannels(1);
        pcm.SetwBitsPerSample(8);
        pcm.SetnSamplesPerSec(22050);
        pcm.SetBufferSize(4096);
        pcm.SetNumOfBuffers(4);
        pcm.SetDeviceName("sorvane_named");
        EXPECT_EQ(pcm.DeviceName(), "sorvane_named");
        log.Attach(pcm, MakeBlocks(5, 4096, 1000));
        pcm.Play();
        ASSERT_TRUE(log.WaitFor("PlayEnd"));
    }
    std::ifstream in(named, std::ios::binary);
    const std::vector<uint8_t> captured{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
    EXPECT_TRUE(captured == Concat(log.Blocks()));
    EXPECT_FALSE(fs::exists(CaptureFile)); // nothing went to "default"
}

} // namespace

int main(int argc, char** argv) {
    // Before the first ALSA call: ALSA reads and caches its configuration once.
    char dirTemplate[] = "/tmp/sorvane-alsa-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    ScratchDir = dirTemplate;
    CaptureFile = ScratchDir / "capture.raw";
    const fs::path config = ScratchDir / "asound.conf";
    std::ofstream(config) << "pcm.!default {\n"
                             "    type file\n"
                             "    slave.pcm { type null }\n"
                             "    file \""
                          << CaptureFile.string()
                          << "\"\n"
                             "    format \"raw\"\n"
                             "    hint { show on description \"Into a file, for the tests\" }\n"
                             "}\n"
                             // Outputs a user chooses by name, as the options list them.
                             "pcm.pipewire {\n"
                             "    type null\n"
                             "    hint { show on description \"Another server\" }\n"
                             "}\n"
                             "pcm.pulse {\n"
                             "    type null\n"
                             "    hint { show on description \"A sound server\nof the tests\" }\n"
                             "}\n"
                             "pcm.sorvane_named {\n"
                             "    type file\n"
                             "    slave.pcm { type null }\n"
                             "    file \""
                          << (ScratchDir / "named.raw").string()
                          << "\"\n"
                             "    format \"raw\"\n"
                             "    hint { show on description \"Named\" }\n"
                             "}\n"
                             // Two channels bound to one slave: no other count.
                             "pcm.sorvane_stereo_only {\n"
                             "    type multi\n"
                             "    slaves.a { pcm { type null } channels 2 }\n"
                             "    bindings.0 { slave a channel 0 }\n"
                             "    bindings.1 { slave a channel 1 }\n"
                             "}\n"
                             // Its reader leaves after 20,000 bytes; writes fail after.
                             "pcm.sorvane_reader_goes_away {\n"
                             "    type file\n"
                             "    slave.pcm { type null }\n"
                             "    file \"|head -c 20000 > /dev/null\"\n"
                             "    format \"raw\"\n"
                             "}\n"
                             // Takes mu-law samples only.
                             "pcm.sorvane_mu_law_only {\n"
                             "    type mulaw\n"
                             "    slave { pcm { type null } format S16_LE }\n"
                             "}\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    // The pipe PCM's reader goes away on purpose; its writes fail instead of ending us.
    std::signal(SIGPIPE, SIG_IGN);

    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    fs::remove_all(ScratchDir);
    return result;
}
