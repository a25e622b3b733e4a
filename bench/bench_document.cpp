// Saving a document's mix: eight tracks of 60 s at 44,100 Hz 16-bit stereo, one file each,
// side by side with sox mixing the same files and with cat reading them, and as FLAC beside
// sox and flac; the resident memory
// while saving 60 s and 600 s documents; the view of such a document in a 1,920 x 1,080
// window (a full redraw, a 10-pixel scroll); the sound worker's refills while the GUI thread
// scrolls during playback; and reading the settings file.
#include "BenchTimes.h"
#include "DelayStats.h"
#include "SourcesScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "document/UEditForm.h"
#include "edit/CoreUnits.h"
#include "files/ProjectFile.h"
#include "files/RecoveryJournal.h"
#include "output/LowLVPCM.h"
#include "settings/SettingsFile.h"
#include "view/PaintingThreads.h"
#include <QApplication>
#include <QScrollBar>
#include <QStringEncoder>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr uint32_t TrackFiles = 8;
constexpr uint32_t CdBytesPerSecond = 44100 * 4;

// Eight files of Seconds each in a folder of their own: the Pattern fixture at full scale (the
// sums of eight clip much of the time), the same at an eighth of it (eight never clip), or
// sparse (their sound a hole, read as zeros).
enum class TSound { Loud, Quiet, Sparse };

testwav::Bytes Scaled(testwav::Bytes Samples, int Shift) {
    for (size_t i = 0; i + 1 < Samples.size(); i += 2) {
        const auto v = static_cast<int16_t>(GetLE16(&Samples[i]));
        PutLE16(&Samples[i], static_cast<uint16_t>(static_cast<int16_t>(v >> Shift)));
    }
    return Samples;
}

struct TTrackFiles {
    // Sound of Wide: 24-bit 48,000 Hz stereo at full scale instead of the CD format.
    TTrackFiles(uint32_t Seconds, TSound Sound, bool Wide = false) {
        for (uint32_t i = 0; i < TrackFiles; ++i) {
            const std::string path = Dir.Path("track" + std::to_string(i) + ".wav");
            if (Wide) {
                testwav::WriteFile(
                    path, testwav::Canonical(2, 48000, 24,
                                             testwav::Pattern(2, 24, Seconds * 48000, i + 1)));
            } else if (Sound == TSound::Sparse) {
                testwav::WriteSparse(path, 2, 44100, 16, Seconds * CdBytesPerSecond);
            } else {
                const testwav::Bytes pattern = testwav::Pattern(2, 16, Seconds * 44100, i + 1);
                testwav::WriteFile(
                    path, testwav::Canonical(2, 44100, 16,
                                             Sound == TSound::Loud ? pattern : Scaled(pattern, 3)));
            }
            Paths.push_back(path);
        }
    }
    std::string Joined(const std::string& Before) const {
        std::string all;
        for (const auto& p : Paths)
            all += Before + "'" + p + "' ";
        return all;
    }
    testwav::TempDir Dir;
    std::vector<std::string> Paths;
};

// A document with one file on each of its first eight tracks, as the user would lay them.
std::unique_ptr<TEditForm>
DocumentOf(const TTrackFiles& Files,
           std::unique_ptr<TWaveOutDevice> Device = std::make_unique<TTestWaveOut>()) {
    auto document = std::make_unique<TEditForm>(nullptr, std::move(Device));
    document->SetTrackCount(TrackFiles);
    document->SetSource(FindOrOpenSource(Files.Paths[0]));
    for (size_t i = 1; i < TrackFiles; ++i)
        document->LaySourceOn(static_cast<int32_t>(i), FindOrOpenSource(Files.Paths[i]));
    document->UpdateLength();
    return document;
}

