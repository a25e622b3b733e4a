// A document played through a private PulseAudio server, the way most desktops reach the
// sound card: this program's own ALSA configuration sends the "default" PCM to the server,
// whose only output is a null sink, and the sink's monitor is recorded. The recording must
// hold the document's mix, whole and sample for sample, with nothing around it.
#include "DelayStats.h"
#include "PlayToEnd.h"
#include "PlaybackTestSupport.h"
#include "SettingsScope.h"
#include "SoundServer.h"
#include "WavFixture.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "document/UEditForm.h"
#include "output/AlsaWaveOut.h"
#include "output/LowLVPCM.h"
#include "output/OutputTexts.h"
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

constexpr uint32_t Rate = 44100;
constexpr uint16_t Channels = 2;
// What a sample may differ by between the mix and the recording.
constexpr int Tolerance = 2;

fs::path ScratchDir;

std::string ServerAddress() {
    return "unix:" + TPulseServer::SocketIn(ScratchDir).string();
}

// How long a buffer waited between coming back done and being written again, within bounds.
struct TRefill {
    TClock::duration AtLeast;
    TClock::duration AtMost;
};

// The sound card's device, passed through; notes when each buffer comes back done and when
// the worker writes it again, which the device itself does not keep. A watcher looks at the
// buffers' flags every quarter millisecond or so: a buffer came back done after the last
// look that found it playing and before the first that found it done.
class TTimedDevice final : public TWaveOutDevice {
public:
    TTimedDevice() : Watcher([this] { Watch(); }) {}
    ~TTimedDevice() override {
        {
            std::lock_guard lock(Mutex);
            Quit = true;
        }
        Watcher.join();
    }

    MMRESULT Open(uint32_t DeviceID, const WAVEFORMATEX& Format) override {
        return Alsa.Open(DeviceID, Format);
    }
    MMRESULT PrepareHeader(WAVEHDR& Hdr) override { return Alsa.PrepareHeader(Hdr); }
    MMRESULT Write(WAVEHDR& Hdr) override {
        {
            const auto now = TClock::now();
            std::lock_guard lock(Mutex);
            if (const auto done = DoneAt.find(&Hdr); done != DoneAt.end()) {
                Refills.push_back({now - done->second.Seen, now - done->second.NotYet});
                DoneAt.erase(done);
            } else if (std::erase(Watched, &Hdr)) {
                // Done and written again since the watcher's last look.
                Refills.push_back({TClock::duration{}, now - LastLook});
            }
        }
        // Outside the lock: the ALSA device may hold its own a while, and the watcher must
        // keep looking meanwhile.
        const MMRESULT result = Alsa.Write(Hdr);
        if (result == MMSYSERR_NOERROR) {
            std::lock_guard lock(Mutex);
            Watched.push_back(&Hdr);
        }
        return result;
    }
    MMRESULT UnprepareHeader(WAVEHDR& Hdr) override { return Alsa.UnprepareHeader(Hdr); }
    MMRESULT Pause() override { return Alsa.Pause(); }
    MMRESULT Restart() override { return Alsa.Restart(); }
    // The headers go with the pool once these return: stop watching them.
    MMRESULT Reset() noexcept override { return Forget(Alsa.Reset()); }
    MMRESULT Close() noexcept override { return Forget(Alsa.Close()); }
    bool Failed() const noexcept override { return Alsa.Failed(); }

    const TAlsaWaveOut& Device() const { return Alsa; }
    std::vector<TRefill> Refilled() const {
        std::lock_guard lock(Mutex);
        return Refills;
    }

private:
    struct TDone {
        TClock::time_point NotYet; // the last look that found it playing
        TClock::time_point Seen;   // the first that found it done
    };

