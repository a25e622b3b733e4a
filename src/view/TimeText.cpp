/*
 * Turns times in seconds into text, typed text back into seconds, and chooses the spacing and
 * labels of the ruler's ticks, each by a switch on the chosen format. Clock text is built from
 * whole milliseconds, so a time is rounded once, before it is split into hours, minutes and
 * seconds. For a ruler, RulerTicks comes first: its result carries the step, the frames and the
 * decimals, and RulerLabel needs that result together with the same format.
 */
#include "view/TimeText.h"
#include "audio/ViewGeometry.h"
#include "view/NumberFormat.h"
#include <QFontMetrics>
#include <QLocale>
#include <QStringList>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

namespace {

constexpr int64_t MsPerSecond = 1000;
constexpr int64_t MsPerMinute = 60 * MsPerSecond;
constexpr int64_t MsPerHour = 60 * MsPerMinute;
// The longest a document is read as, for the widest label: ten hours.
constexpr int64_t WidestHours = 10;
// Pixels at least between one label's end and the next one's start.
constexpr int LabelGap = 10;
// Seconds mode keeps its ticks 50 pixels apart; the others no closer.
constexpr int LeastTickPixels = 50;

// The clock's round steps, in milliseconds: 1-2-5 fractions of a second, then seconds and
// minutes as clocks divide them, then hours.
constexpr std::array<int64_t, 27> ClockSteps = {
    1,      2,      5,       10,      20,      50,       100,      200,      500,
    1000,   2000,   5000,    10000,   15000,   30000,    60000,    120000,   300000,
    600000, 900000, 1800000, 3600000, 7200000, 10800000, 21600000, 43200000, 86400000};

QString Point() {
    return QLocale().decimalPoint();
}

// Whole milliseconds of |Seconds|, rounded, held within what 64 bits count.
int64_t Milliseconds(Extended Seconds) {
    // The sign is dropped here; callers pass it to Clock separately. Adding a half before the cast
    // rounds: 0.0126 s is 12.6, then 13.1, then 13 ms. The limit below keeps the cast within 64
    // bits.
    const Extended ms = std::fabs(Seconds) * MsPerSecond + 0.5L;
    return ms >= static_cast<Extended>(std::numeric_limits<int64_t>::max() / 2)
               ? std::numeric_limits<int64_t>::max() / 2
               : static_cast<int64_t>(ms);
}

QString TwoDigits(int64_t Value) {
    return QStringLiteral("%1").arg(Value, 2, 10, QLatin1Char('0'));
}

// [h:]m:ss or h:mm:ss (Hours), then Decimals digits of the milliseconds.
QString Clock(int64_t Ms, bool Negative, bool AlwaysHours, int Decimals) {
    // Ms is a magnitude. 3723456 gives 1 hour, 62 % 60 = 2 minutes and 3723 % 60 = 3 seconds, so
    // "1:02:03" before the decimals.
    const int64_t hours = Ms / MsPerHour;
    const int64_t minutes = Ms / MsPerMinute % 60;
    const int64_t seconds = Ms / MsPerSecond % 60;
    // A time that rounded to nothing, such as -0.0004 s, gets no minus.
    QString text = Negative && Ms != 0 ? QStringLiteral("-") : QString();
    if (hours > 0 || AlwaysHours)
        text += QString::number(hours) + QLatin1Char(':') + TwoDigits(minutes);
    else
        text += QString::number(minutes);
    text += QLatin1Char(':') + TwoDigits(seconds);
    // The three padded digits are cut, not rounded: 50 ms is "050", and with two decimals "05".
    // Ruler steps lose nothing by this, as ClockDecimals keeps the digits they need.
    if (Decimals > 0)
        text += Point() +
                QStringLiteral("%1").arg(Ms % MsPerSecond, 3, 10, QLatin1Char('0')).left(Decimals);
    return text;
}

// A whole number, with an optional sign; nothing for other text or one beyond 18 digits.
std::optional<int64_t> WholeNumber(QString Text) {
    Text = Text.trimmed();
    const QLocale locale;
    // The locale's signs may be other characters than the ASCII ones tested below.
    Text.replace(locale.negativeSign(), QStringLiteral("-"));
    Text.replace(locale.positiveSign(), QStringLiteral("+"));
    const bool negative = Text.startsWith(QLatin1Char('-'));
    if (negative || Text.startsWith(QLatin1Char('+'))) Text.remove(0, 1);
    // Eighteen digits always fit in 64 bits, so the conversion below cannot overflow. The sign is
    // already off and doesn't count.
    if (Text.isEmpty() || Text.size() > 18) return std::nullopt;
    for (const QChar c : Text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int64_t value = Text.toLongLong();
    return negative ? -value : value;
}

bool ParseClock(QString Text, Extended& Value) {
    Text = Text.trimmed();
    const bool negative = Text.startsWith(QLatin1Char('-'));
    if (negative) Text.remove(0, 1);
    const QStringList parts = Text.split(QLatin1Char(':'));
    if (parts.size() > 3) return false;
    Extended seconds = 0;
    // The leading minus is gone, so a negative number here carries a sign of its own, as in
    // "1:-5".
    if (!ParseNumber(parts.back(), seconds) || seconds < 0 ||
        parts.back().trimmed().startsWith(QLatin1Char('+')))
        return false;
    // Below a larger unit, seconds and minutes stay below 60.
    if (parts.size() > 1 && !(seconds < 60)) return false;
    Extended total = seconds;
    Extended unit = 60;
    // Goes leftwards from the minutes: "1:02:03.5" adds 2 * 60 and 1 * 3600 to 3.5, giving 3723.5.
    // With a single part the index starts at -1 and the loop is skipped.
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        const std::optional<int64_t> whole = WholeNumber(parts[i]);
        if (!whole || *whole < 0 || parts[i].trimmed().startsWith(QLatin1Char('+'))) return false;
        // The leftmost part has no larger unit above it and may pass 59: "90:00" is 5400 s.
        if (i > 0 && *whole >= 60) return false;
        total += static_cast<Extended>(*whole) * unit;
        unit *= 60;
    }
    // Written after the last check, so a refused text leaves the caller's value alone.
    Value = negative ? -total : total;
    return true;
}

// The decimals a clock label needs for a step of StepMs milliseconds.
int ClockDecimals(int64_t StepMs) {
    if (StepMs % MsPerSecond == 0) return 0;
    if (StepMs % 100 == 0) return 1;
    if (StepMs % 10 == 0) return 2;
    return 3;
}

} // namespace

