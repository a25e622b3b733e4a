#pragma once
// The picture of the track area: the lanes of the tracks across the window the scroll bars
// show. Bands that come into view are drawn in pieces of columns on the view's worker, each
// piece the whole lane drawn into a picture of its own columns, so that the pieces together
// are the lane drawn in one go; a piece lands where its content is shown when it is delivered.
// GUI thread only, but for the jobs.
#include "audio/Grov.h"
#include "edit/EditHistory.h"
#include "view/GridLines.h"
#include <QPalette>
#include <cstdint>
#include <vector>

class QImage;
class TImageView;
class TQImageCanvas;
class TViewWorker;

// What the lanes are drawn from, taken on the GUI thread: each job keeps its own copy, and
// reads nothing else but the tracks, which change only while the worker is held.
struct TLanesInput {
    TTrackSpan Tracks;
    int32_t ScrollX = 0; // the content column at the picture's left edge
    int32_t ScrollY = 0; // the content row at its top
    int32_t LaneHeight = 0;
    Extended Scale = 0;
    Extended DocLength = 0;
    TGridLines Grid;
    QPalette Palette;
};

class TLanesPicture {
public:
    // Drawn: the window of content the picture shows, kept by the owner (nothing when empty).
    TLanesPicture(TImageView& Picture, TViewWorker& Jobs, TRect& Shown)
        : Image(Picture), Worker(Jobs), Drawn(Shown) {}

    // The window of content the picture shows at Input's scroll: Right stops at the end.
    TRect Window(const TLanesInput& Input) const;
    // Scrolls the picture to Input's window and draws the bands that came into view.
    void Draw(const TLanesInput& Input);
    // Draws again, across the whole window, the lanes of the tracks Touched (indexed by
    // track), where the picture shows Input's window already.
    void DrawTouched(const TLanesInput& Input, const std::vector<bool>& Touched);

private:
    // The lanes across Band (picture coordinates) of the tracks Touched, or of all without it:
    // the face below them and the grid drawn here, the lanes posted to the worker.
    void DrawBand(TQImageCanvas& Canvas, const TLanesInput& Input, const TRect& Band,
                  const std::vector<bool>* Touched);
    // The face colour past the document's end, over what the lanes left there.
    void FillPastEnd(TQImageCanvas& Canvas, const TLanesInput& Input);
    // Puts a piece drawn on the worker into the picture where its content is still in view:
    // At is its top left in content pixels; pixels it did not paint are left.
    void ShowPiece(int64_t AtX, int64_t AtY, const QImage& Piece);

    TImageView& Image;
    TViewWorker& Worker;
    TRect& Drawn;
};
