// Drawing a clip's part of a lane: per-column peaks and the two envelopes.
#include "audio/PeakSummary.h"
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace {
// Frames of a column's whole time rendered at once at the source's rate; the ramps are taken
// piece by piece.
constexpr int64_t WholePiece = 8192;
constexpr int64_t Block = TPeakSummary::BlockFrames;
// Runs of fewer blocks read their frames: a summary saves nothing on them.
constexpr int64_t SummaryFromBlocks = 4;

struct TPeaks {
    uint8_t Least = 255, Greatest = 0;
    bool Any = false;
    void Add(const uint8_t* Values, int64_t Count) {
        for (int64_t k = 0; k < Count; ++k) {
            Least = std::min(Least, Values[k]);
            Greatest = std::max(Greatest, Values[k]);
        }
        Any = Any || Count > 0;
    }
};

// The peaks' buffer of this thread: the view's worker and the GUI thread both draw clips.
uint8_t* WholePieceBuffer() {
    thread_local std::vector<uint8_t> buffer(WholePiece);
    return buffer.data();
}
} // namespace

// Reads the peaks' values of one source for one drawing: where its summary holds blocks
// whole, from the summary, and the frames around them from the source. The last block read is
// kept: a column's last frames and the next one's first lie in the same block, and reading it
// twice would also make the source read ahead far past it at every column.
class TPeakReader {
public:
    TPeakReader(TWavStream& Of, std::shared_ptr<const TPeakSummary> Using)
        : Target(PeakFormatAt(Of.Fmt.nSamplesPerSec())), Source(Of), Summary(std::move(Using)) {}
    const TWavFmt Target;

    // Frames [From, From + Count) at full volume, read; false where the file ended before the
    // last of them.
    bool Read(int64_t From, int64_t Count, TPeaks& Peaks) {
        uint8_t* const buffer = WholePieceBuffer();
        for (int64_t done = 0; done < Count; done += WholePiece) {
            const int64_t n = std::min(WholePiece, Count - done);
            const int64_t got = Source.ReadFrames(buffer, Target, From + done, 0, n);
            Peaks.Add(buffer, got);
            if (got < n) return false;
        }
        return true;
    }

    // The same, the blocks the frames hold whole taken from the summary where there is one.
    bool Run(int64_t From, int64_t Count, TPeaks& Peaks) {
        if (!Summary || Count < SummaryFromBlocks * Block) return Read(From, Count, Peaks);
        // Frames past those summarised are not in the file: reading would end there too.
        const int64_t end = std::min(From + Count, static_cast<int64_t>(Summary->Frames));
        const int64_t first = (From + Block - 1) / Block, last = end / Block;
        if (last <= first) return Read(From, Count, Peaks);
        bool whole = Edge(From, first * Block, Peaks);
        Summary->Extremes(static_cast<uint64_t>(first), static_cast<uint64_t>(last), Peaks.Least,
                          Peaks.Greatest);
        Peaks.Any = true;
        whole = Edge(last * Block, end, Peaks) && whole;
        return whole && end == From + Count;
    }

private:
    // Frames [From, End) of one block, through the block kept.
    bool Edge(int64_t From, int64_t End, TPeaks& Peaks) {
        if (End <= From) return true;
        const int64_t block = From / Block;
        if (block != KeptBlock) {
            const int64_t frames =
                std::min(Block, static_cast<int64_t>(Summary->Frames) - block * Block);
            KeptCount = Source.ReadFrames(Kept, Target, block * Block, 0, frames);
            KeptBlock = block;
        }
        const int64_t at = From - block * Block;
        const int64_t to = std::min(End - block * Block, KeptCount);
        if (to > at) Peaks.Add(Kept + at, to - at);
        return End - block * Block <= KeptCount;
    }

    TWavStream& Source;
    std::shared_ptr<const TPeakSummary> Summary;
    int64_t KeptBlock = -1, KeptCount = 0;
    uint8_t Kept[Block];
};

