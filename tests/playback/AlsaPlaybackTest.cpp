// A document played through the real ALSA library, whose "default" PCM this program's own
// configuration routes into a file: the bytes the sound card would have received are the
// document's mix, as saving writes it.
#include "BoxWatcher.h"
#include "PlayToEnd.h"
#include "PlaybackTestSupport.h"
#include "SettingsScope.h"
#include "WaitUntil.h"
#include "WavFixture.h"
#include "audio/UWavFmt.h"
#include "document/DocumentTexts.h"
#include "document/OutputNotifications.h"
#include "document/OutputTest.h"
#include "document/UEditForm.h"
#include "document/UOption.h"
#include "output/AlsaWaveOut.h"
#include "output/LowLVPCM.h"
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir;
fs::path CaptureFile;
fs::path Capture32File;
fs::path ToneFile;

std::vector<uint8_t> ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Plays a document of two overlapping tracks in Format through Device (null: the program's own
// output, ALSA's "default") and returns its saved mix and what the device received.
struct TPlayed {
    std::vector<uint8_t> Mix, Captured;
    WAVEFORMATEX Opened{};
};
TPlayed PlayTwoTracks(const TWavFmt& Format, std::unique_ptr<TWaveOutDevice> Device,
                      const fs::path& Capture) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    fs::remove(Capture);
    std::vector<std::string> failures;
    TPlayed played;
    {
        TEditForm doc(nullptr, std::move(Device));
        doc.LowLVPCM1->SetOnWorkerError([&](const std::string& M) { failures.push_back(M); });
        bool refused = false;
        doc.LowLVPCM1->OnDeviceUnavailable = [&](const std::string&, const std::string&,
                                                 const std::string&) { refused = true; };
        doc.LowLVPCM1->OnPlayStart = [&](TThread*) {
            played.Opened = doc.LowLVPCM1->DeviceFormat();
        };
        // Two tracks that overlap and end apart, so the mix sums.
        const uint16_t ch = Format.nChannels(), bits = Format.wBitsPerSample();
        const uint32_t rate = Format.nSamplesPerSec();
        const auto lay = [&](int Track, uint32_t Frames, uint32_t Seed) {
            const testwav::Bytes samples = Format.IsFloat()
                                               ? testwav::FloatPattern(ch, Frames, Seed)
                                               : testwav::Pattern(ch, bits, Frames, Seed);
            const std::string path =
                dir.Write("t" + std::to_string(Track) + ".wav",
                          testwav::Canonical(ch, rate, bits, samples, Format.IsFloat() ? 3 : 1));
            doc.LaySourceOn(Track, FindOrOpenSource(path));
        };
        lay(0, rate + rate / 2, 1);
        lay(1, rate * 2 / 3, 2);
        doc.OutputFormat.Assign(Format);
        doc.UpdateLength();

        doc.PlayCommand(0);
        EXPECT_FALSE(refused);
        // The timer notices the end once ALSA has played everything.
        PlayToEnd(doc, std::chrono::seconds(30));
        EXPECT_FALSE(doc.Playing);
        EXPECT_EQ(doc.LowLVPCM1->lhWaveOut(), 0);

        played.Mix = SavedMix(doc, dir.Path("mix.wav"));
        EXPECT_EQ(played.Mix.size(), size_t(FrameAt(doc.DocLength, rate)) * Format.nBlockAlign());
        played.Captured = ReadFile(Capture);
    }
    EXPECT_TRUE(failures.empty());
    return played;
}

// Where the device takes the document's format (U8 to S24_3LE, FLOAT_LE), it receives the
// saved mix's bytes.
TEST(AlsaPlayback, TheSoundCardReceivesTheDocumentsMixByteForByte) {
    for (const TWavFmt& format :
         {MakeWavFmt(2, 44100, 16), MakeWavFmt(2, 48000, 24), MakeWavFmt(1, 96000, 32, true)}) {
        SCOPED_TRACE(std::to_string(format.wBitsPerSample()) + " bits at " +
                     std::to_string(format.nSamplesPerSec()));
        const TPlayed played = PlayTwoTracks(format, nullptr, CaptureFile);
        EXPECT_EQ(played.Opened.wBitsPerSample, format.wBitsPerSample());
        EXPECT_EQ(played.Opened.wFormatTag, format.IsFloat() ? WAVE_FORMAT_IEEE_FLOAT : 1);
        ASSERT_EQ(played.Captured.size(), played.Mix.size());
        EXPECT_TRUE(played.Captured == played.Mix) << "the played bytes differ from the mix";
    }
}

