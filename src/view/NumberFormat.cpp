/*
 * Turns Extended values into text for the locale and typed text back into a value. Both formatters
 * pass the value through Round and pick scientific or plain notation by the exponent it has after
 * rounding. The general form then builds its text from the rounded digits, while the fixed form
 * prints again through the C library. Parsing goes the other way: the locale's point and signs
 * become ASCII before the strict parser sees them.
 */
#include "view/NumberFormat.h"
#include "audio/UOnsetu.h"
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The decimal exponent of Value once rounded to Precision significant digits, and its digits.
struct TRounded {
    std::string Digits; // Precision digits, no point
    int Exponent = 0;   // Value = 0.Digits × 10^(Exponent + 1)
    bool Negative = false;
};

// Lets printf do the rounding, so that a carry shows in the exponent: 9.996 at Precision 3 prints
// as 1.00e+01 and gives Digits 100 with Exponent 1. Value must be finite and Precision at least 1.
TRounded Round(Extended Value, int Precision) {
    TRounded r;
    r.Negative = std::signbit(Value) && Value != 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*Le", Precision - 1, std::fabs(Value));
    const std::string s = text; // d.ddddde±XX
    // The point is skipped by its position; at Precision 1 printf writes none and the exponent
    // follows the digit directly.
    r.Digits =
        s.substr(0, 1) + (Precision > 1 ? s.substr(2, static_cast<size_t>(Precision - 1)) : "");
    r.Exponent = std::stoi(s.substr(s.find('e') + 1));
    return r;
}

QString Point() {
    return QLocale().decimalPoint();
}

QString Scientific(const TRounded& r) {
    std::string mantissa = r.Digits.substr(0, 1);
    std::string rest = r.Digits.substr(1);
    while (!rest.empty() && rest.back() == '0')
        rest.pop_back();
    QString out = QString::fromStdString((r.Negative ? "-" : "") + mantissa);
    if (!rest.empty()) out += Point() + QString::fromStdString(rest);
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%03d", r.Exponent < 0 ? '-' : '+',
                  std::abs(r.Exponent));
    return out + QString::fromLatin1(exponent);
}

// The rounded value written out in positional notation with the given decimals, trailing
// zeros dropped.
QString Positional(const TRounded& r, int Decimals) {
    // Digits placed around the point: digit k has the weight 10^(Exponent - k).
    std::string integer, fraction;
    // Digits 500 with Exponent -2 has k = -2 at weight 0, before the first digit, so the integer
    // part is 0; the fraction loop then yields 0 and 5, for 0.05.
    for (int weight = std::max(r.Exponent, 0); weight >= 0; --weight) {
        const int k = r.Exponent - weight;
        integer += (k >= 0 && k < static_cast<int>(r.Digits.size()))
                       ? r.Digits[static_cast<size_t>(k)]
                       : '0';
    }
    for (int place = 1; place <= Decimals; ++place) {
        const int k = r.Exponent + place;
        fraction += (k >= 0 && k < static_cast<int>(r.Digits.size()))
                        ? r.Digits[static_cast<size_t>(k)]
                        : '0';
    }
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    const bool zero = integer.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    QString out = QString::fromStdString((r.Negative && !zero ? "-" : "") + integer);
    if (!fraction.empty()) out += Point() + QString::fromStdString(fraction);
    return out;
}

} // namespace

QString FormatGeneral(Extended Value, int Precision) {
    if (Value == 0 || !std::isfinite(Value)) return Value == 0 ? QStringLiteral("0") : QString();
    const TRounded r = Round(Value, Precision);
    // 999.6 at Precision 3 rounds up to Exponent 3 and so becomes 1E+003; the lower bound looks at
    // the value before rounding.
    if (r.Exponent >= Precision || std::fabs(Value) < 0.00001L) return Scientific(r);
    return Positional(r, std::max(Precision - 1 - r.Exponent, 0));
}

QString FormatFixed(Extended Value, int Precision, int Digits) {
    if (!std::isfinite(Value)) return QString();
    const TRounded r = Round(Value, Precision);
    if (r.Exponent >= Precision) return Scientific(r);
    // The value rounded to Precision digits, then to Digits decimals.
    char text[80];
    // Going through text drops the digits beyond Precision: 1.2345 at Precision 3 with 4 Digits
    // becomes 1.23e+00, then 1.2300.
    std::snprintf(text, sizeof text, "%.*Le", Precision - 1, Value);
    std::snprintf(text, sizeof text, "%.*Lf", Digits, std::strtold(text, nullptr));
    QString out = QString::fromLatin1(text);
    if (QString(out).remove('-').remove('.').remove('0').isEmpty()) out.remove('-'); // no "-0.000"
    return out.replace('.', Point());
}

bool ParseNumber(const QString& Text, Extended& Value) {
    const QLocale locale;
    const QString point = locale.decimalPoint();
    QString text = Text.trimmed();
    // Tested before the replacement below, which puts in this same character.
    if (point != QStringLiteral(".") && text.contains(QLatin1Char('.'))) return false;
    text.replace(point, QStringLiteral("."));
    text.replace(locale.negativeSign(), QStringLiteral("-"));
    text.replace(locale.positiveSign(), QStringLiteral("+"));
    // The records' strict pattern: sign, digits, point, exponent and nothing else.
    const std::optional<Extended> value = TryParseRecordReal(text.toStdString());
    if (!value || !std::isfinite(*value)) return false;
    Value = *value;
    return true;
}