bool TOnsetu::ColumnExtremes(Extended T, TPeakReader& Reader, uint8_t& Least,
                             uint8_t& Greatest) const {
    if (T >= Length) return false;
    const uint32_t rate = Source->Fmt.nSamplesPerSec();
    const TWavFmt& target = Reader.Target;
    // The column's frames as a render of it at the source's rate takes them.
    const Extended n = (T + SecPerPixel <= Length) ? SecPerPixel : Length - T;
    const Extended from = QuantizeSec(T);
    const int64_t skip = FrameAt(from, rate);
    const int64_t count = SpanFrames(from, QuantizeSec(n), rate);
    const int64_t first = FrameAt(QuantizeSec(Start), rate);

    TPeaks peaks;
    // A volume that stays the same over a run scales each sample alike, in a way that keeps
    // their order: the run's least and greatest scaled are the least and greatest it renders.
    const auto addRun = [&](int64_t From, int64_t Count, uint8_t Volume) {
        TPeaks run;
        const bool whole = Reader.Run(first + skip + From, Count, run);
        if (run.Any) {
            uint8_t ends[2] = {run.Least, run.Greatest};
            ApplyRampEnds(ends, target, {Volume, Volume, 0, 0}, 2);
            peaks.Add(ends, 2);
        }
        return whole;
    };
    if (VolumeStart == VolumeEnd) {
        addRun(0, count, VolumeStart);
    } else {
        // Pieces of one volume join into runs; a piece whose volume changes is rendered.
        int64_t runFrom = 0, runCount = 0;
        uint8_t runVolume = 0;
        const auto endRun = [&] {
            const bool whole = runCount == 0 || addRun(runFrom, runCount, runVolume);
            runCount = 0;
            return whole;
        };
        for (int64_t done = 0; done < count; done += WholePiece) {
            const int64_t c = std::min(WholePiece, count - done);
            const Extended offset = T + static_cast<Extended>(done) / rate;
            const TRampEnds ends = RampEndsOver(offset, c, rate);
            if (ends.VolumeA == ends.VolumeB) {
                if (runCount > 0 && ends.VolumeA != runVolume && !endRun()) break;
                if (runCount == 0) {
                    runFrom = done;
                    runVolume = ends.VolumeA;
                }
                runCount += c;
                continue;
            }
            if (!endRun()) break;
            uint8_t* const buffer = WholePieceBuffer();
            const int64_t got = RenderFrames(buffer, target, offset, skip + done, c);
            peaks.Add(buffer, got);
            if (got < c) break;
        }
        endRun();
    }
    Least = peaks.Least;
    Greatest = peaks.Greatest;
    return peaks.Any;
}

