// Track editing: the two recorded primitives and the edits built from them.
#include "edit/UPart.h"
#include "audio/Errors.h"
#include "edit/EditTexts.h"
#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

EListError::EListError(int64_t Index) : std::out_of_range(ListIndexOutOfRangeText(Index)) {}

std::unique_ptr<TOnsetu> CopyClip(const TOnsetu& Clip) {
    auto copy = std::make_unique<TOnsetu>();
    copy->Assign(&Clip);
    return copy;
}

namespace {
// Trunc of a ramp's share of its value range. The times behind a share are sums of clip
// lengths and miss the grid in the last bits, so a share that should be whole can come out a
// hair below it; it counts as whole, or a fade to 0 would end at 1.
int64_t TruncShare(Extended x) {
    const Extended whole = std::round(x);
    if (std::fabs(x - whole) < 1e-9L) return Trunc(whole);
    return Trunc(x);
}
} // namespace

TPart::TPart(int32_t Index, THistoryList* HistoryList) : History(HistoryList), TrackIndex(Index) {}

TPart::~TPart() {
    CheckGate();
}

void TPart::AppendLine(THistoryKind Kind, int32_t Index, const TOnsetu& Clip) {
    History->push_back(FormatHistoryLine(TrackIndex, Kind, Index, Clip.ToText()));
}

void TPart::CheckGate() const {
    assert(Gate == nullptr || Gate->MayChange());
}

void TPart::InsertClip(std::unique_ptr<TOnsetu> Clip, int32_t Index, bool Record) {
    if (!Clip) return;
    CheckGate();
    if (Index < 0 || Index > Count()) throw EListError(Index);
    Clip->SetScale(SecPerPixel);
    Clip->WholeColumnPeaks = WholeColumnPeaks;
    const TOnsetu& inserted = *Clip;
    // The sums before Index hold unless the list was changed behind the primitives' back.
    const bool summed = Ends.size() == Clips.size();
    Clips.insert(Clips.begin() + Index, std::move(Clip));
    if (Record && History) AppendLine(THistoryKind::Insert, Index, inserted);
    SumLengthsFrom(summed ? static_cast<size_t>(Index) : 0);
    ResetLocateCache();
}

void TPart::RemoveClip(int32_t Index, bool Record) {
    if (Index >= 0 && Index < Count()) {
        CheckGate();
        // The record is taken before the clip goes.
        if (Record && History) AppendLine(THistoryKind::Remove, Index, *Clips[Index]);
        const bool summed = Ends.size() == Clips.size();
        Clips.erase(Clips.begin() + Index);
        SumLengthsFrom(summed ? static_cast<size_t>(Index) : 0);
    }
    ResetLocateCache();
}

void TPart::SetClipSpan(int32_t Index, Extended From, Extended Span) {
    if (Index < 0 || Index >= Count()) return;
    CheckGate();
    TOnsetu& clip = *Clips[static_cast<size_t>(Index)];
    clip.Start = From;
    clip.Length = Span;
    UpdateLength();
    ResetLocateCache();
}

void TPart::UpdateLength() {
    SumLengthsFrom(0);
}

void TPart::SumLengthsFrom(size_t Index) {
    Ends.resize(Clips.size());
    Extended sum = Index == 0 ? 0 : Ends[Index - 1];
    for (size_t k = Index; k < Clips.size(); ++k) {
        sum += Clips[k]->Length;
        Ends[k] = sum;
    }
    Length = Ends.empty() ? 0 : Ends.back();
}

TPart::TLocateSlot& TPart::SlotOfThisThread() const {
    const std::thread::id me = std::this_thread::get_id();
    for (auto& slot : LocateSlots)
        if (slot.Owner == me) return slot;
    for (auto& slot : LocateSlots) {
        if (slot.Owner == std::thread::id{}) {
            slot = {me, 0, 0};
            return slot;
        }
    }
    // More threads than slots: one gives way and starts again from the first clip.
    TLocateSlot& slot = LocateSlots[NextEvicted];
    NextEvicted = (NextEvicted + 1) % LocateSlotCount;
    slot = {me, 0, 0};
    return slot;
}