    MMRESULT Forget(MMRESULT Result) noexcept {
        std::lock_guard lock(Mutex);
        Watched.clear();
        DoneAt.clear();
        return Result;
    }
    void Watch() {
        std::unique_lock lock(Mutex);
        while (!Quit) {
            const auto now = TClock::now();
            std::erase_if(Watched, [&](const WAVEHDR* Hdr) {
                if (!(Hdr->dwFlags.load(std::memory_order_acquire) & WHDR_DONE)) return false;
                DoneAt[Hdr] = {LastLook, now};
                return true;
            });
            LastLook = now;
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(250));
            lock.lock();
        }
    }

    TAlsaWaveOut Alsa; // the program's own: "default"
    // Protects everything below; never held while calling the ALSA device.
    mutable std::mutex Mutex;
    bool Quit = false;
    std::vector<const WAVEHDR*> Watched;
    std::unordered_map<const WAVEHDR*, TDone> DoneAt;
    std::vector<TRefill> Refills;
    TClock::time_point LastLook = TClock::now();
    std::thread Watcher;
};

// One cosine sweeping linearly from Hz to ToHz over the whole sound.
struct TTone {
    double Hz;
    double ToHz;
    double Amplitude;
};

// 16-bit stereo whose channels are sums of tones. Cosines, so the very first frame is loud.
testwav::Bytes Sound(uint32_t Frames, const std::vector<TTone>& Left,
                     const std::vector<TTone>& Right) {
    const double length = static_cast<double>(Frames) / Rate;
    const auto at = [&](const std::vector<TTone>& Tones, double T) {
        double sum = 0;
        for (const TTone& tone : Tones)
            sum += tone.Amplitude *
                   std::cos(2 * std::numbers::pi *
                            (tone.Hz * T + (tone.ToHz - tone.Hz) * T * T / (2 * length)));
        return static_cast<int16_t>(std::lround(sum));
    };
    std::vector<int16_t> samples;
    for (uint32_t f = 0; f < Frames; ++f) {
        const double t = static_cast<double>(f) / Rate;
        samples.push_back(at(Left, t));
        samples.push_back(at(Right, t));
    }
    return testwav::Pcm16(samples);
}

bool SilentFrame(const std::vector<int16_t>& Samples, size_t Frame) {
    for (size_t c = 0; c < Channels; ++c)
        if (std::abs(Samples[Frame * Channels + c]) > Tolerance) return false;
    return true;
}

// The first frame from From on that is not silent; the frame count when there is none.
size_t FirstSoundFrame(const std::vector<int16_t>& Samples, size_t From = 0) {
    const size_t frames = Samples.size() / Channels;
    while (From < frames && SilentFrame(Samples, From))
        ++From;
    return From;
}

// The frame of Recorded at which Mix starts: the best normalised correlation of Mix's first
// Span frames with Recorded, within Reach frames of Near.
size_t MixStartIn(const std::vector<int16_t>& Recorded, const std::vector<int16_t>& Mix,
                  size_t Near) {
    constexpr size_t Span = 8192;
    constexpr size_t Reach = 2048;
    const size_t span = std::min(Span, Mix.size() / Channels) * Channels;
    const size_t frames = Recorded.size() / Channels;
    size_t best = Near;
    double bestScore = -1;
    for (size_t at = Near > Reach ? Near - Reach : 0; at <= Near + Reach; ++at) {
        if ((at * Channels) + span > Recorded.size() || at >= frames) break;
        double dot = 0;
        double energy = 0;
        for (size_t i = 0; i < span; ++i) {
            const double r = Recorded[at * Channels + i];
            dot += r * Mix[i];
            energy += r * r;
        }
        const double score = energy > 0 ? dot / std::sqrt(energy) : 0;
        if (score > bestScore) {
            bestScore = score;
            best = at;
        }
    }
    return best;
}

double Milliseconds(TClock::duration D) {
    return std::chrono::duration<double, std::milli>(D).count();
}

std::string OneDecimal(double Value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", Value);
    return text;
}

// Shown on standard output and kept in the test's report.
void Report(const char* Key, const std::string& Value, const char* What) {
    std::printf("%s: %s ms\n", What, Value.c_str());
    testing::Test::RecordProperty(Key, Value);
}

