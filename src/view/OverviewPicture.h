#pragma once
// The picture of the overview: the peaks of all tracks mixed, column by column, with the grid
// and the ruler below. Columns that come into view are cleared and their ruler drawn at once;
// their peaks are mixed on the view's worker, band by band, and drawn where the columns are
// when they are delivered. GUI thread only, but for the jobs.
#include "audio/Grov.h"
#include "audio/TimeFormat.h"
#include "edit/EditHistory.h"
#include "view/GridLines.h"
#include <atomic>
#include <cstdint>
#include <vector>

class TImageView;
class TQImageCanvas;
class TViewWorker;

// Rows of the overview's peaks; the ruler lies below them, to the picture's bottom.
constexpr int32_t OverviewRows = 85;
constexpr int32_t OverviewImageHeight = 100;

// What the overview is drawn from, taken on the GUI thread: each job keeps its own copy, and
// reads nothing else but the tracks, which change only while the worker is held.
struct TOverviewInput {
    TTrackSpan Tracks;
    int32_t ScrollX = 0; // the content column at the picture's left edge
    Extended Scale = 0;
    bool WholeColumn = false; // each column's peaks over all the time it covers
    TGridLines Grid;
    // The ruler's labels: their format and the rate its samples count at.
    TTimeFormat TimeFormat = TTimeFormat::Seconds;
    uint32_t Rate = 0;
};

class TOverviewPicture {
public:
    // Drawn: the window of content the picture shows, kept by the owner (nothing when empty).
    TOverviewPicture(TImageView& Picture, TViewWorker& Jobs, TRect& Shown)
        : Image(Picture), Worker(Jobs), Drawn(Shown) {}
    TOverviewPicture(const TOverviewPicture&) = delete;
    TOverviewPicture& operator=(const TOverviewPicture&) = delete;

    // Scrolls the picture to Input's window and draws the columns that came into view.
    void Draw(const TOverviewInput& Input);
    // Draws again the peaks of the columns Left to Right (picture coordinates) over their grid.
    void DrawColumns(const TOverviewInput& Input, int32_t Left, int32_t Right);

private:
    // One column's peak: the rows of its line, none where nothing was mixed.
    struct TPeak {
        uint8_t High = 0;
        uint8_t Low = 255;
        bool Mixed = false;
    };
    // Posts the peaks of Band's columns to the worker.
    void PostPeaks(const TOverviewInput& Input, const TRect& Band);
    // Thread: the view's worker. The peaks of the columns First, First + 1, ... (content
    // pixels); stops early when Cancel is set.
    void MixPeaks(const TOverviewInput& Input, int64_t First, std::vector<TPeak>& Peaks,
                  const std::atomic<bool>& Cancel);
    // Draws peaks worked out for the columns from First, where they are still in view.
    void ShowPeaks(const TOverviewInput& Input, int64_t First, const std::vector<TPeak>& Peaks);
    // The grid and the ruler over Band.
    void DrawRuler(TQImageCanvas& Canvas, const TOverviewInput& Input, const TRect& Band);

    TImageView& Image;
    TViewWorker& Worker;
    TRect& Drawn;
    // The window as last drawn (its first content column and width), for the worker to pass
    // over columns no longer in view.
    std::atomic<int64_t> ShownLeft{0};
    std::atomic<int32_t> ShownWidth{0};
    // The worker mixes here, while the sound worker mixes with the document's buffers.
    std::vector<uint8_t> Work;
    std::vector<int32_t> Sum;
    std::vector<uint8_t> Mix;
};