void TPart::ResetLocateCache() {
    std::lock_guard lock(LocateLock);
    for (auto& slot : LocateSlots) {
        slot.Start = 0;
        slot.Index = 0;
    }
}

std::pair<Extended, int32_t> TPart::LocateCache() const {
    std::lock_guard lock(LocateLock);
    const TLocateSlot& slot = SlotOfThisThread();
    return {slot.Start, slot.Index};
}

TLocation TPart::Locate(Extended Time) const {
    if (Clips.empty()) return {-1, 0};
    Extended t = QuantizeSec(Time);
    if (t < 0) t = 0;
    if (t > Length) t = Length;

    std::lock_guard lock(LocateLock);
    TLocateSlot& slot = SlotOfThisThread();
    Extended b = slot.Start;
    int32_t i = slot.Index;
    const int32_t n = Count();
    if (i < 0 || i >= n) { // only if Clips was changed behind the primitives' back
        b = 0;
        i = 0;
    }
    if (t > b) {
        while (i < n - 1 && t >= b + Clips[i]->Length) {
            b += Clips[i]->Length;
            ++i;
        }
    } else if (t < b) {
        while (i > 0 && t < b) {
            --i;
            b -= Clips[i]->Length;
        }
    }
    b = QuantizeSec(b);
    slot.Start = b;
    slot.Index = i;
    return {i, t - b, b};
}

int32_t TPart::SplitAt(Extended Time) {
    const Extended t = QuantizeSec(Time);
    const TLocation at = Locate(t);
    int32_t result;
    if (at.Index == -1) {
        result = -1;
    } else if (at.Offset == 0) {
        result = at.Index - 1;
    } else {
        const int32_t i = at.Index;
        const Extended d = at.Offset;
        const TOnsetu& clip = *Clips[i];
        const Extended L = clip.Length;
        // Compared on the grid: the summed clip starts may differ from the clip's own
        // length in the last bits, which must not cut off a sliver at the clip's end.
        if (QuantizeSec(d) >= QuantizeSec(L)) {
            result = i;
        } else {
            auto first = CopyClip(clip);
            first->SetLength(d);
            const Extended L1 = first->Length;
            first->VolumeEnd = static_cast<uint8_t>(
                clip.VolumeStart +
                TruncShare(static_cast<Extended>(clip.VolumeEnd - clip.VolumeStart) * L1 / L));
            first->BalanceEnd = static_cast<int8_t>(
                clip.BalanceStart +
                TruncShare(static_cast<Extended>(clip.BalanceEnd - clip.BalanceStart) * L1 / L));

            auto second = CopyClip(clip);
            second->SetSpan(clip.Start + d, L - d);
            second->VolumeStart = first->VolumeEnd;
            second->BalanceStart = first->BalanceEnd;

            RemoveClip(i, true);
            InsertClip(std::move(first), i, true);
            InsertClip(std::move(second), i + 1, true);
            result = i;
        }
    }
    UpdateLength();
    return result;
}

void TPart::DeleteRange(Extended Start, Extended Len) {
    const int32_t i = SplitAt(Start);
    const int32_t j = SplitAt(Start + Len);
    for (int32_t k = j; k > i; --k)
        RemoveClip(k, true);
    UpdateLength();
}

namespace {
std::unique_ptr<TOnsetu> SilenceClip(Extended Len) {
    auto clip = std::make_unique<TOnsetu>();
    clip->SetLength(Len);
    return clip;
}
} // namespace