TEST(SoundServerPlayback, TheSinkPlaysTheDocumentsMixWholeWithoutAGap) {
    TPulseServer server(ScratchDir);
    std::string why;
    if (!server.Start(Rate, Channels, std::chrono::seconds(10), why))
        GTEST_SKIP() << "no PulseAudio server could be started on this machine: " << why;
    // Running before Play, so the recording holds the silence before the sound.
    TMonitorRecorder recorder(Rate, Channels);
    ASSERT_TRUE(
        recorder.Start(ServerAddress(), ScratchDir / "parec.log", std::chrono::seconds(10), why))
        << why;

    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    std::vector<std::string> failures;
    std::vector<int16_t> mix;
    TClock::time_point playAt;
    uint64_t underruns = 0;
    std::vector<TAlsaFailure> alsaFailures;
    std::vector<TRefill> refills;
    TClock::time_point playReturned;
    {
        auto device = std::make_unique<TTimedDevice>();
        const TTimedDevice& timed = *device;
        TEditForm doc(nullptr, std::move(device));
        doc.LowLVPCM1->SetOnWorkerError([&](const std::string& M) { failures.push_back(M); });
        bool refused = false;
        doc.LowLVPCM1->OnDeviceUnavailable = [&](const std::string&, const std::string&,
                                                 const std::string&) { refused = true; };
        // Tones for 4 s and, on the other track, a sweep either way for 3 s: the mix sums.
        const auto lay = [&](int Track, const testwav::Bytes& Samples) {
            const std::string path = dir.Write("t" + std::to_string(Track) + ".wav",
                                               testwav::Canonical(Channels, Rate, 16, Samples));
            doc.LaySourceOn(Track, FindOrOpenSource(path));
        };
        lay(0, Sound(4 * Rate, {{440, 440, 5000}, {1250, 1250, 3000}},
                     {{660, 660, 5000}, {2900, 2900, 3000}}));
        lay(1, Sound(3 * Rate, {{100, 9000, 4000}}, {{9000, 100, 4000}}));
        doc.OutputFormat.Assign(MakeWavFmt(Channels, Rate, 16));
        doc.UpdateLength();

        playAt = TClock::now();
        doc.PlayCommand(0);
        playReturned = TClock::now();
        ASSERT_FALSE(refused) << "the server's PCM refused to open";
        PlayToEnd(doc, std::chrono::seconds(20));
        ASSERT_FALSE(doc.Playing);

        const std::vector<uint8_t> bytes = SavedMix(doc, dir.Path("mix.wav"));
        ASSERT_EQ(bytes.size(), SecToByte(doc.OutputFormat, doc.DocLength));
        mix = ToSamples(bytes);
        underruns = timed.Device().Underruns();
        alsaFailures = timed.Device().Failures();
        refills = timed.Refilled();
    }
    EXPECT_TRUE(failures.empty()) << failures.front();
    for (const TAlsaFailure& failure : alsaFailures)
        ADD_FAILURE() << failure.Line();
    EXPECT_EQ(underruns, 0u) << "the device ran dry while playing";

    // The sink's monitor follows with some delay: wait for the mix and a fifth of a second.
    const size_t mixFrames = mix.size() / Channels;
    const size_t soundAt = FirstSoundFrame(recorder.Samples());
    recorder.WaitForFrames(soundAt + mixFrames + Rate / 5, std::chrono::seconds(5));
    recorder.Stop();
    const std::vector<int16_t> recorded = recorder.Samples();
    const size_t recordedFrames = recorded.size() / Channels;
    ASSERT_LT(soundAt, recordedFrames) << "the sink played only silence";

    const size_t start = MixStartIn(recorded, mix, soundAt);
    EXPECT_EQ(start, soundAt) << "the mix's first frame was not the first sound";
    ASSERT_GE(recordedFrames, start + mixFrames) << "the recording ends before the mix does";
    size_t wrong = 0;
    size_t firstWrong = 0;
    for (size_t i = 0; i < mix.size(); ++i)
        if (std::abs(recorded[start * Channels + i] - mix[i]) > Tolerance && wrong++ == 0)
            firstWrong = i;
    EXPECT_EQ(wrong, 0u) << "first at frame " << firstWrong / Channels << ": recorded "
                         << recorded[start * Channels + firstWrong] << ", mix " << mix[firstWrong];
    EXPECT_EQ(FirstSoundFrame(recorded, start + mixFrames), recordedFrames)
        << "sound after the mix's end";

    // When the sink played the first sound, from when Play was called.
    const auto soundTime = recorder.FrameZeroTime() +
                           std::chrono::duration_cast<TClock::duration>(
                               std::chrono::duration<double>(static_cast<double>(soundAt) / Rate));
    Report("play_call_ms", OneDecimal(Milliseconds(playReturned - playAt)),
           "Play, until it returned");
    Report("latency_ms", OneDecimal(Milliseconds(soundTime - playAt)),
           "Play to the first sound on the sink (the monitor's timeline)");
    Report("latency_arrival_ms", OneDecimal(Milliseconds(recorder.ArrivalOf(soundAt) - playAt)),
           "Play to the first sound reaching the recorder");
    // The worker's refills under this device, between their bounds.
    ASSERT_FALSE(refills.empty()) << "no buffer was written twice";
    std::vector<TClock::duration> atLeast;
    std::vector<TClock::duration> atMost;
    for (const TRefill& refill : refills) {
        atLeast.push_back(refill.AtLeast);
        atMost.push_back(refill.AtMost);
    }
    const TDelayStats low = DelayStatsOf(atLeast);
    const TDelayStats high = DelayStatsOf(atMost);
    const auto bounds = [](double Low, double High) {
        return OneDecimal(Low) + ".." + OneDecimal(High);
    };
    std::printf("refills measured: %zu\n", refills.size());
    Report("refill_mean_ms", bounds(low.MeanMs, high.MeanMs), "refill delay, mean");
    Report("refill_p99_ms", bounds(low.P99Ms, high.P99Ms), "refill delay, 99th percentile");
    Report("refill_max_ms", bounds(low.MaxMs, high.MaxMs), "refill delay, max");
}