// A device that takes integers only (ALSA's linear plugin) opens in 32 bits for float sound
// and receives the mix converted: x * 2^31, rounded, clipped.
TEST(AlsaPlayback, ADeviceWithoutFloatReceivesTheMixAs32BitIntegers) {
    const TPlayed played = PlayTwoTracks(MakeWavFmt(2, 48000, 32, true),
                                         std::make_unique<TAlsaWaveOut>("integers"), Capture32File);
    EXPECT_EQ(played.Opened.wBitsPerSample, 32);
    EXPECT_EQ(played.Opened.wFormatTag, WAVE_FORMAT_PCM);
    ASSERT_EQ(played.Captured.size(), played.Mix.size());
    size_t clipped = 0;
    for (size_t i = 0; i + 4 <= played.Mix.size(); i += 4) {
        float f;
        std::memcpy(&f, &played.Mix[i], 4);
        const double scaled =
            std::clamp(std::round(double{f} * 2147483648.0), -2147483648.0, 2147483647.0);
        clipped += std::fabs(f) >= 1.0f;
        ASSERT_EQ(static_cast<int32_t>(GetLE32(&played.Captured[i])), static_cast<int64_t>(scaled))
            << "sample " << i / 4 << " of " << f;
    }
    EXPECT_GT(clipped, 0u) << "float sound beyond full scale is clipped for the device";
}

// A sound card that cannot be opened: the box says so in its fixed words and shows ALSA's
// reason as its detail; the document is idle again at the timer's next tick.
TEST(AlsaPlayback, TheDeviceFailureBoxShowsAlsasReason) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    InstallOutputNotifications(); // before the document, whose output takes them when made
    {
        TEditForm doc;
        const std::string path =
            dir.Write("s.wav", testwav::Canonical(1, 22050, 8, testwav::Pattern(1, 8, 22050)));
        doc.SetSource(FindOrOpenSource(path));
        doc.LowLVPCM1->SetDeviceID(7); // a card this configuration does not have
        TBoxWatcher boxes;
        testing::internal::CaptureStderr();
        doc.PlayCommand(0);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("Wave デバイスを使用できません"));
        const std::string detail = boxes.Shown[0].Detail.toStdString();
        EXPECT_EQ(detail.rfind("ALSA snd_pcm_open on \"" + TAlsaWaveOut::PcmNameFor(7) + "\": ", 0),
                  0u)
            << detail;
        EXPECT_GT(detail.size(), 30u) << "the reason itself follows";
        PlayToEnd(doc, std::chrono::seconds(5));
        EXPECT_FALSE(doc.Playing);
    }
    RemoveOutputNotifications();
}

// The options dialog's test button: the tone goes to the device named in the box, through the
// sound library a document plays through, and nowhere else.
TEST(AlsaPlayback, TheOptionsTestButtonPlaysAToneOnTheDeviceChosen) {
    fs::remove(ToneFile);
    fs::remove(CaptureFile);
    TForm3 dialog;
    // Listed, "default" first.
    ASSERT_GE(dialog.ComboBox2->count(), 1);
    EXPECT_EQ(dialog.ComboBox2->itemData(0).toString(), QStringLiteral("default"));
    dialog.ComboBox2->setEditText(QStringLiteral("sorvane_tone"));
    EXPECT_EQ(dialog.DeviceName(), "sorvane_tone");
    dialog.Button1->click();
    ASSERT_NE(dialog.Tone(), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Tone()->Playing(); }, std::chrono::seconds(10)));
    const std::vector<uint8_t> tone = ReadFile(ToneFile);
    ASSERT_EQ(tone.size(), size_t{TOutputTest::ToneFrames} * 4);
    for (uint32_t i = 0; i < TOutputTest::ToneFrames; ++i)
        for (uint32_t channel = 0; channel < 2; ++channel) {
            const size_t at = (size_t{i} * 2 + channel) * 2;
            const auto sample = static_cast<int16_t>(tone[at] | tone[at + 1] << 8);
            ASSERT_EQ(sample, TOutputTest::ToneSample(i)) << "frame " << i;
        }
    // A tone, not silence: a quarter of full scale at its loudest.
    int loudest = 0;
    for (uint32_t i = 0; i < TOutputTest::ToneFrames; ++i)
        loudest = std::max(loudest, std::abs(int{TOutputTest::ToneSample(i)}));
    EXPECT_GE(loudest, TOutputTest::Amplitude - 8);
    EXPECT_FALSE(fs::exists(CaptureFile));
    // Again, from its start.
    dialog.Button1->click();
    ASSERT_TRUE(WaitUntil([&] { return !dialog.Tone()->Playing(); }, std::chrono::seconds(10)));
    EXPECT_EQ(ReadFile(ToneFile), tone);
}