void TPart::InsertSpan(const TPart* Source, Extended Time, Extended Len) {
    Extended T = QuantizeSec(Time);
    Extended N = QuantizeSec(Len);
    if (T < 0) T = 0;
    // On the grid, so that a track whose summed length lies a few bits below T gets no
    // sliver of silence.
    if (T > QuantizeSec(Length)) InsertClip(SilenceClip(T - Length), Count(), true);
    if (N < 0) N = 0;

    TPart scratch(0, nullptr);
    scratch.CopyFrom(Source);
    const Extended have = QuantizeSec(scratch.Length);
    if (have > N) {
        scratch.DeleteRange(N, scratch.Length - N);
    } else if (have < N) {
        scratch.InsertClip(SilenceClip(N - scratch.Length), scratch.Count(), false);
    }

    const int32_t i = SplitAt(T);
    for (int32_t k = 0; k < scratch.Count(); ++k)
        InsertClip(CopyClip(*scratch.Clips[k]), i + 1 + k, true);
}

void TPart::ApplyRamp(bool Balance, int32_t A, int32_t B, Extended T1, Extended T2) {
    const int32_t i = SplitAt(T1);
    const int32_t j = SplitAt(T2);
    Extended s = T1;
    int64_t w = A;
    for (int32_t x = i + 1; x <= j; ++x) {
        auto c = CopyClip(*Clips[x]);
        RemoveClip(x, true);
        const Extended s2 = s + c->Length;
        // Held between A and B: a last clip reaching a little past T2 must not wrap the byte.
        const int64_t w2 = std::clamp<int64_t>(
            A + TruncShare(static_cast<Extended>(B - A) / (T2 - T1) * (s2 - T1)), std::min(A, B),
            std::max(A, B));
        if (Balance) {
            c->BalanceStart = static_cast<int8_t>(w);
            c->BalanceEnd = static_cast<int8_t>(w2);
        } else {
            c->VolumeStart = static_cast<uint8_t>(w);
            c->VolumeEnd = static_cast<uint8_t>(w2);
        }
        InsertClip(std::move(c), x, true);
        s = s2;
        w = w2;
    }
}

namespace {
// Puts both ends of a ramp on the grid in time order, each value following its time;
// false when the range is empty.
bool OrderRampEnds(int32_t& A, int32_t& B, Extended T1, Extended T2, Extended& t1, Extended& t2) {
    t1 = QuantizeSec(T1);
    t2 = QuantizeSec(T2);
    if (t2 < t1) {
        std::swap(t1, t2);
        std::swap(A, B);
    }
    return t1 < t2;
}
} // namespace

void TPart::SetVolumeRamp(int32_t A, int32_t B, Extended T1, Extended T2) {
    Extended t1, t2;
    if (OrderRampEnds(A, B, T1, T2, t1, t2)) ApplyRamp(false, A, B, t1, t2);
}

void TPart::SetBalanceRamp(int32_t A, int32_t B, Extended T1, Extended T2) {
    Extended t1, t2;
    if (!OrderRampEnds(A, B, T1, T2, t1, t2)) return;

    Extended z = 0;
    if (A != B) z = QuantizeSec(t1 + (t2 - t1) / static_cast<Extended>(A - B) * A);
    const bool crosses = (A < 0 && B > 0) || (A > 0 && B < 0);
    if (crosses && !(t1 < z && z < t2)) {
        // The crossing lies within one grid step of an end and was rounded onto it; split
        // one step inside instead, or the clip there would lean both ways.
        z = z <= t1 ? QuantizeSec(t1 + 1 / GridRate) : QuantizeSec(t2 - 1 / GridRate);
        if (!(t1 < z && z < t2)) B = 0; // one grid step holds only one side
    }
    if (t1 < z && z < t2) {
        SetBalanceRamp(A, 0, t1, z);
        SetBalanceRamp(0, B, z, t2);
        return;
    }
    ApplyRamp(true, A, B, t1, t2);
}

void TPart::LaySource(TWavStream* Source) {
    Clear();
    if (Source) {
        auto clip = std::make_unique<TOnsetu>();
        clip->SetSource(Source);
        InsertClip(std::move(clip), 0, true);
        UpdateLength();
    }
}

