/*
 * Checks drawing through TQImageCanvas by reading single pixels back from the QImage it was built
 * on. A test makes an image with known contents, sets pen or brush, draws, and compares the result
 * with a rule worked out by hand or with a set of coordinates. DrawLine is the shared yardstick:
 * the first line tests pin down which pixels it yields, and the Xor and polygon tests then use it
 * as their reference. Pixel checks need opaque colours, since pixel() on an RGB32 image returns
 * alpha 255, as qRgb does.
 */
#include "view/QImageCanvas.h"
#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pixels = std::set<std::pair<int, int>>; // (x, y)

// Differs from the pen and brush colours drawn in these tests, so an untouched pixel can't be
// mistaken for a drawn one. The alpha must stay FF to match what pixel() returns.
constexpr QRgb Background = 0xFF102030;

// Sets two roles to values with three unequal components, so swapped red and blue would show up.
// Only the Active group is set, which is the group a fresh QPalette reads from by default.
QPalette TestPalette() {
    QPalette p;
    p.setColor(QPalette::Active, QPalette::Button, QColor(0x12, 0x34, 0x56));
    p.setColor(QPalette::Active, QPalette::Dark, QColor(0x65, 0x43, 0x21));
    return p;
}

QImage Blank(int W, int H) {
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(Background);
    return image;
}

// Every pixel different, so that a restored image proves each pixel came back.
QImage Patterned(int W, int H) {
    // 7 and 11 are odd, so x * 7 and y * 11 modulo 256 repeat only after 256 steps; the pixels are
    // all different for images up to 256 x 256.
    QImage image(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x ^ y) * 3 % 256));
    return image;
}

// The comparison is exact and includes alpha. A set makes the result independent of drawing order,
// so a line and its expected pixels can be listed in either direction.
Pixels PixelsOf(const QImage& Image, QRgb Color) {
    Pixels out;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, y) == Color) out.insert({x, y});
    return out;
}

// Image must hold no white pixel beforehand, or it would be counted as part of the line; callers
// pass a Blank image. Parts of the line outside Image are missing from the result. The image stays
// changed, so the caller can inspect it further.
Pixels DrawLine(QImage& Image, TPoint From, TPoint To) {
    TQImageCanvas canvas(Image, TestPalette());
    canvas.SetPenColor(clWhite);
    canvas.MoveTo(From.X, From.Y);
    canvas.LineTo(To.X, To.Y);
    return PixelsOf(Image, qRgb(255, 255, 255));
}

TEST(QImageCanvas, FillRectCoversLeftToRightMinusOneAndTopToBottomMinusOne) {
    struct Case {
        TRect R;
        const char* What;
    };
    // The rectangles are left, top, right, bottom. {2, 3, 7, 5} fills x 2 to 6 and y 3 to 4, ten
    // pixels. With {8, 2, 3, 6} no x is both >= 8 and < 3, so nothing may be painted: reversed
    // edges are not swapped.
    const Case cases[] = {
        {{2, 3, 7, 5}, "inside"},
        {{-5, -5, 3, 2}, "over the top left corner"},
        {{15, 8, 40, 30}, "over the bottom right corner"},
        {{4, 4, 4, 9}, "no width"},
        {{8, 2, 3, 6}, "right left of left"},
        {{30, 30, 40, 40}, "outside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        QImage image = Blank(20, 12);
        TQImageCanvas canvas(image, TestPalette());
        canvas.SetBrushColor(clYellow);
        canvas.FillRect(c.R);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool inside =
                    x >= c.R.Left && x < c.R.Right && y >= c.R.Top && y < c.R.Bottom;
                ASSERT_EQ(image.pixel(x, y), inside ? qRgb(255, 255, 0) : Background)
                    << "at " << x << "," << y;
            }
    }
}

