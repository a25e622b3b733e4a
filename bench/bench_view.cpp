// The view of a document at sizes a user meets: 1, 8, 64 and 255 tracks of 60 s, 1 h and 10 h
// (sparse files, read as zeros), at 0.01 s a pixel and fitted to the window, 1,920 x 1,080.
// For a full redraw: the longest time the GUI thread was kept from its events, the time until
// the overview was complete, and the resident memory. Then the whole process's processor time
// while one 60 s file plays through a device paced by the clock with the window shown, the
// cost of one mouse move over the lanes, and the cost of a status-bar change. And an hour's
// recording in FLAC and MP3 beside WAV: opened to its first screen, and fitted to the window.
#include "EncodedSound.h"
#include "SourcesScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include "edit/CoreUnits.h"
#include "output/LowLVPCM.h"
#include "settings/SettingsFile.h"
#include "view/PaintingThreads.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point Start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - Start).count();
}

// A field of /proc/self/status in kB ("VmRSS").
long StatusKb(const std::string& Field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(Field + ":", 0) == 0)
            return std::strtol(line.c_str() + Field.size() + 1, nullptr, 10);
    return -1;
}

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Tracks files of Seconds each, sparse: 44,100 Hz 16-bit stereo up to an hour, 22,050 Hz for
// longer ones, whose data would not fit a WAV file's 32-bit sizes at 44,100 Hz.
struct TSparseFiles {
    TSparseFiles(int32_t Tracks, uint32_t Seconds) {
        const uint32_t rate = Seconds > 3600 ? 22050 : 44100;
        for (int32_t i = 0; i < Tracks; ++i) {
            const std::string path = Dir.Path("t" + std::to_string(i) + ".wav");
            testwav::WriteSparse(path, 2, rate, 16, Seconds * rate * 4);
            Paths.push_back(path);
        }
    }
    testwav::TempDir Dir;
    std::vector<std::string> Paths;
};

// Whether the view is still drawing off the GUI thread; a view that draws everything while
// it is asked to is done when the call returns. Written for both, so that this file builds
// against earlier versions of the program for side-by-side figures.
template <class TDoc> bool ViewBusy(TDoc& Doc) {
    if constexpr (requires { Doc.ViewBusy(); })
        return Doc.ViewBusy();
    else
        return false;
}

// Runs Change, then the event loop until the view is done. Longest: the longest stretch the
// GUI thread spent away from its events (an idle timer's longest gap). Returns the time
// until the view was done.
double Redraw(TEditForm& Doc, const std::function<void()>& Change, double& Longest) {
    QTimer idle;
    TClock::time_point last = TClock::now();
    Longest = 0;
    QObject::connect(&idle, &QTimer::timeout, [&] {
        Longest = std::max(Longest, MsSince(last));
        last = TClock::now();
    });
    idle.start(0);
    QApplication::processEvents();
    last = TClock::now();
    const TClock::time_point start = TClock::now();
    bool changed = false;
    QTimer::singleShot(0, [&] {
        Change();
        changed = true;
    });
    while (!changed || ViewBusy(Doc))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double total = MsSince(start);
    QApplication::processEvents();
    Longest = std::max(Longest, MsSince(last));
    return total;
}

std::unique_ptr<TEditForm> ShownDocument(const TSparseFiles& Files,
                                         std::unique_ptr<TWaveOutDevice> Device) {
    auto doc = std::make_unique<TEditForm>(nullptr, std::move(Device));
    doc->SetTrackCount(static_cast<int32_t>(Files.Paths.size()));
    doc->SetSource(FindOrOpenSource(Files.Paths[0]));
    for (size_t i = 1; i < Files.Paths.size(); ++i)
        doc->LaySourceOn(static_cast<int32_t>(i), FindOrOpenSource(Files.Paths[i]));
    doc->UpdateLength();
    doc->resize(1920, 1080);
    doc->show();
    double longest = 0;
    Redraw(
        *doc, [] {}, longest);
    return doc;
}

