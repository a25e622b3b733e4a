// Whole-column peaks drawn from a source's summary are those drawn by reading every frame:
// sources of every width, mono and stereo, at several rates, written by sox and by Python;
// clips from odd frames, ramped, at a constant volume, at the source's end; columns across
// block edges. A summary of a file changed since is not used but made again.
#include "PeakSummaryFixture.h"
#include "RunCommand.h"
#include "audio/Grov.h"
#include "audio/ViewGeometry.h"
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testwav;

namespace {

// Every frame of the source in the peaks' format at its own rate.
Bytes PeakValues(TWavStream& Source) {
    Bytes values(Source.DataSize / Source.Fmt.nBlockAlign());
    values.resize(static_cast<size_t>(
        Source.ReadFrames(values.data(), PeakFormatAt(Source.Fmt.nSamplesPerSec()), 0, 0,
                          static_cast<int64_t>(values.size()))));
    return values;
}

// The lines a clip at one volume draws, worked out from every frame of its source: each
// column the frames from where its time falls for as many as its time spans, each frame
// scaled by the volume, the least and greatest of them in rows of one value each.
std::vector<std::string> EveryFrameLines(const TOnsetu& Clip, const Bytes& Values, int64_t Columns,
                                         Extended Offset) {
    const uint32_t rate = Clip.Source->Fmt.nSamplesPerSec();
    const Extended spp = Clip.SecPerPixel;
    if (Offset + static_cast<Extended>(Columns) * spp > Clip.Length)
        Columns = TimeToPixel(Clip.Length - Offset, spp);
    const int64_t first = FrameAt(QuantizeSec(Clip.Start), rate);
    std::vector<std::string> lines;
    for (int64_t i = 0; i <= Columns; ++i) {
        const Extended t = QuantizeSec(Offset + static_cast<Extended>(i) * spp);
        if (t >= Clip.Length) continue;
        const Extended n = std::min(spp, Clip.Length - t);
        const int64_t from = first + FrameAt(QuantizeSec(t), rate);
        const int64_t end =
            std::min<int64_t>(from + SpanFrames(QuantizeSec(t), QuantizeSec(n), rate),
                              static_cast<int64_t>(Values.size()));
        int lo = 255, hi = 0;
        for (int64_t k = from; k < end; ++k) {
            int v = Values[static_cast<size_t>(k)];
            if (Clip.VolumeStart != 255)
                v = static_cast<int>(
                        Trunc(static_cast<Extended>(Clip.VolumeStart) / 255 * (v - 128))) +
                    128;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (end > from) {
            lines.push_back("move " + std::to_string(i) + "," + std::to_string(hi));
            lines.push_back("line " + std::to_string(i) + "," + std::to_string(lo - 1));
        }
    }
    return lines;
}

std::vector<std::string> PeakLines(const std::vector<std::string>& Calls) {
    std::vector<std::string> out;
    for (const std::string& call : Calls)
        if (call.rfind("move ", 0) == 0 || call.rfind("line ", 0) == 0) out.push_back(call);
    return out;
}

class PeakSummaryTest : public ::testing::Test {
protected:
    TClipUnitScope Unit;
    TempDir Dir;
};

TEST_F(PeakSummaryTest, DrawingWithTheSummaryIsDrawingEveryFrame) {
    const TSoundCase sources[] = {
        {1, 44100, 16, false}, {2, 44100, 16, false}, {2, 48000, 24, false}, {1, 48000, 8, false},
        {2, 44100, 8, false},  {2, 96000, 32, true},  {1, 22050, 32, true},  {1, 8000, 24, false},
    };
    struct TClipCase {
        const char* What;
        Extended Start, Length; // Length 0: to the source's end
        uint8_t VolumeStart, VolumeEnd;
        int8_t BalanceStart, BalanceEnd;
        bool Summarised; // a fade steep enough changes the volume in every piece: all read
    };
    const TClipCase clips[] = {
        {"whole", 0, 0, 255, 255, 0, 0, true},
        {"from an odd frame", 1237 / GridRate, 2.5L, 255, 255, -60, 90, true},
        {"faded out", 0.1L, 3.2L, 255, 3, 0, 0, false},
        {"faded in and panned", 0.3L, 0, 20, 230, 100, -100, false},
        {"faded a little", 0.2L, 3.5L, 255, 253, 0, 0, true},
        {"at one volume", 0.05L, 3, 77, 77, 0, 0, true},
        {"to the source's end", 2.7L, 0, 255, 255, 0, 0, true},
    };
    int n = 0;
    for (const TSoundCase& s : sources) {
        const std::string name = std::to_string(s.Channels) + " channels, " +
                                 std::to_string(s.Rate) + " Hz, " + std::to_string(s.Bits) +
                                 (s.Float ? " bits float" : " bits");
        SCOPED_TRACE(name);
        TWavStream* source = FindOrOpenSource(WriteSound(Dir, "s" + std::to_string(n++), s, 4));
        ASSERT_GT(source->Length, 3.9L);
        const Bytes values = PeakValues(*source);
        ASSERT_EQ(values.size(), source->DataSize / source->Fmt.nBlockAlign());
        PeakSummaries->Find(*source);
        PeakSummaries->WaitIdle();
        const std::shared_ptr<const TPeakSummary> summary = PeakSummaries->Find(*source);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->Frames, values.size());
        EXPECT_EQ(summary->Bytes(), 2 * ((values.size() + 255) / 256));
        for (const TClipCase& c : clips)
            for (const Extended scale : {0.05L, 0.2371L, 1.0L}) {
                SCOPED_TRACE(std::string(c.What) + " at " + std::to_string(double(scale)) +
                             " s a column");
                TOnsetu clip;
                clip.SetSource(source);
                clip.SetSpan(c.Start, c.Length > 0 ? c.Length : source->Length - c.Start);
                clip.VolumeStart = c.VolumeStart;
                clip.VolumeEnd = c.VolumeEnd;
                clip.BalanceStart = c.BalanceStart;
                clip.BalanceEnd = c.BalanceEnd;
                clip.WholeColumnPeaks = true;
                clip.SetScale(scale);
                const int32_t columns = 3 + static_cast<int32_t>(4 / scale);
                const Extended offset = scale < 0.1L ? 0.4L : 0;
                TRecordingCanvas read;
                {
                    TWithoutSummaries without;
                    DrawTall(clip, read, columns, offset);
                }
                if (c.VolumeStart == c.VolumeEnd) {
                    EXPECT_EQ(PeakLines(read.Calls),
                              EveryFrameLines(clip, values, columns, offset));
                }
                const uint64_t served = summary->BlocksServed();
                TRecordingCanvas summarised;
                DrawTall(clip, summarised, columns, offset);
                EXPECT_EQ(summarised.Calls, read.Calls);
                if (c.Summarised && scale * s.Rate >= 4 * TPeakSummary::BlockFrames) {
                    EXPECT_GT(summary->BlocksServed(), served);
                }
            }
    }
}

// A source changed in place since its summary was made gets a new summary (its old one goes
// at once); one cut short is summarised as far as it now reaches. A file replaced under its
// name is another file: the source keeps reading the one it opened, and its summary. (Each
// stage draws through a source opened after the change: a source's own read windows may
// still hold bytes from before.)
TEST_F(PeakSummaryTest, AChangedFileIsSummarisedAgainNotUsed) {
    const TSoundCase cd{2, 44100, 16, false};
    const std::string path = WriteSound(Dir, "changing", cd, 6, 1);
    const Bytes otherFile = ReadFile(WriteSound(Dir, "other", cd, 6, 2));
    TWavStream opened;
    opened.Open(path);
    TOnsetu clip;
    clip.WholeColumnPeaks = true;
    const auto draw = [&clip](TWavStream& Source) {
        clip.SetSource(&Source);
        clip.SetScale(0.3L);
        TRecordingCanvas canvas;
        DrawTall(clip, canvas, 25, 0);
        return canvas.Calls;
    };
    const auto drawRead = [&draw](TWavStream& Source) {
        TWithoutSummaries without;
        return draw(Source);
    };
    const auto summaryNow = [](TWavStream& Source) {
        PeakSummaries->Find(Source);
        PeakSummaries->WaitIdle();
        return PeakSummaries->Find(Source);
    };
    const std::shared_ptr<const TPeakSummary> first = summaryNow(opened);
    ASSERT_TRUE(first);
    const std::vector<std::string> before = draw(opened);
    EXPECT_EQ(before, drawRead(opened));

    // The same bytes' place, other sound, another time of change.
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.write(reinterpret_cast<const char*>(otherFile.data()),
                static_cast<std::streamsize>(otherFile.size()));
    }
    const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_FALSE(PeakSummaries->Find(opened)) << "the old summary is not used";
    EXPECT_EQ(PeakSummaries->ResidentBytes(), 0u) << "and goes at once";
    TWavStream changedSource;
    changedSource.Open(path);
    const std::vector<std::string> changed = drawRead(changedSource);
    EXPECT_NE(changed, before);
    const std::shared_ptr<const TPeakSummary> second = summaryNow(changedSource);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(PeakSummaries->Find(opened), second) << "the same file, read by both";
    const uint64_t served = second->BlocksServed();
    EXPECT_EQ(draw(changedSource), changed);
    EXPECT_GT(second->BlocksServed(), served);

