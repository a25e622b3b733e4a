#pragma once
// A track: a gapless, ordered list of clips. Every edit comes down to inserting and removing
// one clip; with a history list each of those appends an INS or DEL line to it.
#include "audio/Extended.h"
#include "audio/Grov.h"
#include "audio/TCanvas.h"
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "audio/WaveStreem.h"
#include "edit/HistoryLine.h"
#include "edit/TrackGate.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The document's edit history lines; the tracks append to it, the document owns it.
using THistoryList = std::vector<std::string>;

// An index outside a list, as raised by inserting a clip beyond the end of a track.
class EListError : public std::out_of_range {
public:
    explicit EListError(int64_t Index);
};

// Where a time falls on a track: the clip (-1 on an empty track) and the offset into it.
struct TLocation {
    int32_t Index = -1;
    Extended Offset = 0;
    Extended ClipStart = 0; // where the clip begins on the track
};

// Drag feedback states.
constexpr uint8_t DragNone = 0;
constexpr uint8_t DragVolume = 3;
constexpr uint8_t DragBalance = 4;
// BeginDrag's value for a press in the waveform band.
constexpr int32_t DragNoValue = -9999;

class TPart {
public:
    // A track with no history list records nothing (scratch tracks, clipboard entries).
    TPart(int32_t Index, THistoryList* HistoryList);
    // Records nothing: closing a document frees its clips in one pass. A track that goes
    // while its document lives is cleared first (Clear), which records each removal.
    ~TPart();
    TPart(const TPart&) = delete;
    TPart& operator=(const TPart&) = delete;

    // Changed through the primitives; whoever changes it, or a clip's length, directly calls
    // UpdateLength before the next primitive.
    std::vector<std::unique_ptr<TOnsetu>> Clips;
    // The clips' lengths summed in order, as UpdateLength sums them.
    Extended Length = 0;
    Extended SecPerPixel = 0.01L;
    // The clips' peaks over each column's whole time (see TOnsetu), for clips inserted later too.
    bool WholeColumnPeaks = false;
    THistoryList* History = nullptr; // not owned
    // The document's gate, asked before the clips or the scale change; none for scratch tracks.
    const TTrackGate* Gate = nullptr; // not owned
    int32_t TrackIndex = 0;
    // Thread: written on the GUI thread (header clicks) while the sound worker reads it to
    // play the selected tracks, so it is atomic.
    std::atomic<bool> Selected = false;
    uint8_t WaveHeight = 30;
    uint8_t VolumeBottom = 50;
    uint8_t BalanceBottom = 70;
    uint8_t LaneHeight = 70;
    uint8_t DragMode = DragNone;
    TPoint DragFrom{};
    TPoint DragTo{};

    int32_t Count() const { return static_cast<int32_t>(Clips.size()); }

    // The two primitives. InsertClip takes ownership; an index above the count throws
    // EListError. RemoveClip ignores an index outside the list.
    void InsertClip(std::unique_ptr<TOnsetu> Clip, int32_t Index, bool Record);
    void RemoveClip(int32_t Index, bool Record);
    // Sums every clip's length again.
    void UpdateLength();
    // Sets the span of the clip at Index, as a recovery brings back its exact times.
    void SetClipSpan(int32_t Index, Extended From, Extended Span);

    // Thread: the GUI thread, the view's worker and the sound worker at once; each thread
    // walks from its own cached start.
    TLocation Locate(Extended Time) const;
    int32_t SplitAt(Extended Time);
    void DeleteRange(Extended Start, Extended Len);
    void InsertSpan(const TPart* Source, Extended Time, Extended Len);
    void SetVolumeRamp(int32_t A, int32_t B, Extended T1, Extended T2);
    void SetBalanceRamp(int32_t A, int32_t B, Extended T1, Extended T2);
    void LaySource(TWavStream* Source);
    void Clear();
    void CopyFrom(const TPart* Other);
    bool UsesFile(const std::string& FileName) const;
    // Writes the frames of [Time, Time + Len) at Fmt's rate (FrameAt of each end) into Buffer;
    // each clip gives the frames between where it begins and where it ends. Returns the
    // seconds rendered: SpanFrames(Time, result) frames were written. Adds to *Missing the
    // frames that sources' files promised and no longer hold (written as silence).
    // Thread: the sound worker while playing, the GUI thread (saving) and the view's worker
    // (the overview), also at once; the clips must not change meanwhile: edits stop playback
    // and hold the view's worker first.
    Extended RenderSpan(uint8_t* Buffer, const TWavFmt& Fmt, Extended Time, Extended Len,
                        int64_t* Missing = nullptr);
    void SetScale(Extended Scale);
    void SetWholeColumnPeaks(bool On);

    // Replay one history line (without its track index field) backwards or forwards.
    void UndoLine(const std::string& Text);
    void RedoLine(const std::string& Text);
    void UndoLine(const THistoryFields& Line);
    void RedoLine(const THistoryFields& Line);

    // Lane drawing and the drag feedback line. Thread: Draw on the view's worker or the GUI
    // thread, with the clips unchanged meanwhile (as RenderSpan); the drag line on the GUI thread.
    void Draw(TCanvas& Canvas, const TRect& Rect, Extended Time);
    int32_t BeginDrag(TCanvas& Canvas, int32_t X, int32_t Y, int32_t Row);
    int32_t MoveDrag(TCanvas& Canvas, int32_t X, int32_t Y, int32_t Row);
    uint8_t EndDrag(TCanvas& Canvas);
    void DrawDragLine(TCanvas& Canvas);
    void ShiftDragAnchor(int32_t Dx);

    // The calling thread's locate cache (start, index), for inspection.
    std::pair<Extended, int32_t> LocateCache() const;

private:
    // Rendering on the sound worker, the overview's mixdown and the lanes' drawing on the
    // view's worker and saving on the GUI thread all locate on the same track. Each thread keeps
    // its own start point, so none drags another's walk away from where it works; the lock keeps a
    // pair from being read half-written.
    struct TLocateSlot {
        std::thread::id Owner{};
        Extended Start = 0;
        int32_t Index = 0;
    };
    static constexpr size_t LocateSlotCount = 4;
    mutable std::mutex LocateLock; // protects LocateSlots and NextEvicted
    mutable std::array<TLocateSlot, LocateSlotCount> LocateSlots{};
    mutable size_t NextEvicted = 0;

    // Ends[k] is the sum of the lengths of clips 0 to k, added in that order: a clip inserted
    // or removed at Index sums again from there only, so that appending, and removing from
    // the end (clearing a track), cost the same at any count, and Length stays bit for bit
    // the sum over all the clips in order.
    std::vector<Extended> Ends;
    void SumLengthsFrom(size_t Index);

    TLocateSlot& SlotOfThisThread() const; // LocateLock held
    void ResetLocateCache();
    // The document's view reads the clips between its changes: none may change outside one.
    void CheckGate() const;
    void ReplayInsert(int32_t Index, const std::string& Record);
    // Inserts the line's clip when its kind is Inserts, removes it when Removes.
    void ReplayLine(const THistoryFields& Line, THistoryKind Inserts, THistoryKind Removes);
    void ApplyRamp(bool Balance, int32_t A, int32_t B, Extended T1, Extended T2);
    void AppendLine(THistoryKind Kind, int32_t Index, const TOnsetu& Clip);
};

// A new clip holding the same values as Clip (the source shared, not copied).
std::unique_ptr<TOnsetu> CopyClip(const TOnsetu& Clip);