// Ours, then sox -m on the same files, then cat of them, each iteration; the iteration's
// time is ours, the others and the ratios are counters. On a shared machine the processor
// times (sox's with its shell's) are steadier than the wall-clock ones.
void SaveVersusSox(benchmark::State& state) {
    const TSound sound = state.range(0) == 1 ? TSound::Quiet : TSound::Loud;
    const TTrackFiles files(60, sound, state.range(0) == 2);
    const TSourcesScope sources;
    auto document = DocumentOf(files);
    const std::string ours = files.Dir.Path("ours.wav");
    const std::string sox =
        "sox -D -m " + files.Joined("-v 1 ") + "'" + files.Dir.Path("sox.wav") + "' 2>/dev/null";
    const std::string cat = "cat " + files.Joined("") + "> /dev/null";
    const auto save = [&] { return document->SaveToFile(ours); };
    // One untimed round, so that every contender finds the files in the page cache.
    bool ok1 = false, ok2 = false, ok3 = false;
    Timed(RUSAGE_SELF, save, ok1);
    Command(sox, ok2);
    Command(cat, ok3);
    if (!ok1 || !ok2 || !ok3) {
        state.SkipWithError("a warm-up round failed");
        return;
    }
    TTimes oursTotal, soxTotal, catTotal;
    for (auto _ : state) {
        const TTimes oursTimes = Timed(RUSAGE_SELF, save, ok1);
        const TTimes soxTimes = Command(sox, ok2);
        const TTimes catTimes = Command(cat, ok3);
        if (!ok1 || !ok2 || !ok3) {
            state.SkipWithError("a round failed");
            return;
        }
        state.SetIterationTime(oursTimes.Wall);
        oursTotal += oursTimes;
        soxTotal += soxTimes;
        catTotal += catTimes;
    }
    using benchmark::Counter;
    state.counters["ours_s"] = Counter(oursTotal.Wall, Counter::kAvgIterations);
    state.counters["sox_s"] = Counter(soxTotal.Wall, Counter::kAvgIterations);
    state.counters["cat_s"] = Counter(catTotal.Wall, Counter::kAvgIterations);
    state.counters["ours_cpu_s"] = Counter(oursTotal.Cpu, Counter::kAvgIterations);
    state.counters["sox_cpu_s"] = Counter(soxTotal.Cpu, Counter::kAvgIterations);
    state.counters["ours/sox"] = oursTotal.Wall / soxTotal.Wall;
    state.counters["ours/sox_cpu"] = oursTotal.Cpu / soxTotal.Cpu;
}
// 0: full-scale sound whose sums clip; 1: an eighth of it, no clipping; 2: full-scale 24-bit
// 48,000 Hz stereo.
BENCHMARK(SaveVersusSox)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// Min and median of a run's figures.
std::pair<double, double> MinMedian(std::vector<double> Values) {
    std::sort(Values.begin(), Values.end());
    return {Values.front(), Values[Values.size() / 2]};
}

// Saving as FLAC at its level 5: ours; sox -m of the same files into a FLAC file; and flac
// (whose default is level 5) of our WAV save, alone and after that save. Each in turn in every
// round, wall-clock seconds; counters give min and median of each and the ratios of ours.
void SaveFlacVersusSoxAndFlac(benchmark::State& state) {
    const TTrackFiles files(60, TSound::Quiet);
    const TSourcesScope sources;
    auto document = DocumentOf(files);
    const std::string ours = files.Dir.Path("ours.flac");
    const std::string wav = files.Dir.Path("ours.wav");
    const TEditForm::TMixTarget target{ours, TMixFileType::Flac, 5};
    const std::string sox =
        "sox -D -m " + files.Joined("-v 1 ") + "'" + files.Dir.Path("sox.flac") + "' 2>/dev/null";
    const std::string flac = "flac -s -f -o '" + files.Dir.Path("flac.flac") + "' '" + wav + "'";
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    // One untimed round: the files in the page cache.
    Timed(
        RUSAGE_SELF, [&] { return document->SaveToFile(target); }, ok1);
    Timed(
        RUSAGE_SELF, [&] { return document->SaveToFile(wav); }, ok4);
    Command(sox, ok2);
    Command(flac, ok3);
    if (!ok1 || !ok2 || !ok3 || !ok4) {
        state.SkipWithError("a warm-up round failed");
        return;
    }
    std::vector<double> oursTimes, soxTimes, flacTimes, wavTimes, wavThenFlac;
    for (auto _ : state) {
        const TTimes o = Timed(
            RUSAGE_SELF, [&] { return document->SaveToFile(target); }, ok1);
        const TTimes w = Timed(
            RUSAGE_SELF, [&] { return document->SaveToFile(wav); }, ok4);
        const TTimes s = Command(sox, ok2);
        const TTimes f = Command(flac, ok3);
        if (!ok1 || !ok2 || !ok3 || !ok4) {
            state.SkipWithError("a round failed");
            return;
        }
        state.SetIterationTime(o.Wall);
        oursTimes.push_back(o.Wall);
        soxTimes.push_back(s.Wall);
        flacTimes.push_back(f.Wall);
        wavTimes.push_back(w.Wall);
        wavThenFlac.push_back(w.Wall + f.Wall);
    }
    const auto put = [&](const std::string& Name, const std::vector<double>& Times) {
        const auto [least, middle] = MinMedian(Times);
        state.counters[Name + "_min_s"] = least;
        state.counters[Name + "_median_s"] = middle;
        return std::pair{least, middle};
    };
    const auto o = put("ours_flac", oursTimes);
    const auto s = put("sox_flac", soxTimes);
    put("flac_of_wav", flacTimes);
    put("ours_wav", wavTimes);
    const auto wf = put("wav_then_flac", wavThenFlac);
    state.counters["ours/sox_min"] = o.first / s.first;
    state.counters["ours/sox_median"] = o.second / s.second;
    state.counters["ours/wav_then_flac_min"] = o.first / wf.first;
    state.counters["ours/wav_then_flac_median"] = o.second / wf.second;
}
BENCHMARK(SaveFlacVersusSoxAndFlac)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& Field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(Field + ":", 0) == 0)
            return std::strtol(line.c_str() + Field.size() + 1, nullptr, 10);
    return -1;
}