void TOnsetu::Draw(TCanvas& Canvas, TRect Rect, Extended Offset, uint8_t WaveHeight,
                   uint8_t VolumeBottom, uint8_t BalanceBottom, uint8_t LaneHeight) {
    TRect R = Rect;
    if (R.Right < R.Left) std::swap(R.Left, R.Right);
    const int32_t x0 = R.Left, y0 = R.Top;
    int64_t W = int64_t(R.Right) - x0;
    if (Offset + W * SecPerPixel > Length) {
        R.Right = ClampPixel(x0 + TimeToPixel(Length - Offset, SecPerPixel));
        W = int64_t(R.Right) - x0;
    }
    const int32_t x1 = R.Right;

    if (!Source) {
        Canvas.SetBrushColor(clBtnFace);
        Canvas.FillRect(R);
        return;
    }
    // A source clip of no length (its file was refused) has nothing to show.
    if (Length <= 0) return;

    Canvas.SetBrushColor(clBlack);
    Canvas.FillRect(R);
    Canvas.SetPenMode(TPenMode::Copy);
    Canvas.SetPenColor(clYellow);

    Canvas.SetBrushColor(clBtnFace);
    Canvas.FillRect({x0, y0 + WaveHeight, x1, y0 + WaveHeight + 1});
    Canvas.FillRect({x0, y0 + VolumeBottom, x1, y0 + VolumeBottom + 1});
    Canvas.FillRect({x0, y0 + BalanceBottom, x1, y0 + LaneHeight});

    // Only the columns the canvas shows: a lane drawn in pieces draws the whole lane into each.
    const auto [shownFirst, shownLast] = Canvas.ShownColumns();
    const int64_t first = std::max<int64_t>(0, int64_t{shownFirst} - x0);
    const int64_t last = std::min<int64_t>(W, int64_t{shownLast} - 1 - x0);
    const auto drawPeaks = [&](int64_t i, uint8_t lo, uint8_t hi) {
        const int32_t x = ClampPixel(x0 + i);
        Canvas.MoveTo(x, y0 + (hi * WaveHeight) / 255);
        Canvas.LineTo(x, y0 + (lo * WaveHeight) / 255 - 1); // the far row included
    };
    if (WholeColumnPeaks) {
        std::shared_ptr<const TPeakSummary> summary;
        if (PeakSummaries &&
            SecPerPixel * Source->Fmt.nSamplesPerSec() >= SummaryFromBlocks * Block)
            summary = PeakSummaries->Find(*Source);
        TPeakReader reader(*Source, std::move(summary));
        for (int64_t i = first; i <= last; ++i) {
            uint8_t hi = 0, lo = 255;
            if (ColumnExtremes(QuantizeSec(Offset + i * SecPerPixel), reader, lo, hi))
                drawPeaks(i, lo, hi);
        }
    } else if (const Extended span = std::min(SecPerPixel, 0.01L); span > 0) {
        // Of this thread: the view's worker and the GUI thread both draw clips.
        thread_local std::vector<uint8_t> buffer;
        // A span's ends round to the nearest frame.
        buffer.resize(static_cast<size_t>(FrameAt(span, PeakFmt.nSamplesPerSec())) + 2);
        for (int64_t i = first; i <= last; ++i) {
            // The frames rendered, counted exactly: seconds times the rate in floating point
            // falls a hair short of the whole number now and then, which would drop the last.
            int64_t n = 0;
            RenderCounted(buffer.data(), PeakFmt, QuantizeSec(Offset + i * SecPerPixel), span, n);
            TPeaks peaks;
            peaks.Add(buffer.data(), n);
            if (peaks.Any) drawPeaks(i, peaks.Least, peaks.Greatest);
        }
    }

    const Extended tEnd = Offset + W * SecPerPixel;
    const int h = VolumeBottom - WaveHeight;
    const int dv = VolumeEnd - VolumeStart;
    const int64_t e0 = (Trunc(dv * Offset / Length + VolumeStart) * h) / 256;
    const int64_t e1 = (Trunc(dv * tEnd / Length + VolumeStart) * h) / 256;
    Canvas.SetBrushColor(clAqua);
    Canvas.SetPenColor(clAqua);
    const int32_t vb = y0 + VolumeBottom;
    const TPoint volume[] = {
        {x0, ClampPixel(vb - e0)}, {x1, ClampPixel(vb - e1)}, {x1, vb}, {x0, vb}};
    Canvas.Polygon(volume);

    const int hb = BalanceBottom - VolumeBottom;
    const int db = BalanceEnd - BalanceStart;
    const int32_t m = y0 + (BalanceBottom + VolumeBottom) / 2;
    const int64_t c0 = (Trunc(db * Offset / Length + BalanceStart) * hb) / 256 + hb / 2;
    const int64_t c1 = (Trunc(db * tEnd / Length + BalanceStart) * hb) / 256 + hb / 2;
    Canvas.SetBrushColor(clRed);
    Canvas.SetPenColor(clRed);
    const int32_t bb = y0 + BalanceBottom;
    const TPoint balance[] = {
        {x0, ClampPixel(bb - c0)}, {x1, ClampPixel(bb - c1)}, {x1, m}, {x0, m}};
    Canvas.Polygon(balance);
}
