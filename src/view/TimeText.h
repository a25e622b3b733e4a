#pragma once
// Times as the user reads and types them, in the format the options choose: seconds, hours to
// milliseconds ("1:02:03.456"), or sample frames at the document's rate. The status bar, the
// ruler and the selection dialog all go through here; numbers take the locale's decimal
// separator, as NumberFormat's do. GUI thread only.
#include "audio/Extended.h"
#include "audio/TimeFormat.h"
#include <QString>
#include <cstdint>

class QFontMetrics;

// A time as the status bar shows a position: seconds in the fixed notation with 3 decimals,
// hours:minutes:seconds.milliseconds, or the frame at Rate nearest to it.
QString FormatTime(Extended Seconds, TTimeFormat Format, uint32_t Rate);
// Seconds as "h:mm:ss.mmm", the milliseconds rounded; "-" before a negative time.
QString FormatClock(Extended Seconds);
// The frame at Rate nearest to Seconds, in decimal.
QString FormatSamples(Extended Seconds, uint32_t Rate);

// A time typed in Format: seconds as ParseNumber reads them; the clock as [[h:]m:]s with the
// seconds' fraction (minutes and seconds below 60 after a larger unit), a plain number of
// seconds too; samples as a whole number of frames at Rate. A sign may lead. False, with
// Value untouched, for any other text.
bool ParseTime(const QString& Text, TTimeFormat Format, uint32_t Rate, Extended& Value);

// The ruler's ticks: every Step seconds (Frames frames at the rate in the samples format),
// labelled with Decimals digits after the point in the clock format.
struct TRulerTicks {
    Extended Step = 0;
    int64_t Frames = 0;
    int Decimals = 0;
};
// The ticks at Scale seconds a pixel. Seconds keep their 50 pixels a tick; the clock and the
// samples take the finest of their round steps (1, 2, 5, 10, 15 and 30 seconds or minutes,
// 1-2-5 fractions and frames) whose widest label, in Metrics, leaves a gap to the next.
TRulerTicks RulerTicks(TTimeFormat Format, Extended Scale, uint32_t Rate,
                       const QFontMetrics& Metrics);
// The label of tick K: seconds in the general format, the clock as [h:]m:ss with the tick's
// decimals, samples as the frame.
QString RulerLabel(int64_t K, const TRulerTicks& Ticks, TTimeFormat Format);