    // Cut to half: the source opened before reads as far as the file now reaches, and so
    // does its new summary.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    TWavStream cut;
    cut.Open(path);
    const std::vector<std::string> halfRead = drawRead(cut);
    const std::shared_ptr<const TPeakSummary> third = summaryNow(opened);
    ASSERT_TRUE(third);
    EXPECT_LT(third->Frames, second->Frames);
    EXPECT_EQ(third->Frames, cut.DataSize / cut.Fmt.nBlockAlign());
    EXPECT_EQ(PeakSummaries->Find(cut), nullptr) << "cut's header promises less: another key";
    EXPECT_EQ(draw(cut), halfRead);
    EXPECT_LT(PeakLines(halfRead).size(), PeakLines(changed).size());

    // Replaced under its name: the source still reads the file it opened.
    std::filesystem::rename(WriteSound(Dir, "fresh", cd, 6, 3), path);
    EXPECT_EQ(PeakSummaries->Find(opened), third);
}

// Summaries stay within their bound, the least recently found going first; a source whose
// summary alone would pass it is drawn by reading. Each summary made ready counts once and
// calls the handler once, on the builder's thread.
TEST_F(PeakSummaryTest, BoundGenerationAndHandler) {
    const TSoundCase mono8{1, 48000, 8, false};
    TWavStream* a = FindOrOpenSource(WriteSound(Dir, "a", mono8, 10, 1));
    TWavStream* b = FindOrOpenSource(WriteSound(Dir, "b", mono8, 10, 2));
    std::atomic<int> handled{0};
    PeakSummaries->SetReadyHandler([&handled] { ++handled; });
    const uint64_t generation = PeakSummaries->Generation();
    const auto build = [](TWavStream* s) {
        PeakSummaries->Find(*s);
        PeakSummaries->WaitIdle();
        return PeakSummaries->Find(*s);
    };
    const auto summaryA = build(a);
    ASSERT_TRUE(summaryA);
    const size_t one = summaryA->Bytes();
    EXPECT_EQ(one, 2 * ((48000 * 10 + 255) / 256)); // 1/128 of an 8-bit mono source
    PeakSummaries->SetMemoryBound(one + one / 2);
    ASSERT_TRUE(build(b));
    EXPECT_EQ(PeakSummaries->ResidentBytes(), one);
    EXPECT_FALSE(PeakSummaries->Find(*a)) << "a was found less recently than b";
    PeakSummaries->WaitIdle();
    EXPECT_TRUE(PeakSummaries->Find(*a));
    EXPECT_FALSE(PeakSummaries->Find(*b));
    PeakSummaries->WaitIdle();
    EXPECT_EQ(PeakSummaries->Generation(), generation + 4);
    EXPECT_EQ(handled.load(), 4);

    PeakSummaries->SetMemoryBound(one / 2);
    EXPECT_EQ(PeakSummaries->ResidentBytes(), 0u);
    EXPECT_FALSE(build(a)) << "too large for the bound: refused";
    EXPECT_EQ(PeakSummaries->Generation(), generation + 4);
    TOnsetu clip;
    clip.SetSource(a);
    clip.WholeColumnPeaks = true;
    clip.SetScale(0.5L);
    TRecordingCanvas refused, read;
    DrawTall(clip, refused, 22, 0);
    {
        TWithoutSummaries without;
        DrawTall(clip, read, 22, 0);
    }
    EXPECT_EQ(refused.Calls, read.Calls);
    PeakSummaries->SetReadyHandler(nullptr);
}

} // namespace

