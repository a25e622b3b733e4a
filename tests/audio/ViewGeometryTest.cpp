// The conversions between times and pixels: rounding, the pixel and scroll clamps, scroll
// extents, ruler ticks, grid line ranges and the fitting scale.
#include "audio/ViewGeometry.h"
#include <gtest/gtest.h>

namespace {

TEST(ViewGeometry, TimesBecomePixelsRoundedToTheNearest) {
    struct Case {
        Extended Time, Scale;
        int64_t Pixel;
    };
    const Case cases[] = {
        {0, 0.01L, 0},     {0.004L, 0.01L, 0}, {0.006L, 0.01L, 1},  {6.37L, 0.01L, 637},
        {1, 0.001L, 1000}, {0.5L, 0.05L, 10},  {-0.004L, 0.01L, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeToPixel(c.Time, c.Scale), c.Pixel) << static_cast<double>(c.Time);
    EXPECT_EQ(ContentWidth(4, 0.01L), 400);
    EXPECT_EQ(ContentWidth(0.019L, 0.01L), 1); // truncated, not rounded
    EXPECT_EQ(PixelToTime(250, 0.01L), 250 * 0.01L);
}

// Pixels far outside any image stay far outside it, with room to add to them; scroll positions
// keep the whole range a scroll bar takes.
TEST(ViewGeometry, PixelsAndScrollPositionsAreClampedToWhatTheirUsersTake) {
    constexpr int64_t Far = int64_t{1} << 29;
    const struct {
        int64_t Value;
        int32_t Pixel, Scroll;
    } cases[] = {
        {0, 0, 0},
        {-5, -5, 0},
        {637, 637, 637},
        {Far, int32_t{1} << 29, int32_t{1} << 29},
        {Far + 1, int32_t{1} << 29, (int32_t{1} << 29) + 1},
        {-Far - 1, -(int32_t{1} << 29), 0},
        {int64_t{1} << 40, int32_t{1} << 29, INT32_MAX},
        {INT64_MIN, -(int32_t{1} << 29), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClampPixel(c.Value), c.Pixel) << c.Value;
        EXPECT_EQ(ScrollPosition(c.Value), c.Scroll) << c.Value;
    }
}

TEST(ViewGeometry, ScrollMaximaNeverGoBelowZero) {
    EXPECT_EQ(ScrollMaximum(400, 637), 0);
    EXPECT_EQ(ScrollMaximum(560, 347), 213);
    EXPECT_EQ(ScrollMaximum(1000, 637), 363);
    EXPECT_EQ(ScrollMaximum(int64_t{1} << 40, 637), INT32_MAX);
}

TEST(ViewGeometry, LanesAreCappedAtTheLast) {
    EXPECT_EQ(LaneAt(0, 70, 8), 0);
    EXPECT_EQ(LaneAt(69, 70, 8), 0);
    EXPECT_EQ(LaneAt(70, 70, 8), 1);
    EXPECT_EQ(LaneAt(1000, 70, 8), 7);
}

TEST(ViewGeometry, OverviewLooksAtMostAHundredthOfASecond) {
    EXPECT_EQ(OverviewSpan(0.001L), 0.001L);
    EXPECT_EQ(OverviewSpan(0.05L), 0.01L);
    EXPECT_EQ(OverviewRow(0), 0);
    EXPECT_EQ(OverviewRow(128), 42);
    EXPECT_EQ(OverviewRow(255), 85);
}

TEST(ViewGeometry, RulerTicksAreFiftyPixelsRoundedToOneDigit) {
    struct Case {
        Extended Scale, Tick;
    };
    const Case cases[] = {
        {0.01L, 0.5L}, {0.001L, 0.05L}, {0.05L, 3}, {0.002L, 0.1L}, {0.2L, 10}, {0.0001L, 0.005L},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(RulerTick(c.Scale)), static_cast<double>(c.Tick), 1e-12)
            << static_cast<double>(c.Scale);
    // 4 decimals at most; too fine for them: a tick every 50 pixels rather than none.
    EXPECT_NEAR(static_cast<double>(RulerTick(0.000001L)), 0.0001, 1e-15);
    EXPECT_NEAR(static_cast<double>(RulerTick(0.0000005L)), 0.000025, 1e-15);
    EXPECT_NEAR(static_cast<double>(RulerTick(0.19L)), 10, 1e-12);
    // The ticks around columns 100 to 200 at 0.5 s per tick, 20 pixels wider each side.
    EXPECT_EQ(RulerFirstTick(100, 0.01L, 0.5L), 1);
    EXPECT_EQ(RulerLastTick(200, 0.01L, 0.5L), 4);
    EXPECT_EQ(RulerFirstTick(0, 0.01L, 0.5L), 0); // truncated toward zero
    EXPECT_EQ(RulerTickPixel(1.5L, 0.25L), 6);
    EXPECT_EQ(RulerTickPixel(1.7L, 0.25L), 6); // truncated, not rounded
}

TEST(ViewGeometry, GridLinesAndTheFivePixelRule) {
    EXPECT_TRUE(GridLinesVisible(0.1L, 0.01L));
    EXPECT_TRUE(GridLinesVisible(0.05L, 0.01L));
    EXPECT_FALSE(GridLinesVisible(0.1L, 0.05L));
    EXPECT_FALSE(GridLinesVisible(0, 0.01L));
    // Columns 0 to 637 at 0.01 s per pixel, lines every 0.1 s from 0.03: one more each side.
    EXPECT_EQ(GridFirstIndex(0, 0.01L, 0.1L, 0.03L), -1); // Trunc(-1.3)
    EXPECT_EQ(GridEndIndex(637, 0.01L, 0.1L, 0.03L), 64);
    EXPECT_EQ(GridFirstIndex(105, 0.01L, 0.1L, 0), 9);
    EXPECT_EQ(GridEndIndex(115, 0.01L, 0.1L, 0), 12);
}

TEST(ViewGeometry, FitScale) {
    EXPECT_NEAR(static_cast<double>(FitScale(6.37L, 637)), 0.01, 1e-15);
    EXPECT_EQ(FitScale(0, 637), 0);
}

} // namespace