void TPart::Clear() {
    DeleteRange(0, Length);
    // Whatever the range missed (clips of no length past the end) goes too, last first.
    for (int32_t k = Count() - 1; k >= 0; --k)
        RemoveClip(k, true);
    UpdateLength();
}

void TPart::CopyFrom(const TPart* Other) {
    if (Other == this) return; // clearing first would leave nothing to copy
    Clear();
    if (!Other) return;
    for (const auto& clip : Other->Clips)
        InsertClip(CopyClip(*clip), Count(), true);
}

bool TPart::UsesFile(const std::string& FileName) const {
    return std::any_of(Clips.begin(), Clips.end(), [&](const auto& clip) {
        return clip->Source && clip->Source->FileName == FileName;
    });
}

Extended TPart::RenderSpan(uint8_t* Buffer, const TWavFmt& Fmt, Extended Time, Extended Len,
                           int64_t* Missing) {
    if (Len < 0) Len = 0;
    if (Time < 0) Time = 0; // a time before the start reads from the start, as Locate takes it
    if (!(Time < Length)) return 0;
    const TLocation at = Locate(Time);
    if (at.Index < 0) return 0;
    const uint32_t rate = Fmt.nSamplesPerSec();
    const size_t align = Fmt.nBlockAlign();
    const Extended done = std::min(Time + Len, Length) - Time;
    const int64_t first = FrameAt(Time, rate);
    const int64_t end = first + SpanFrames(Time, done, rate);
    // Clip i holds the frames from FrameAt(its start) to FrameAt(its end): the clips share
    // their ends, so every frame of the track belongs to exactly one clip.
    int64_t f = first;
    Extended clipStart = at.ClipStart;
    for (int32_t i = at.Index; f < end && i < Count(); ++i) {
        const TOnsetu& clip = *Clips[i];
        const Extended clipEnd = clipStart + clip.Length;
        const int64_t to = std::min(end, FrameAt(clipEnd, rate));
        if (to > f) {
            const int64_t clipFirst = FrameAt(clipStart, rate);
            clip.RenderFrames(Buffer + static_cast<size_t>(f - first) * align, Fmt,
                              std::max<Extended>(Time - clipStart, 0), f - clipFirst, to - f,
                              Missing);
            f = to;
        }
        clipStart = clipEnd;
    }
    // Only if the clips' lengths summed another way fell short of the track's by a frame.
    FillSilence(Buffer + static_cast<size_t>(f - first) * align, Fmt, end - f);
    return done;
}

void TPart::SetScale(Extended Scale) {
    CheckGate();
    SecPerPixel = Scale;
    for (auto& clip : Clips)
        clip->SetScale(Scale);
}

void TPart::SetWholeColumnPeaks(bool On) {
    CheckGate();
    WholeColumnPeaks = On;
    for (auto& clip : Clips)
        clip->WholeColumnPeaks = On;
}

void TPart::ReplayInsert(int32_t Index, const std::string& Record) {
    auto clip = std::make_unique<TOnsetu>();
    clip->FromText(Record);
    clip->SetScale(SecPerPixel);
    InsertClip(std::move(clip), Index, false);
}

void TPart::UndoLine(const std::string& Text) {
    UndoLine(SplitTrackLine(Text));
}

void TPart::RedoLine(const std::string& Text) {
    RedoLine(SplitTrackLine(Text));
}

void TPart::UndoLine(const THistoryFields& Line) {
    ReplayLine(Line, THistoryKind::Remove, THistoryKind::Insert);
}

void TPart::RedoLine(const THistoryFields& Line) {
    ReplayLine(Line, THistoryKind::Insert, THistoryKind::Remove);
}

void TPart::ReplayLine(const THistoryFields& Line, THistoryKind Inserts, THistoryKind Removes) {
    const int32_t index = HistoryIndex(Line);
    if (Line.Kind == Inserts) {
        ReplayInsert(index, Line.Record);
    } else if (Line.Kind == Removes) {
        RemoveClip(index, false);
    }
}