// A device that cannot be used, tested from the options: the output's own box, which says what
// to try, with ALSA's reason as its detail.
TEST(AlsaPlayback, ATestOfADeviceThatCannotBeUsedSaysWhatToTry) {
    InstallOutputNotifications();
    {
        TForm3 dialog;
        dialog.ComboBox2->setEditText(QStringLiteral("sorvane_missing"));
        TBoxWatcher boxes;
        testing::internal::CaptureStderr();
        dialog.Button1->click();
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(boxes.Shown.size(), 1u);
        EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("Wave デバイスを使用できません"));
        EXPECT_EQ(boxes.Shown[0].Informative, DeviceUnavailableAdvice);
        EXPECT_EQ(boxes.Shown[0].Detail.toStdString().rfind(
                      "ALSA snd_pcm_open on \"sorvane_missing\": ", 0),
                  0u)
            << boxes.Shown[0].Detail.toStdString();
        EXPECT_FALSE(dialog.Tone()->Playing());
    }
    RemoveOutputNotifications();
}

// A document plays on the device its options name.
TEST(AlsaPlayback, ADocumentPlaysOnTheDeviceItsOptionsName) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    fs::remove(ToneFile);
    fs::remove(CaptureFile);
    TEditForm doc;
    const std::string path =
        dir.Write("s.wav", testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, 22050)));
    doc.SetSource(FindOrOpenSource(path));
    DocumentSettings options = doc.Options();
    options.OutputDevice = "sorvane_tone";
    doc.TakeOptions(options);
    EXPECT_EQ(doc.LowLVPCM1->DeviceName(), "sorvane_tone");
    doc.PlayCommand(0);
    ASSERT_TRUE(PlayToEnd(doc, std::chrono::seconds(10)));
    // The half second, there and not on "default" (the last frames of a document's play may
    // stop short of its end by a frame or two).
    const size_t played = ReadFile(ToneFile).size();
    EXPECT_GE(played, size_t{22050 - 4} * 4);
    EXPECT_LE(played, size_t{22050} * 4);
    EXPECT_FALSE(fs::exists(CaptureFile));
}

} // namespace

int main(int argc, char** argv) {
    char dirTemplate[] = "/tmp/sorvane-alsa-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    ScratchDir = dirTemplate;
    CaptureFile = ScratchDir / "capture.raw";
    Capture32File = ScratchDir / "capture32.raw";
    ToneFile = ScratchDir / "tone.raw";
    const int result = RunPlaybackTests(argc, argv, [] {
        const fs::path config = ScratchDir / "asound.conf";
        std::ofstream(config) << "pcm.!default {\n"
                                 "    type file\n"
                                 "    slave.pcm { type null }\n"
                                 "    file \""
                              << CaptureFile.string()
                              << "\"\n"
                                 "    format \"raw\"\n"
                                 "}\n"
                                 // Integers only, converted to 32 bits on their way.
                                 "pcm.integers {\n"
                                 "    type linear\n"
                                 "    slave.format S32_LE\n"
                                 "    slave.pcm {\n"
                                 "        type file\n"
                                 "        slave.pcm { type null }\n"
                                 "        file \""
                              << Capture32File.string()
                              << "\"\n"
                                 "        format \"raw\"\n"
                                 "    }\n"
                                 "}\n"
                                 // A device chosen by name in the options.
                                 "pcm.sorvane_tone {\n"
                                 "    type file\n"
                                 "    slave.pcm { type null }\n"
                                 "    file \""
                              << ToneFile.string()
                              << "\"\n"
                                 "    format \"raw\"\n"
                                 "}\n";
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    });
    fs::remove_all(ScratchDir);
    return result;
}
