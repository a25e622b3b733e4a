#pragma once
// The grid lines of the lanes and the overview: what they are drawn from, taken on the GUI
// thread so that the view's worker can draw them too.
#include "audio/Extended.h"
#include "audio/Grov.h"
#include <cstdint>

class TCanvas;

struct TGridLines {
    bool Show = false;
    Extended Interval = 0;
    Extended Offset = 0;
    Extended Scale = 0;
};

// The grid lines over Rect of a picture whose column 0 is content column Origin.
void DrawGrid(TCanvas& Canvas, const TRect& Rect, int64_t Origin, const TGridLines& Grid);