// A full redraw after a change of scale to 0.01 s a pixel (range(2) 0) or to fit the
// document (1), from a scale that shows other columns.
void ViewFullRedraw(benchmark::State& state) {
    const auto tracks = static_cast<int32_t>(state.range(0));
    const auto seconds = static_cast<uint32_t>(state.range(1));
    const bool fit = state.range(2) == 1;
    const long before = StatusKb("VmRSS");
    const TSparseFiles files(tracks, seconds);
    const TSourcesScope sources;
    auto doc = ShownDocument(files, std::make_unique<TTestWaveOut>());
    double longest = 0, worst = 0, overview = 0;
    for (auto _ : state) {
        Redraw(
            *doc, [&] { doc->SetScale(0.05L); }, longest);
        const double ms = Redraw(
            *doc, [&] { fit ? void(doc->AutoScale()) : doc->SetScale(0.01L); }, longest);
        state.SetIterationTime(ms / 1000);
        worst = std::max(worst, longest);
        overview = std::max(overview, ms);
    }
    state.counters["gui_block_ms"] = worst;
    state.counters["overview_ms"] = overview;
    state.counters["rss_MB"] = double(StatusKb("VmRSS") - before) / 1024;
}
void RedrawCases(benchmark::internal::Benchmark* b) {
    for (const int64_t tracks : {1, 8, 64, 255})
        for (const int64_t seconds : {60, 3600, 36000})
            for (const int64_t fit : {0, 1})
                b->Args({tracks, seconds, fit});
}
BENCHMARK(ViewFullRedraw)
    ->Apply(RedrawCases)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Min and median of a run's figures.
struct TSpread {
    double Min = 0;
    double Median = 0;
};
TSpread SpreadOf(std::vector<double> Values) {
    if (Values.empty()) return {};
    std::sort(Values.begin(), Values.end());
    return {Values.front(), Values[Values.size() / 2]};
}

// Counters of each kind's times (keyed by extension): min and median, and beside the WAV
// file's, their ratios to its.
void PutBesideWav(benchmark::State& State,
                  const std::map<std::string, std::vector<double>>& Times) {
    const TSpread wav = SpreadOf(Times.at(".wav"));
    for (const auto& [kind, values] : Times) {
        const TSpread spread = SpreadOf(values);
        const std::string name = kind.substr(1);
        State.counters[name + "_min_ms"] = spread.Min;
        State.counters[name + "_median_ms"] = spread.Median;
        if (kind != ".wav") {
            State.counters[name + "/wav_min"] = spread.Min / wav.Min;
            State.counters[name + "/wav_median"] = spread.Median / wav.Median;
        }
    }
}

// The sound files of an hour, made once a run in a folder of their own.
std::string HourFile(const std::string& Ext) {
    static const testwav::TempDir folder;
    return testwav::EncodedSound(folder, 3600, Ext);
}

// A document window of 1,920 x 1,080 opened on Path as the frame opens a file, once its
// first screen (the lanes and the overview, at 0.01 s a pixel) is drawn; the milliseconds
// that took.
double OpenShown(const std::string& Path, std::unique_ptr<TEditForm>& Doc) {
    const TClock::time_point start = TClock::now();
    Doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
    Doc->resize(1920, 1080);
    Doc->show();
    Doc->SetSource(FindOrOpenSource(Path));
    while (Doc->ViewRedraws == 0 || ViewBusy(*Doc))
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return MsSince(start);
}