// Resident memory of one save of eight tracks of range(0) seconds. The files are sparse for
// both lengths (their sound is a hole, read as zeros), so that only the length differs; the
// peak is reset before the save, so what it shows is the save's own.
void SaveResidentMemory(benchmark::State& state) {
    const auto seconds = static_cast<uint32_t>(state.range(0));
    const TTrackFiles files(seconds, TSound::Sparse);
    const TSourcesScope sources;
    auto document = DocumentOf(files);
    const std::string ours = files.Dir.Path("ours.wav");
    long before = 0, peak = 0, after = 0;
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        before = StatusKb("VmRSS");
        if (!document->SaveToFile(ours)) {
            state.SkipWithError("saving failed");
            return;
        }
        peak = StatusKb("VmHWM");
        after = StatusKb("VmRSS");
    }
    state.counters["rss_before_kB"] = double(before);
    state.counters["peak_kB"] = double(peak);
    state.counters["rss_after_kB"] = double(after);
    state.counters["growth_kB"] = double(peak - before);
}
BENCHMARK(SaveResidentMemory)->Arg(60)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(1);

// The document of eight 60 s tracks shown in a 1,920 x 1,080 window at 0.01 s a pixel.
std::unique_ptr<TEditForm>
ShownDocumentOf(const TTrackFiles& Files,
                std::unique_ptr<TWaveOutDevice> Device = std::make_unique<TTestWaveOut>()) {
    auto document = DocumentOf(Files, std::move(Device));
    document->resize(1920, 1080);
    document->show();
    QApplication::processEvents();
    document->SetScale(0.01L);
    return document;
}

// FormPaint: every lane, the headers and the overview (mixed from all eight tracks) drawn
// from nothing. Goal: under 16 ms.
void ViewFullRedraw(benchmark::State& state) {
    const TTrackFiles files(60, TSound::Loud);
    const TSourcesScope sources;
    auto document = ShownDocumentOf(files);
    document->ScrollBar1->setValue(document->ScrollBar1->maximum() / 3);
    for (auto _ : state)
        document->FormPaint();
    state.counters["track_area_px"] =
        double(document->Image4->width()) * double(document->Image4->height());
    state.counters["overview_px"] =
        double(document->Image3->width()) * double(document->Image3->height());
}
BENCHMARK(ViewFullRedraw)->Unit(benchmark::kMillisecond);