namespace {

// A FLAC file holds no samples a summary could take from its bytes: the source decoded from
// it gets none, and its whole columns are drawn by reading it.
TEST_F(PeakSummaryTest, ADecodedSourceIsDrawnByReadingItNotFromItsFilesBytes) {
    const std::string wav = WriteSound(Dir, "loud", {2, 44100, 16, false}, 3);
    const std::string flac = Dir.Path("loud.flac");
    std::string output;
    ASSERT_EQ(RunCommand("flac -s -o '" + flac + "' '" + wav + "'", output), 0) << output;
    TWavStream* source = FindOrOpenSource(flac);
    ASSERT_TRUE(source->IsDecoded());
    PeakSummaries->Find(*source);
    PeakSummaries->WaitIdle();
    EXPECT_EQ(PeakSummaries->Find(*source), nullptr);
    TOnsetu clip;
    clip.SetSource(source);
    clip.WholeColumnPeaks = true;
    clip.SetScale(0.25L);
    TRecordingCanvas read, drawn;
    {
        TWithoutSummaries without;
        DrawTall(clip, read, 14, 0);
    }
    DrawTall(clip, drawn, 14, 0);
    EXPECT_EQ(drawn.Calls, read.Calls);
    EXPECT_GT(PeakLines(drawn.Calls).size(), 20u);
}

} // namespace