// Opening an hour's recording at the program's level: from making its window to its first
// screen drawn, a FLAC and an MP3 file of the same sound beside the WAV file, taken in turn in
// each round so that the machine's load falls on all three alike. Counters: min and median of
// each, and their ratios to the WAV figure's.
void OpenToFirstPicture(benchmark::State& state) {
    const std::vector<std::string> kinds = {".wav", ".flac", ".mp3"};
    std::map<std::string, std::vector<double>> times;
    for (const std::string& kind : kinds) {
        // Made, and once read whole, before the first round: the page cache holds every file.
        const TSourcesScope sources;
        std::unique_ptr<TEditForm> doc;
        OpenShown(HourFile(kind), doc);
    }
    for (auto _ : state) {
        for (const std::string& kind : kinds) {
            const TSourcesScope sources;
            std::unique_ptr<TEditForm> doc;
            times[kind].push_back(OpenShown(HourFile(kind), doc));
        }
        state.SetIterationTime(times[".wav"].back() / 1000);
    }
    PutBesideWav(state, times);
}
BENCHMARK(OpenToFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// Fitting an hour's recording to the window ("自動"), until the overview is complete: a FLAC
// file beside the WAV file of the same sound, in turn in each round. Counters as above.
void FitAnHour(benchmark::State& state) {
    const std::vector<std::string> kinds = {".wav", ".flac"};
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, std::unique_ptr<TEditForm>> docs;
    const TSourcesScope sources;
    for (const std::string& kind : kinds)
        OpenShown(HourFile(kind), docs[kind]);
    double longest = 0;
    for (auto _ : state) {
        for (const std::string& kind : kinds) {
            TEditForm& doc = *docs[kind];
            Redraw(
                doc, [&] { doc.SetScale(0.01L); }, longest);
            times[kind].push_back(Redraw(
                doc, [&] { doc.AutoScale(); }, longest));
        }
        state.SetIterationTime(times[".wav"].back() / 1000);
    }
    PutBesideWav(state, times);
}
BENCHMARK(FitAnHour)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One 60 s file playing through a device paced by the clock, the window shown and the play
// line moving, for range(0) seconds: the whole process's processor time as a share of one
// core.
void PlayingCpu(benchmark::State& state) {
    const TSparseFiles files(1, 60);
    const TSourcesScope sources;
    auto doc =
        ShownDocument(files, std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime));
    const double seconds = double(state.range(0));
    double share = 0;
    for (auto _ : state) {
        doc->SetPosition(0);
        const double cpu = CpuSeconds();
        const TClock::time_point start = TClock::now();
        doc->PlayCommand(0);
        // The event loop sleeps between events, as the program's own does.
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        share = (CpuSeconds() - cpu) / (MsSince(start) / 1000);
        doc->StopPlayback();
    }
    state.counters["core_percent"] = share * 100;
}
BENCHMARK(PlayingCpu)->Arg(30)->Unit(benchmark::kSecond)->Iterations(1);

// One mouse move over the lanes of eight 60 s tracks and what it makes the window do.
void MouseMove(benchmark::State& state) {
    const TSparseFiles files(8, 60);
    const TSourcesScope sources;
    auto doc = ShownDocument(files, std::make_unique<TTestWaveOut>());
    QWidget* lanes = doc->Image4;
    int x = 0;
    for (auto _ : state) {
        x = (x + 7) % 1800;
        const QPointF at(x + 10, 35);
        QMouseEvent move(QEvent::MouseMove, at, lanes->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(lanes, &move);
        QApplication::processEvents();
    }
}
BENCHMARK(MouseMove)->Unit(benchmark::kMicrosecond);

// A change of a status-bar panel's text and what it makes the window do.
void StatusBarChange(benchmark::State& state) {
    const TSparseFiles files(8, 60);
    const TSourcesScope sources;
    auto doc = ShownDocument(files, std::make_unique<TTestWaveOut>());
    int n = 0;
    for (auto _ : state) {
        doc->StatusPanels[3]->setText(QString::number(++n));
        QApplication::processEvents();
    }
}
BENCHMARK(StatusBarChange)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TCoreUnits units;
    QApplication app(argc, argv);
    LimitPaintingThreads(); // as the program does
    const testwav::TempDir settings;
    SetSettingsFilePathForTests(QString::fromStdString(settings.Path("sorvane.ini")));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