// A scroll of 10 pixels to the right: 10 new columns of the overview and of every lane.
// Goal: under 1 ms.
void ViewScroll10(benchmark::State& state) {
    const TTrackFiles files(60, TSound::Loud);
    const TSourcesScope sources;
    auto document = ShownDocumentOf(files);
    QScrollBar& bar = *document->ScrollBar1;
    bar.setValue(0);
    document->FormPaint();
    for (auto _ : state) {
        // Back to the start out of the timing once the end is near.
        if (bar.value() + 10 > bar.maximum()) {
            state.PauseTiming();
            bar.setValue(0);
            document->FormPaint();
            state.ResumeTiming();
        }
        bar.setValue(bar.value() + 10);
    }
}
BENCHMARK(ViewScroll10)->Unit(benchmark::kMicrosecond);

// Playback of the eight tracks through a device that plays each buffer for as long as its
// sound lasts, while the GUI thread scrolls by 10 pixels as fast as it can and runs the play
// timer: the worker's refill delay after a buffer's done mark (mean, 99th percentile,
// maximum), and the refills that came after the queue had run dry (goal: none). Run for
// range(0) seconds of sound with the document's default buffers.
void RefillWhileScrolling(benchmark::State& state) {
    const auto seconds = static_cast<uint32_t>(state.range(0));
    const TTrackFiles files(seconds, TSound::Loud);
    const TSourcesScope sources;
    auto owned = std::make_unique<TTestWaveOut>(TTestWaveOut::TPacing::RealTime);
    TTestWaveOut& device = *owned;
    auto document = ShownDocumentOf(files, std::move(owned));
    QScrollBar& bar = *document->ScrollBar1;
    uint64_t scrolls = 0;
    for (auto _ : state) {
        document->SetPosition(0);
        document->PlayCommand(0);
        while (document->LowLVPCM1->lhWaveOut() != 0) {
            bar.setValue(bar.value() + 10 > bar.maximum() ? 0 : bar.value() + 10);
            ++scrolls;
            QApplication::processEvents();
        }
    }
    const TDelayStats delays = DelayStatsOf(device.RefillDelays());
    state.counters["refills"] = double(delays.Count);
    state.counters["refill_mean_ms"] = delays.MeanMs;
    state.counters["refill_p99_ms"] = delays.P99Ms;
    state.counters["refill_max_ms"] = delays.MaxMs;
    state.counters["late_refills"] = double(device.Underruns());
    state.counters["scrolls"] = double(scrolls);
}
BENCHMARK(RefillWhileScrolling)->Arg(60)->Unit(benchmark::kSecond)->Iterations(1);

