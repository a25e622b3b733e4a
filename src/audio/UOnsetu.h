#pragma once
#include "audio/Extended.h"
#include "audio/Grov.h"
#include "audio/RecordNumbers.h"
#include "audio/TCanvas.h"
#include "audio/UWavFmt.h"
#include "audio/WaveStreem.h"
#include <cstdint>
#include <optional>
#include <string>

class TPeakReader;

// Process-wide state of the clip unit: created at start before any window, freed at the end:
// the source registry and the peak summaries of the sources (PeakSummary.h).
extern TSourceList* SourceList;
void CreateClipUnit();
void FreeClipUnit();
// Creates the registry for the lifetime of one scope (main, a test).
class TClipUnitScope {
public:
    TClipUnitScope() { CreateClipUnit(); }
    ~TClipUnitScope() { FreeClipUnit(); }
    TClipUnitScope(const TClipUnitScope&) = delete;
    TClipUnitScope& operator=(const TClipUnitScope&) = delete;
};

// Finds the source of FileName in the registry, or opens a new one and appends it.
TWavStream* FindOrOpenSource(const std::string& FileName);

// One clip: a span of a source (or silence) with a volume ramp and a balance ramp.
class TOnsetu {
public:
    TOnsetu();

    Extended Start = 0;
    Extended Length = 0;
    TWavStream* Source = nullptr; // not owned
    Extended SecPerPixel = 0.01L;
    uint8_t VolumeStart = 255;
    uint8_t VolumeEnd = 255;
    int8_t BalanceStart = 0;
    int8_t BalanceEnd = 0;
    TWavFmt PeakFmt;
    // Draw a column's peaks over all the time it covers, every frame of the source, instead
    // of its first 0.01 s at 11,025 Hz: short sounds stay visible zoomed far out. The sound is
    // read once into a summary of its source (PeakSummary.h) and, until that is ready, all of
    // it at every drawing; the pictures are the same either way.
    bool WholeColumnPeaks = false;

    void SetSource(TWavStream* NewSource);
    void SetStart(Extended x);
    void SetLength(Extended x);
    void SetSpan(Extended s, Extended l);
    void SetScale(Extended Scale) { SecPerPixel = Scale; }
    void Assign(const TOnsetu* Other);

    void ToText(std::string& Text) const;
    std::string ToText() const {
        std::string s;
        ToText(s);
        return s;
    }
    // Throws EConvertError for a field that is not a number.
    void FromText(const std::string& Record);

    // Writes a span of the clip into Buffer in Target's format, with volume and balance: the
    // frames of [Offset, Offset + Len) with the clip's start at frame 0. Returns the seconds
    // rendered, fewer where the source's file ends early.
    // Thread: the sound worker, the GUI thread and the view's worker; the clip is read only,
    // its source locked.
    Extended Render(uint8_t* Buffer, const TWavFmt& Target, Extended Offset, Extended Len) const;
    // Render, also giving the frames that hold the clip's sound.
    Extended RenderCounted(uint8_t* Buffer, const TWavFmt& Target, Extended Offset, Extended Len,
                           int64_t& Frames) const;
    // Writes Count frames of the clip: those from its Skip-th frame in Target's rate, which
    // begin Offset seconds into the clip (where the ramps are taken from). Frames past what
    // the source's file holds are silence. Returns the frames that came from the source (all
    // of them for a silence clip); adds to *Missing those its file promised and no longer holds.
    // Thread: as Render.
    int64_t RenderFrames(uint8_t* Buffer, const TWavFmt& Target, Extended Offset, int64_t Skip,
                         int64_t Count, int64_t* Missing = nullptr) const;
    // Draws the clip's part of a lane: its peaks column by column and its two envelopes.
    // Thread: any; each thread renders into a buffer of its own.
    void Draw(TCanvas& Canvas, TRect Rect, Extended Offset, uint8_t WaveHeight,
              uint8_t VolumeBottom, uint8_t BalanceBottom, uint8_t LaneHeight);

private:
    // The values the volume and balance ramps take at both ends of Frames frames at Rate that
    // begin Offset seconds into the clip.
    struct TRampEnds {
        uint8_t VolumeA, VolumeB;
        int8_t BalanceA, BalanceB;
    };
    TRampEnds RampEndsOver(Extended Offset, int64_t Frames, uint32_t Rate) const;
    // The volume ramp, and on a stereo target the balance ramp, over Frames frames of Buffer
    // that begin Offset seconds into the clip.
    void ApplyRamps(uint8_t* Buffer, const TWavFmt& Target, Extended Offset, int64_t Frames) const;
    // The same between given ends: each sample's gains stand on the straight lines between
    // them.
    static void ApplyRampEnds(uint8_t* Buffer, const TWavFmt& Target, const TRampEnds& Ends,
                              int64_t Frames);
    // The least and greatest of the peaks of the column that begins T seconds into the clip
    // and lasts SecPerPixel: every source frame it covers rendered in the peaks' format at the
    // source's rate, in pieces whose ramps are taken piece by piece. Where a run of pieces has
    // one constant volume, Reader takes the blocks it holds whole from the source's summary,
    // if it has one. False where the column holds no frame of the source.
    // Thread: as Render.
    bool ColumnExtremes(Extended T, TPeakReader& Reader, uint8_t& Least, uint8_t& Greatest) const;
};

// The first field of a clip record: a source's file name as ToText writes it (quoted when it
// holds a comma).
std::string RecordFileName(const std::string& Name);
// Cuts the first field off Record, as FromText reads it, into Name.
void CutRecordFileName(std::string& Record, std::string& Name);
