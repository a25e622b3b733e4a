// A document played through the real ALSA library, whose "default" PCM this program's own
// configuration routes into a file: the bytes the sound card would have received are the
// document's mix, as saving writes it.
#include "BoxWatcher.h"
#include "PlayToEnd.h"
#include "PlaybackTestSupport.h"
#include "SettingsScope.h"
#include "WavFixture.h"
#include "audio/UWavFmt.h"
#include "document/OutputNotifications.h"
#include "document/UEditForm.h"
#include "output/AlsaWaveOut.h"
#include "output/LowLVPCM.h"
#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ScratchDir;
fs::path CaptureFile;

std::vector<uint8_t> ReadFile(const fs::path& Path) {
    std::ifstream in(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AlsaPlayback, TheSoundCardReceivesTheDocumentsMixByteForByte) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    fs::remove(CaptureFile);
    std::vector<std::string> failures;
    {
        TEditForm doc; // the program's own output: ALSA, "default"
        doc.LowLVPCM1->SetOnWorkerError([&](const std::string& M) { failures.push_back(M); });
        bool refused = false;
        doc.LowLVPCM1->OnDeviceUnavailable = [&](const std::string&, const std::string&,
                                                 const std::string&) { refused = true; };
        // Two tracks of 44,100 Hz 16-bit stereo that overlap and end apart, so the mix sums.
        const auto lay = [&](int Track, uint32_t Frames, uint32_t Seed) {
            const std::string path =
                dir.Write("t" + std::to_string(Track) + ".wav",
                          testwav::Canonical(2, 44100, 16, testwav::Pattern(2, 16, Frames, Seed)));
            doc.Tracks[static_cast<size_t>(Track)]->LaySource(FindOrOpenSource(path));
        };
        lay(0, 44100 + 22050, 1);
        lay(1, 30000, 2);
        doc.OutputFormat.Assign(MakeWavFmt(2, 44100, 16));
        doc.UpdateLength();

        doc.PlayCommand(0);
        ASSERT_FALSE(refused);
        // The timer notices the end once ALSA has played everything.
        PlayToEnd(doc, std::chrono::seconds(30));
        ASSERT_FALSE(doc.Playing);
        EXPECT_EQ(doc.LowLVPCM1->lhWaveOut(), 0);

        const std::vector<uint8_t> mix = SavedMix(doc, dir.Path("mix.wav"));
        ASSERT_EQ(mix.size(), SecToByte(doc.OutputFormat, doc.DocLength));
        const std::vector<uint8_t> captured = ReadFile(CaptureFile);
        ASSERT_EQ(captured.size(), mix.size());
        EXPECT_TRUE(captured == mix) << "the played bytes differ from the mix";
    }
    EXPECT_TRUE(failures.empty());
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

} // namespace

int main(int argc, char** argv) {
    char dirTemplate[] = "/tmp/sorvane-alsa-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    ScratchDir = dirTemplate;
    CaptureFile = ScratchDir / "capture.raw";
    const int result = RunPlaybackTests(argc, argv, [] {
        const fs::path config = ScratchDir / "asound.conf";
        std::ofstream(config) << "pcm.!default {\n"
                                 "    type file\n"
                                 "    slave.pcm { type null }\n"
                                 "    file \""
                              << CaptureFile.string()
                              << "\"\n"
                                 "    format \"raw\"\n"
                                 "}\n";
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    });
    fs::remove_all(ScratchDir);
    return result;
}