// A new document reading the settings file: the program's keys at the end of a section of
// Lines keys of the user's. About 80,000 lines make a file just under the 4 MiB the program
// reads; 200,000 lines (10 MB) are refused.
void ReadSettings(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const testwav::TempDir dir;
    const std::string path = dir.Path("sorvane.ini");
    QString text = QStringLiteral("[編集]\r\n");
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("key%1=%2\r\n").arg(i).arg(QString(40, u'v'));
    text += QStringLiteral("トラック=3\r\n[再生]\r\nバッファ数=4\r\n");
    QStringEncoder sjis("Shift_JIS");
    const QByteArray bytes = sjis(text);
    testwav::WriteFile(path, testwav::Bytes(bytes.begin(), bytes.end()));
    const QString saved = SettingsFilePath();
    SetSettingsFilePathForTests(QString::fromStdString(path));
    for (auto _ : state)
        benchmark::DoNotOptimize(SettingsForNewDocument());
    SetSettingsFilePathForTests(saved);
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(ReadSettings)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(80000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond);

// A document of Tracks tracks of Clips clips each over one source, laid clip by clip with the
// insertions recorded, so that its history is as long as a document built by edits.
struct TClipDocument {
    TClipDocument(int32_t Tracks, int32_t Clips) {
        path = dir.Write("s.wav",
                         testwav::Canonical(1, 11025, 8, testwav::Pattern(1, 8, 11025 * 20, 5)));
        SetSettingsFilePathForTests(QString::fromStdString(dir.Path("sorvane.ini")));
        doc = std::make_unique<TEditForm>(nullptr, std::make_unique<TTestWaveOut>());
        doc->SetTrackCount(Tracks);
        TWavStream* source = FindOrOpenSource(path);
        doc->OutputFormat.Assign(source->Fmt);
        doc->ChangeView(TEditForm::TViewChange::Stale(), [&] {
            for (int32_t t = 0; t < Tracks; ++t) {
                TPart& track = *doc->Tracks[static_cast<size_t>(t)];
                for (int32_t i = 0; i < Clips; ++i) {
                    auto clip = std::make_unique<TOnsetu>();
                    clip->SetSource(source);
                    clip->SetSpan(QuantizeSec((i % 1000) * 0.01L), QuantizeSec(0.01L));
                    track.InsertClip(std::move(clip), track.Count(), true);
                }
            }
        });
        doc->History.SetHistoryCursor(doc->History.Count());
        doc->UpdateLength();
    }
    ~TClipDocument() {
        doc.reset();
        SetSettingsFilePathForTests({});
    }
    TSourcesScope sources;
    testwav::TempDir dir;
    std::string path;
    std::unique_ptr<TEditForm> doc;
};

// What the journal adds to one command (a split, then its undo, in turn) on a track of
// Clips clips: the block written and flushed to the disk. Goal: at most 1 ms, the same at any
// size of the document.
void JournalPerCommand(benchmark::State& state) {
    TClipDocument made(1, static_cast<int32_t>(state.range(0)));
    TEditForm& doc = *made.doc;
    SetJournalFolder(made.dir.Path("journals"));
    doc.BeginJournal();
    doc.SelectionMode = SelTrack;
    doc.CurrentTrack = 0;
    std::mt19937 rng(1);
    bool undo = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The command without its block, which is timed alone below.
        std::unique_ptr<TRecoveryJournal> journal = std::move(doc.Journal);
        if (undo) {
            doc.UndoGroup();
        } else {
            doc.SelStart =
                QuantizeSec(std::uniform_int_distribution<int>(1, 999)(rng) * 0.01L + 0.005L);
            doc.SplitAtCursor();
        }
        doc.Journal = std::move(journal);
        state.ResumeTiming();
        doc.JournalCommand(undo ? TJournalBlock::TKind::Undone : TJournalBlock::TKind::Recorded);
        undo = !undo;
    }
    doc.Journal.reset();
    SetJournalFolder({});
}
BENCHMARK(JournalPerCommand)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Keeping a document of 8 tracks of 10,000 clips (and its 80,000 history lines) in a project
// file, and opening it into a new document. Goal: at most 100 ms each.
void ProjectSave(benchmark::State& state) {
    TClipDocument made(8, 10000);
    const std::string project = made.dir.Path("p.sorvane");
    for (auto _ : state)
        if (!made.doc->SaveProjectTo(project)) state.SkipWithError("not saved");
    state.counters["file_bytes"] = double(testwav::ReadFile(project).size());
}
BENCHMARK(ProjectSave)->Unit(benchmark::kMillisecond);

void ProjectOpen(benchmark::State& state) {
    TClipDocument made(8, 10000);
    const std::string project = made.dir.Path("p.sorvane");
    made.doc->SaveProjectTo(project);
    for (auto _ : state) {
        const testwav::Bytes bytes = testwav::ReadFile(project);
        const TProjectData data = ReadProjectText(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::vector<std::string> names;
        for (const TProjectSource& source : data.Sources)
            names.push_back(source.AbsolutePath);
        TEditForm doc(nullptr, std::make_unique<TTestWaveOut>());
        doc.LoadProject(data, names);
        benchmark::DoNotOptimize(doc.DocLength);
    }
}
BENCHMARK(ProjectOpen)->Unit(benchmark::kMillisecond);

// The reading alone: every line checked, nothing made.
void ProjectRead(benchmark::State& state) {
    TClipDocument made(8, 10000);
    const std::string project = made.dir.Path("p.sorvane");
    made.doc->SaveProjectTo(project);
    const testwav::Bytes bytes = testwav::ReadFile(project);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadProjectText(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}
BENCHMARK(ProjectRead)->Unit(benchmark::kMillisecond);

} // namespace

// The document window needs the toolkit and the core's process-wide state, as the program
// makes them before its first window.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TCoreUnits units;
    QApplication app(argc, argv);
    LimitPaintingThreads(); // as the program does
    // The defaults, whatever settings file lies beside the program.
    const testwav::TempDir settings;
    SetSettingsFilePathForTests(QString::fromStdString(settings.Path("sorvane.ini")));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