TEST(QImageCanvas, LineToDrawsFromTheStartAndLeavesTheEndPoint) {
    struct Case {
        TPoint From, To;
        Pixels Expected;
    };
    // Sloped lines round to the nearest pixel on the minor axis. From (0,0) to (6,2), y grows by
    // 1/3 per column: 0, 0.33, 0.67, 1, 1.33, 1.67 round to 0, 0, 1, 1, 1, 2. A line whose start
    // equals its end draws nothing, as its only point is the excluded end.
    const Case cases[] = {
        {{2, 3}, {7, 3}, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {{7, 3}, {2, 3}, {{7, 3}, {6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        // A vertical line drawn upward covers its start row but not the end row.
        {{4, 10}, {4, 5}, {{4, 10}, {4, 9}, {4, 8}, {4, 7}, {4, 6}}},
        {{1, 1}, {5, 5}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {{0, 0}, {6, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        {{5, 0}, {3, 6}, {{5, 0}, {5, 1}, {4, 2}, {4, 3}, {4, 4}, {3, 5}}},
        {{6, 6}, {6, 6}, {}},
        // Straight lines reaching out of the 16 x 16 image keep their pixels inside it.
        {{3, -5}, {3, 4}, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        {{4, 20}, {4, 12}, {{4, 15}, {4, 14}, {4, 13}}},
        {{10, 2}, {20, 2}, {{10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {15, 2}}},
        {{-3, 9}, {-9, 9}, {}},
        {{2, 16}, {2, 30}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.From.X << "," << c.From.Y << ") to (" << c.To.X
                                        << "," << c.To.Y << ")");
        QImage image = Blank(16, 16);
        EXPECT_EQ(DrawLine(image, c.From, c.To), c.Expected);
        // Catches stray pixels in some third colour, which the search for white alone would miss.
        EXPECT_EQ(PixelsOf(image, Background).size(), 16u * 16u - c.Expected.size());
    }
}

TEST(QImageCanvas, LineToMovesThePenSoLinesChain) {
    QImage image = Blank(16, 16);
    TQImageCanvas canvas(image, TestPalette());
    canvas.SetPenColor(clRed);
    canvas.MoveTo(1, 1);
    canvas.LineTo(5, 1);
    canvas.LineTo(5, 4);
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{5, 4}));
    // (5,1) is the excluded end of the first line and is painted as the start of the second. (5,4)
    // stays unpainted although the pen now rests there.
    const Pixels expected{{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 2}, {5, 3}};
    EXPECT_EQ(PixelsOf(image, qRgb(255, 0, 0)), expected);
}

// Every pixel lies within half a pixel of the ideal line across its major axis, one pixel per
// major step, and a line that leaves the image keeps exactly the pixels it has inside: the
// same line drawn on a large image, cut to the small one, gives the same pixels.
TEST(QImageCanvas, LinesFollowTheIdealLineAndClipWithoutShifting) {
    // The fixed seed repeats the same lines on each run with a given standard library. Braced
    // initialisers are evaluated left to right, so x is drawn before y.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coord(-25, 45);
    // Shifted by 40, coordinates from -25 to 45 become 15 to 85, inside the 100 x 96 large image.
    // The reference line is therefore never clipped; a wider coordinate range needs a larger
    // Margin.
    constexpr int W = 20, H = 16, Margin = 40;
    for (int n = 0; n < 300; ++n) {
        const TPoint from{coord(random), coord(random)};
        const TPoint to{coord(random), coord(random)};
        SCOPED_TRACE(testing::Message()
                     << "(" << from.X << "," << from.Y << ") to (" << to.X << "," << to.Y << ")");
        QImage large = Blank(W + 2 * Margin, H + 2 * Margin);
        const Pixels whole =
            DrawLine(large, {from.X + Margin, from.Y + Margin}, {to.X + Margin, to.Y + Margin});
        const int dx = to.X - from.X, dy = to.Y - from.Y;
        const int major = std::max(std::abs(dx), std::abs(dy));
        ASSERT_EQ(whole.size(), static_cast<size_t>(major));
        ASSERT_EQ(whole.count({to.X + Margin, to.Y + Margin}), 0u);
        for (const auto& [lx, ly] : whole) {
            const double x = lx - Margin - from.X, y = ly - Margin - from.Y;
            // The divisor is the longer of the two distances. It is not zero here, because a line
            // of no length leaves whole empty and the loop doesn't run. x and y are doubles, so
            // the division keeps its fraction.
            const double off = std::abs(dx) >= std::abs(dy) ? std::abs(y - x * dy / dx)
                                                            : std::abs(x - y * dx / dy);
            // Exactly 0.5 is allowed, so a tie between two pixels may go either way.
            ASSERT_LE(off, 0.5) << "pixel " << lx - Margin << "," << ly - Margin;
        }
        Pixels inside;
        for (const auto& [lx, ly] : whole) {
            const int x = lx - Margin, y = ly - Margin;
            if (x >= 0 && x < W && y >= 0 && y < H) inside.insert({x, y});
        }
        QImage small = Blank(W, H);
        ASSERT_EQ(DrawLine(small, from, to), inside);
    }
}

TEST(QImageCanvas, XorLineDrawnTwiceRestoresTheImageExactly) {
    const TPoint lines[][2] = {
        {{0, 0}, {29, 19}}, {{29, 0}, {0, 19}}, {{3, 17}, {25, 2}},  {{10, -5}, {12, 40}},
        {{-8, 6}, {50, 9}}, {{5, 5}, {6, 6}},   {{14, 18}, {14, 0}},
    };
    for (const auto& line : lines) {
        SCOPED_TRACE(testing::Message() << "(" << line[0].X << "," << line[0].Y << ") to ("
                                        << line[1].X << "," << line[1].Y << ")");
        const QImage original = Patterned(30, 20);
        QImage image = original;
        TQImageCanvas canvas(image, TestPalette());
        canvas.SetPenMode(TPenMode::Xor);
        // White has all 24 colour bits set, so Xor with it inverts each drawn pixel and no drawn
        // pixel can stay unchanged by chance.
        canvas.SetPenColor(clWhite);
        canvas.MoveTo(line[0].X, line[0].Y);
        canvas.LineTo(line[1].X, line[1].Y);

        // Once: exactly the line's pixels are inverted.
        QImage reference = Blank(30, 20);
        const Pixels drawn = DrawLine(reference, line[0], line[1]);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const QRgb was = original.pixel(x, y);
                // The mask leaves the top byte alone, as alpha must remain 255.
                const QRgb expected = drawn.count({x, y}) ? (was ^ 0x00FFFFFFu) : was;
                ASSERT_EQ(image.pixel(x, y), expected) << "at " << x << "," << y;
            }

        // LineTo left the pen at the end point, so it has to go back first. Drawing from the end
        // to the start instead would touch the end pixel and miss the start, and the image would
        // not be restored.
        canvas.MoveTo(line[0].X, line[0].Y);
        canvas.LineTo(line[1].X, line[1].Y);
        EXPECT_EQ(image, original);
    }
}

TEST(QImageCanvas, PenModeCopyAfterXorPaintsThePenColourAgain) {
    QImage image = Patterned(10, 10);
    TQImageCanvas canvas(image, TestPalette());
    canvas.SetPenColor(clAqua);
    canvas.SetPenMode(TPenMode::Xor);
    canvas.SetPenMode(TPenMode::Copy);
    canvas.MoveTo(0, 2);
    // The end lies one past the last column, so all ten pixels of the row are painted. The
    // pattern's green is 22 in this row, so aqua can only come from the pen.
    canvas.LineTo(10, 2);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(image.pixel(x, 2), qRgb(0, 255, 255));
}

TEST(QImageCanvas, PolygonIsFilledWithTheBrushAndOutlinedWithThePen) {
    QImage image = Blank(24, 20);
    TQImageCanvas canvas(image, TestPalette());
    canvas.MoveTo(1, 1);
    canvas.SetBrushColor(clRed);
    canvas.SetPenColor(clAqua);
    // The shape of a clip's envelope: a sloped top edge over a flat bottom.
    const TPoint shape[] = {{2, 10}, {20, 4}, {20, 14}, {2, 14}};
    canvas.Polygon(shape);

    const QRgb red = qRgb(255, 0, 0), aqua = qRgb(0, 255, 255);
    Pixels outline;
    for (size_t k = 0; k < 4; ++k) {
        QImage edge = Blank(24, 20);
        // The modulo closes the shape with the edge from (2,14) back to (2,10). Each edge omits
        // its end, which the next one paints as its start, so the union has no gaps at the
        // corners.
        const Pixels p = DrawLine(edge, shape[k], shape[(k + 1) % 4]);
        outline.insert(p.begin(), p.end());
    }
    EXPECT_EQ(PixelsOf(image, aqua), outline);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x) {
            // Outline pixels were checked above and show the pen even where the fill would reach
            // them.
            if (outline.count({x, y})) continue;
            // Filled where the pixel's centre (x + 0.5, y + 0.5) lies in the shape, right and
            // bottom edges excluded: at or below the top edge y = 10 - (x - 2) / 3, times 6.
            const bool inside = x >= 2 && x < 20 && y < 14 && 6 * y + 3 >= 63 - 2 * x;
            ASSERT_EQ(image.pixel(x, y), inside ? red : Background) << "at " << x << "," << y;
        }
    // Drawing a polygon must leave the pen where MoveTo put it.
    EXPECT_EQ(canvas.GetPenPos(), (TPoint{1, 1}));
}

TEST(QImageCanvas, PolygonReachingOutOfTheImageFillsItsVisiblePart) {
    QImage image = Blank(10, 10);
    TQImageCanvas canvas(image, TestPalette());
    canvas.SetBrushColor(clYellow);
    canvas.SetPenColor(clYellow);
    const TPoint shape[] = {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
    canvas.Polygon(shape);
    EXPECT_EQ(PixelsOf(image, qRgb(255, 255, 0)).size(), 100u);
    canvas.Polygon(std::span<const TPoint>{}); // nothing to draw
}

TEST(QImageCanvas, SystemColoursComeFromThePalette) {
    QImage image = Blank(4, 4);
    const QPalette palette = TestPalette();
    TQImageCanvas canvas(image, palette);
    EXPECT_EQ(canvas.Resolve(clBtnFace), palette.color(QPalette::Button).rgb());
    EXPECT_EQ(canvas.Resolve(clBtnShadow), palette.color(QPalette::Dark).rgb());
    EXPECT_EQ(canvas.Resolve(clBlack), qRgb(0, 0, 0));
    EXPECT_EQ(canvas.Resolve(clYellow), qRgb(255, 255, 0));
    // A plain colour value reads as red, green, blue from the high byte down.
    EXPECT_EQ(canvas.Resolve(static_cast<TColor>(0x123456)), qRgb(0x12, 0x34, 0x56));

    canvas.SetBrushColor(clBtnFace);
    canvas.FillRect({0, 0, 4, 2});
    canvas.SetPenColor(clBtnShadow);
    canvas.MoveTo(0, 3);
    canvas.LineTo(4, 3);
    EXPECT_EQ(image.pixel(1, 1), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixel(2, 3), qRgb(0x65, 0x43, 0x21));
    // The fill ends before row 2 and the line lies on row 3, so this row stays untouched.
    EXPECT_EQ(image.pixel(2, 2), Background);

    QImage other = Blank(4, 4);
    // With no palette given, system colours come from the application's palette.
    TQImageCanvas appCanvas(other);
    EXPECT_EQ(appCanvas.Resolve(clBtnFace), QApplication::palette().color(QPalette::Button).rgb());
    EXPECT_EQ(appCanvas.Resolve(clBtnShadow), QApplication::palette().color(QPalette::Dark).rgb());
}

TEST(QImageCanvas, ImageOfAnotherFormatIsConvertedSoXorStaysExact) {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgb(10, 200, 90));
    TQImageCanvas canvas(image, TestPalette());
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    // Copied after the canvas is built, so it already has the converted format and later
    // differences come from drawing alone.
    const QImage before = image;
    canvas.SetPenMode(TPenMode::Xor);
    canvas.SetPenColor(clYellow);
    canvas.MoveTo(0, 0);
    canvas.LineTo(8, 5);
    EXPECT_NE(image, before);
    canvas.MoveTo(0, 0);
    canvas.LineTo(8, 5);
    EXPECT_EQ(image, before);
}

} // namespace
