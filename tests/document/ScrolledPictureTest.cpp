// The scrolled picture: what a move of its window keeps, what it leaves to draw and in what
// order, checked on pictures whose every pixel tells the content point it shows.
#include "view/ScrolledPicture.h"
#include <QImage>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The picture has the size of the window used in most cases, so {20,30,32,39} fills it exactly.
constexpr int Width = 12;
constexpr int Height = 9;

// X goes into red and Y into green, so a wrong pixel tells where it came from. The cases stay
// below 256, where the mask changes nothing: (23,30) gives red 23, green 30.
QRgb Content(int X, int Y) {
    return qRgb(X & 0xFF, Y & 0xFF, 0x55);
}

// A picture showing Window: each pixel its content point.
QImage PictureOf(const TRect& Window) {
    QImage image(Width, Height, QImage::Format_RGB32);
    // Pixels outside a narrow or empty window stay black, which Content can never return because
    // its blue is 0x55.
    image.fill(Qt::black);
    for (int y = 0; y < Window.Bottom - Window.Top; ++y)
        for (int x = 0; x < Window.Right - Window.Left; ++x)
            image.setPixel(x, y, Content(Window.Left + x, Window.Top + y));
    return image;
}

// Right and Bottom lie outside, so a rectangle of no width such as {20,30,20,39} contains no
// point.
bool Inside(const TRect& R, int X, int Y) {
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

// Comparing the bands as text checks their count, order and coordinates at once and prints both
// lists on a failure. No bands give an empty string.
std::string Text(const std::vector<TRect>& Bands) {
    std::string out;
    for (const TRect& b : Bands)
        out += "(" + std::to_string(b.Left) + "," + std::to_string(b.Top) + "," +
               std::to_string(b.Right) + "," + std::to_string(b.Bottom) + ")";
    return out;
}

// Moves a picture of Old to New: the bands, in order; every pixel of the new window outside
// them shows its content point, which the old window held; the bands lie in the window and
// do not overlap; and the picture now counts as showing New.
TEST(ScrolledPicture, KeepsWhatStaysInViewAndLeavesTheRestAsBandsInOrder) {
    // Old and New are in content coordinates, Bands in picture coordinates. Right by 3: columns 23
    // to 31 are in both windows and move to x 0 to 8, which leaves the band from 9 to 12.
    const struct {
        const char* Name;
        TRect Old, New;
        std::vector<TRect> Bands;
    } cases[] = {
        {"nothing shown yet", {}, {20, 30, 32, 39}, {{0, 0, 12, 9}}},
        {"nothing moved", {20, 30, 32, 39}, {20, 30, 32, 39}, {}},
        {"right by 3", {20, 30, 32, 39}, {23, 30, 35, 39}, {{9, 0, 12, 9}}},
        {"left by 3", {20, 30, 32, 39}, {17, 30, 29, 39}, {{0, 0, 3, 9}}},
        {"down by 2", {20, 30, 32, 39}, {20, 32, 32, 41}, {{0, 7, 12, 9}}},
        {"up by 2", {20, 30, 32, 39}, {20, 28, 32, 37}, {{0, 0, 12, 2}}},
        {"right and down: rows first, then columns of the shared rows",
         {20, 30, 32, 39},
         {23, 32, 35, 41},
         {{0, 7, 12, 9}, {9, 0, 12, 7}}},
        {"left and up", {20, 30, 32, 39}, {18, 27, 30, 36}, {{0, 0, 12, 3}, {0, 3, 2, 9}}},
        {"further than the width", {20, 30, 32, 39}, {40, 30, 52, 39}, {{0, 0, 12, 9}}},
        {"a window ending short of the picture", {20, 30, 32, 39}, {22, 30, 29, 39}, {}},
        {"a window that grew on the right", {20, 30, 27, 39}, {20, 30, 32, 39}, {{7, 0, 12, 9}}},
        {"a window with no width", {20, 30, 32, 39}, {20, 30, 20, 39}, {}},
        {"after a window with no width", {20, 30, 20, 39}, {20, 30, 32, 39}, {{0, 0, 12, 9}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage image = PictureOf(c.Old);
        TRect drawn = c.Old;
        // ScrollTo works on the caller's image and rectangle, so both are checked after the
        // temporary object is gone.
        const std::vector<TRect> bands = TScrolledPicture(image, drawn).ScrollTo(c.New);
        EXPECT_EQ(Text(bands), Text(c.Bands));
        EXPECT_EQ(drawn.Left, c.New.Left);
        EXPECT_EQ(drawn.Top, c.New.Top);
        EXPECT_EQ(drawn.Right, c.New.Right);
        EXPECT_EQ(drawn.Bottom, c.New.Bottom);
        for (size_t i = 0; i < bands.size(); ++i) {
            EXPECT_TRUE(bands[i].Left >= 0 && bands[i].Top >= 0 &&
                        bands[i].Right <= c.New.Right - c.New.Left &&
                        bands[i].Bottom <= c.New.Bottom - c.New.Top)
                << i;
            // Half-open rectangles overlap only if each starts before the other ends on both axes.
            // {0,7,12,9} and {9,0,12,7} merely meet at y 7.
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(bands[i].Left < bands[j].Right && bands[j].Left < bands[i].Right &&
                             bands[i].Top < bands[j].Bottom && bands[j].Top < bands[i].Bottom)
                    << i << " overlaps " << j;
        }
        for (int y = 0; y < c.New.Bottom - c.New.Top; ++y)
            for (int x = 0; x < c.New.Right - c.New.Left; ++x) {
                bool toDraw = false;
                for (const TRect& band : bands)
                    toDraw = toDraw || Inside(band, x, y);
                // A pixel in a band is still to be drawn, so its present colour says nothing.
                if (toDraw) continue;
                // A point the old window did not hold means that a band is missing; the next check
                // finds pixels moved to the wrong place.
                EXPECT_TRUE(Inside(c.Old, c.New.Left + x, c.New.Top + y)) << x << "," << y;
                EXPECT_EQ(image.pixel(x, y), Content(c.New.Left + x, c.New.Top + y))
                    << x << "," << y;
            }
    }
}

TEST(ShiftPixels, MovesEveryPixelAndKeepsTheUncovered) {
    struct Case {
        int Dx, Dy;
    };
    // Both directions are tried on each axis, since a copy within one buffer that runs the wrong
    // way reads pixels it has already overwritten.
    for (const Case c :
         {Case{3, 0}, Case{-3, 0}, Case{0, 2}, Case{0, -2}, Case{2, -1}, Case{9, 0}}) {
        QImage image(8, 6, QImage::Format_RGB32);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                image.setPixel(x, y, static_cast<QRgb>(0xFF000000 | (y << 8) | x));
        // The deep copy keeps the expected pixels apart from the image being shifted.
        const QImage before = image.copy();
        ShiftPixels(image, c.Dx, c.Dy);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const int sx = x - c.Dx;
                const int sy = y - c.Dy;
                // With Dx 3, x 5 takes the pixel from x 2, while x 0 to 2 have no source and keep
                // their own. With Dx 9 no column of the 8 has a source, so nothing changes.
                const bool moved = std::abs(c.Dx) < 8 && std::abs(c.Dy) < 6 && sx >= 0 && sx < 8 &&
                                   sy >= 0 && sy < 6;
                EXPECT_EQ(image.pixel(x, y), moved ? before.pixel(sx, sy) : before.pixel(x, y))
                    << c.Dx << "," << c.Dy << " at " << x << "," << y;
            }
    }
}

} // namespace
