#pragma once
// A picture of a window onto a larger area (the lanes of all tracks over the document's
// length, the overview over its length), kept between drawings: when the window moves, the
// pixels still in it are moved along, and only the bands that came into view are left to draw.
// GUI thread only.
#include "audio/Grov.h"
#include <QImage>
#include <vector>

class TScrolledPicture {
public:
    // Picture: the image; Shown: the window it shows, in content coordinates, kept by the
    // picture's owner between drawings. A Shown without area means the picture shows nothing
    // yet.
    TScrolledPicture(QImage& Picture, TRect& Shown) : Image(Picture), Drawn(Shown) {}

    // Makes the picture show Window (content coordinates, at most the image's size): moves the
    // pixels from where Drawn had them, records Window as drawn and returns the bands of the
    // window still to draw, in picture coordinates and in this order: the rows that came into
    // view above and below, across the window's width; then the columns that came into view on
    // the left and on the right, over the rows both windows share. A picture that showed
    // nothing returns the whole window as one band.
    std::vector<TRect> ScrollTo(const TRect& Window);

private:
    QImage& Image;
    TRect& Drawn;
};

// Moves every pixel of Image by (Dx, Dy); pixels moved out are lost, the uncovered ones keep
// what they had.
void ShiftPixels(QImage& Image, int Dx, int Dy);
