// Times in the three formats: as the status bar and the selection dialog show them, as the user
// types them, and the ruler's steps and labels, which must stay apart and readable at any scale.
#include "view/TimeText.h"
#include "audio/ViewGeometry.h"
#include "view/UiFont.h"
#include <QFontMetrics>
#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(TimeText, ShowsTimesInEachFormatNeverInExponents) {
    const struct {
        Extended Seconds;
        TTimeFormat Format;
        const char* Text;
    } cases[] = {
        {1.5L, TTimeFormat::Seconds, "1.500"},
        {0, TTimeFormat::Clock, "0:00:00.000"},
        {1.5L, TTimeFormat::Clock, "0:00:01.500"},
        {62.0005L, TTimeFormat::Clock, "0:01:02.001"}, // milliseconds rounded
        {3600, TTimeFormat::Clock, "1:00:00.000"},
        {3723.456L, TTimeFormat::Clock, "1:02:03.456"},
        {59.9996L, TTimeFormat::Clock, "0:01:00.000"}, // rounding carries into the minute
        {36000 * 3 + 1, TTimeFormat::Clock, "30:00:01.000"},
        {-1.25L, TTimeFormat::Clock, "-0:00:01.250"},
        {1.5L, TTimeFormat::Samples, "66150"},
        {3600, TTimeFormat::Samples, "158760000"},
        {1.0L / 44100 * 0.4L, TTimeFormat::Samples, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const QString text = FormatTime(c.Seconds, c.Format, 44100);
        EXPECT_EQ(text, QString::fromLatin1(c.Text));
        if (c.Format != TTimeFormat::Seconds) {
            EXPECT_FALSE(text.contains(QLatin1Char('E')));
        }
    }
}

TEST(TimeText, ReadsWhatTheUserTypesInTheChosenFormat) {
    const struct {
        const char* Text;
        TTimeFormat Format;
        bool Ok;
        Extended Seconds;
    } cases[] = {
        {"1:02:03.456", TTimeFormat::Clock, true, 3723.456L},
        {"2:03.5", TTimeFormat::Clock, true, 123.5L},
        {" 0:00:01 ", TTimeFormat::Clock, true, 1},
        {"90.25", TTimeFormat::Clock, true, 90.25L}, // plain seconds
        {"-0:01", TTimeFormat::Clock, true, -1},
        {"1:60", TTimeFormat::Clock, false, 0},    // seconds beyond a minute
        {"1:60:00", TTimeFormat::Clock, false, 0}, // minutes beyond an hour
        {"1:2:3:4", TTimeFormat::Clock, false, 0},
        {"a:00", TTimeFormat::Clock, false, 0},
        {"1:+5", TTimeFormat::Clock, false, 0},
        {"", TTimeFormat::Clock, false, 0},
        {"44100", TTimeFormat::Samples, true, 1},
        {"-22050", TTimeFormat::Samples, true, -0.5L},
        {"1.5", TTimeFormat::Samples, false, 0},
        {"1e3", TTimeFormat::Samples, false, 0},
        {"1e1", TTimeFormat::Seconds, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        Extended value = -7;
        EXPECT_EQ(ParseTime(QString::fromUtf8(c.Text), c.Format, 44100, value), c.Ok);
        if (c.Ok)
            EXPECT_NEAR(static_cast<double>(value), static_cast<double>(c.Seconds), 1e-12);
        else
            EXPECT_EQ(value, -7);
    }
    // What is shown reads back as the same millisecond or frame.
    for (const Extended t : {0.0L, 1.234L, 59.999L, 3599.5L, 86400.001L}) {
        Extended back = 0;
        ASSERT_TRUE(ParseTime(FormatClock(t), TTimeFormat::Clock, 44100, back));
        EXPECT_NEAR(static_cast<double>(back), static_cast<double>(t), 0.0005);
        ASSERT_TRUE(ParseTime(FormatSamples(t, 48000), TTimeFormat::Samples, 48000, back));
        EXPECT_NEAR(static_cast<double>(back), static_cast<double>(t), 0.5 / 48000);
    }
}

// At every scale the ruler offers, its ticks are a round step of the format, and the widest
// label the step can have fits between two ticks with room to spare.
TEST(TimeText, RulerStepsAreRoundAndTheirLabelsStayApart) {
    QFont font = UiFont();
    font.setPixelSize(10);
    const QFontMetrics metrics(font);
    for (const Extended scale :
         {0.0001L, 0.001L, 0.005L, 0.01L, 0.05L, 0.1L, 0.5L, 1.0L, 5.0L, 60.0L, 1000.0L}) {
        SCOPED_TRACE(static_cast<double>(scale));
        // Seconds keep their own rule.
        EXPECT_EQ(RulerTicks(TTimeFormat::Seconds, scale, 44100, metrics).Step, RulerTick(scale));

        const TRulerTicks clock = RulerTicks(TTimeFormat::Clock, scale, 44100, metrics);
        const Extended pixels = clock.Step / scale;
        EXPECT_GE(pixels, 50);
        // The last tick of a ten-hour document.
        const auto last = static_cast<int64_t>(35999.999L / clock.Step);
        EXPECT_GE(pixels,
                  metrics.horizontalAdvance(RulerLabel(last, clock, TTimeFormat::Clock)) + 10);
        // A step of whole milliseconds, labelled with no more decimals than it needs.
        const auto ms = static_cast<int64_t>(std::llround(clock.Step * 1000));
        EXPECT_NEAR(static_cast<double>(clock.Step * 1000), static_cast<double>(ms), 1e-6);

        const TRulerTicks samples = RulerTicks(TTimeFormat::Samples, scale, 44100, metrics);
        EXPECT_GT(samples.Frames, 0);
        EXPECT_EQ(samples.Step, static_cast<Extended>(samples.Frames) / 44100);
        EXPECT_GE(samples.Step / scale,
                  metrics.horizontalAdvance(QStringLiteral("1587600000")) + 10);
    }
    // The default scale: a tick a second on the clock, labels without hours below one.
    const TRulerTicks clock = RulerTicks(TTimeFormat::Clock, 0.01L, 44100, metrics);
    EXPECT_EQ(clock.Step, 1);
    EXPECT_EQ(RulerLabel(0, clock, TTimeFormat::Clock), "0:00");
    EXPECT_EQ(RulerLabel(75, clock, TTimeFormat::Clock), "1:15");
    EXPECT_EQ(RulerLabel(3601, clock, TTimeFormat::Clock), "1:00:01");
    const TRulerTicks tenths = RulerTicks(TTimeFormat::Clock, 0.001L, 44100, metrics);
    EXPECT_EQ(tenths.Decimals, 1);
    EXPECT_EQ(RulerLabel(3, tenths, TTimeFormat::Clock),
              QStringLiteral("0:00") + QLocale().decimalPoint() + QStringLiteral("3"));
    const TRulerTicks frames = RulerTicks(TTimeFormat::Samples, 0.01L, 44100, metrics);
    EXPECT_EQ(RulerLabel(3, frames, TTimeFormat::Samples), QString::number(3 * frames.Frames));
    EXPECT_EQ(RulerLabel(3, RulerTicks(TTimeFormat::Seconds, 0.01L, 44100, metrics),
                         TTimeFormat::Seconds),
              "1.5");
}

} // namespace