// This process's standard error goes to a file while the capture lives.
class TErrorCapture {
public:
    explicit TErrorCapture(fs::path Path) : File(std::move(Path)) {
        std::fflush(stderr);
        Saved = ::dup(STDERR_FILENO);
        const int fd = ::open(File.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~TErrorCapture() { Restore(); }
    TErrorCapture(const TErrorCapture&) = delete;
    TErrorCapture& operator=(const TErrorCapture&) = delete;

    void Restore() {
        if (Saved < 0) return;
        std::fflush(stderr);
        ::dup2(Saved, STDERR_FILENO);
        ::close(Saved);
        Saved = -1;
    }
    std::string Text() const {
        std::ifstream in(File);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The lines written so far that start with Prefix.
    size_t LinesStartingWith(const std::string& Prefix) const {
        std::istringstream in(Text());
        size_t count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.starts_with(Prefix) ? 1 : 0;
        return count;
    }

private:
    fs::path File;
    int Saved = -1;
};

// Runs the event loop until Done or Timeout; Done's last answer.
bool RunEventsUntil(const std::function<bool()>& Done, std::chrono::milliseconds Timeout) {
    const auto deadline = TClock::now() + Timeout;
    while (!Done() && TClock::now() < deadline) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Done();
}

// The server crashes (SIGKILL) or is ended (SIGTERM) while a document plays through it: the
// playback stops by itself with one report through the worker's failure path and one line on
// standard error, and plays again once the server is back.
TEST(SoundServerPlayback, AServerThatGoesAwayStopsPlaybackOnceAndPlaysAgainWhenBack) {
    for (const int signal : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TPulseServer server(ScratchDir);
        std::string why;
        if (!server.Start(Rate, Channels, std::chrono::seconds(10), why))
            GTEST_SKIP() << "no PulseAudio server could be started on this machine: " << why;

        testwav::TempDir dir;
        SetSettingsFilePathForTests(QString::fromStdString(dir.Path("sorvane.ini")));
        TEditForm doc(nullptr);
        std::vector<std::string> failures;
        std::mutex failuresMutex;
        doc.LowLVPCM1->SetOnWorkerError([&](const std::string& M) {
            std::lock_guard lock(failuresMutex);
            failures.push_back(M);
        });
        const auto failureCount = [&] {
            std::lock_guard lock(failuresMutex);
            return failures.size();
        };
        bool refused = false;
        doc.LowLVPCM1->OnDeviceUnavailable = [&](const std::string&, const std::string&,
                                                 const std::string&) { refused = true; };
        const std::string path =
            dir.Write("long.wav",
                      testwav::Canonical(Channels, Rate, 16,
                                         Sound(30 * Rate, {{440, 440, 5000}}, {{660, 660, 5000}})));
        doc.LaySourceOn(0, FindOrOpenSource(path));
        doc.OutputFormat.Assign(MakeWavFmt(Channels, Rate, 16));
        doc.UpdateLength();

        doc.PlayCommand(0);
        ASSERT_FALSE(refused) << "the server's PCM refused to open";
        ASSERT_TRUE(
            RunEventsUntil([&] { return doc.Position.Get() > 1.0L; }, std::chrono::seconds(10)));
        {
            TErrorCapture capture(ScratchDir / "stderr.txt");
            server.Kill(signal);
            EXPECT_TRUE(RunEventsUntil([&] { return !doc.Playing; }, std::chrono::seconds(10)))
                << "still playing after the server went away";
            // Long enough for a retry loop to show itself.
            RunEventsUntil([] { return false; }, std::chrono::milliseconds(500));
            capture.Restore();
            EXPECT_EQ(doc.LowLVPCM1->lhWaveOut(), 0);
            EXPECT_EQ(failureCount(), 1u);
            if (failureCount() > 0) {
                EXPECT_EQ(failures.front(), LowLVPCMText::DeviceUnavailable);
            }
            EXPECT_EQ(capture.LinesStartingWith("sorvane: "), 1u) << capture.Text();
        }

        ASSERT_TRUE(server.Start(Rate, Channels, std::chrono::seconds(10), why)) << why;
        doc.SetPosition(0);
        doc.PlayCommand(0);
        EXPECT_FALSE(refused) << "the server's PCM refused to open once back";
        EXPECT_TRUE(
            RunEventsUntil([&] { return doc.Position.Get() > 1.0L; }, std::chrono::seconds(10)));
        EXPECT_TRUE(doc.Playing);
        EXPECT_EQ(failureCount(), 1u) << "a failure after the server came back";
        doc.StopPlayback();
        server.Kill(SIGKILL);
        SetSettingsFilePathForTests({});
    }
}

} // namespace

int main(int argc, char** argv) {
    char dirTemplate[] = "/tmp/sorvane-pulse-XXXXXX";
    if (!mkdtemp(dirTemplate)) return 2;
    ScratchDir = dirTemplate;
    const int result = RunPlaybackTests(argc, argv, [] {
        // The server and its clients (the ALSA plugin in here, the recorder) keep runtime,
        // state and settings in the scratch folder, and never reach a user's server.
        const fs::path home = ScratchDir / "home";
        fs::create_directories(home / ".config");
        fs::create_directories(ScratchDir / "run");
        fs::permissions(ScratchDir / "run", fs::perms::owner_all, fs::perm_options::replace);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (ScratchDir / "run").c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (ScratchDir / "run" / "pulse").c_str(), 1);
        setenv("PULSE_STATE_PATH", (ScratchDir / "state").c_str(), 1);
        setenv("PULSE_SERVER", ServerAddress().c_str(), 1);
        const fs::path client = ScratchDir / "client.conf";
        std::ofstream(client) << "autospawn = no\n";
        setenv("PULSE_CLIENTCONFIG", client.c_str(), 1);

        // Before the first ALSA call: ALSA reads its configuration once.
        const fs::path config = ScratchDir / "asound.conf";
        std::ofstream(config) << "pcm.!default {\n"
                                 "    type pulse\n"
                                 "    server \""
                              << ServerAddress()
                              << "\"\n"
                                 "    device \""
                              << TPulseServer::SinkName
                              << "\"\n"
                                 "}\n"
                                 "ctl.!default {\n"
                                 "    type pulse\n"
                                 "    server \""
                              << ServerAddress() << "\"\n}\n";
        setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    });
    fs::remove_all(ScratchDir);
    return result;
}