QString FormatClock(Extended Seconds) {
    // NaN would slip past the limit in Milliseconds, since comparing it gives false, and reach the
    // integer cast.
    if (!std::isfinite(Seconds)) return QString();
    return Clock(Milliseconds(Seconds), Seconds < 0, true, 3);
}

QString FormatSamples(Extended Seconds, uint32_t Rate) {
    if (!std::isfinite(Seconds)) return QString();
    return QString::number(static_cast<qlonglong>(std::llround(Seconds * Rate)));
}

QString FormatTime(Extended Seconds, TTimeFormat Format, uint32_t Rate) {
    switch (Format) {
    case TTimeFormat::Clock:
        return FormatClock(Seconds);
    case TTimeFormat::Samples:
        return FormatSamples(Seconds, Rate);
    case TTimeFormat::Seconds:
        break;
    }
    return FormatFixed(Seconds, 8, 3);
}

bool ParseTime(const QString& Text, TTimeFormat Format, uint32_t Rate, Extended& Value) {
    switch (Format) {
    case TTimeFormat::Clock:
        return ParseClock(Text, Value);
    case TTimeFormat::Samples: {
        const std::optional<int64_t> frames = WholeNumber(Text);
        if (!frames || Rate == 0) return false;
        // The cast comes before the division, which would otherwise drop the fraction: 22050
        // frames at 44100 are 0.5 s.
        Value = static_cast<Extended>(*frames) / Rate;
        return true;
    }
    case TTimeFormat::Seconds:
        break;
    }
    return ParseNumber(Text, Value);
}

TRulerTicks RulerTicks(TTimeFormat Format, Extended Scale, uint32_t Rate,
                       const QFontMetrics& Metrics) {
    TRulerTicks ticks;
    // Written as a negation so that a NaN scale is caught too. Frames and Decimals stay 0 on this
    // path.
    if (Format == TTimeFormat::Seconds || !(Scale > 0) || Rate == 0) {
        ticks.Step = RulerTick(Scale);
        return ticks;
    }
    const auto fits = [&](Extended Step, const QString& Widest) {
        // Scale is seconds a pixel: at 0.01 a step of 1 s is 100 pixels wide.
        const Extended pixels = Step / Scale;
        return pixels >= LeastTickPixels && pixels >= Metrics.horizontalAdvance(Widest) + LabelGap;
    };
    if (Format == TTimeFormat::Clock) {
        // The steps must stay in ascending order, because the first that fits is returned. The
        // label measured is one millisecond short of ten hours, 9:59:59 with the step's decimals.
        for (const int64_t ms : ClockSteps) {
            ticks.Step = static_cast<Extended>(ms) / MsPerSecond;
            ticks.Decimals = ClockDecimals(ms);
            if (fits(ticks.Step, Clock(WidestHours * MsPerHour - 1, false, true, ticks.Decimals)))
                return ticks;
        }
        // Beyond the steps: whole days.
        ticks.Step = std::ceil(LeastTickPixels * Scale / 86400) * 86400;
        // Whole days need no fraction. At 2000 s a pixel, 50 pixels are 100000 s, which the line
        // above rounds up to two days.
        ticks.Decimals = 0;
        return ticks;
    }
    const QString widest = QString::number(static_cast<qlonglong>(Rate) * WidestHours * 3600);
    // The bound ends the loop before decade * 10 or decade * 5 could overflow. At 44100 frames a
    // second and 0.001 s a pixel, 2000 frames are 45 pixels and too narrow; 5000 are 113 and are
    // taken if the label fits.
    for (int64_t decade = 1; decade <= std::numeric_limits<int64_t>::max() / 10; decade *= 10)
        for (const int64_t factor : {1, 2, 5}) {
            ticks.Frames = decade * factor;
            ticks.Step = static_cast<Extended>(ticks.Frames) / Rate;
            if (fits(ticks.Step, widest)) return ticks;
        }
    return ticks;
}

QString RulerLabel(int64_t K, const TRulerTicks& Ticks, TTimeFormat Format) {
    switch (Format) {
    case TTimeFormat::Clock: {
        // Multiplied from K rather than summed tick by tick, so rounding errors don't pile up
        // along the ruler.
        const Extended seconds = static_cast<Extended>(K) * Ticks.Step;
        return Clock(Milliseconds(seconds), seconds < 0, false, Ticks.Decimals);
    }
    case TTimeFormat::Samples:
        return QString::number(static_cast<qlonglong>(K * Ticks.Frames));
    case TTimeFormat::Seconds:
        break;
    }
    return FormatGeneral(static_cast<Extended>(K) * Ticks.Step, 15);
}
