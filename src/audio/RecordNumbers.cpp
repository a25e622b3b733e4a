/*
 * Converts between numbers and record text with std::to_chars and std::from_chars, which ignore
 * the locale. The parsers check the text's shape by hand before converting, because
 * std::from_chars alone would also take "inf" or "nan" and stop quietly at trailing characters.
 * The throwing parsers only wrap the optional ones, so both accept the same texts.
 */
#include "audio/RecordNumbers.h"
#include "audio/Errors.h"
#include <charconv>
#include <cmath>
#include <cstdlib>

std::string FormatRecordReal(Extended x) {
    // Negative zero compares equal as well, so it is written without its sign.
    if (x == 0) return "0";
    if (std::isnan(x)) return "NAN";
    if (std::isinf(x)) return x < 0 ? "-INF" : "INF";

    char buf[64];
    // d.dddddddddddddde±x: fifteen significant digits, correctly rounded.
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    const std::string sci(buf, res.ptr);
    // For 123.4 the text is 1.23400000000000e+02: dropping the point and the trailing zeros leaves
    // digits "1234" with exponent 2.
    const size_t ePos = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    const int exponent = std::atoi(sci.c_str() + ePos + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = x < 0 ? "-" : "";
    // 0.00001 has exponent -5 and stays fixed; 1e15 has exponent 15 and becomes "1E15".
    if (exponent < -5 || exponent >= 15) {
        out.push_back(digits[0]);
        if (digits.size() > 1) out.append(".").append(digits, 1);
        out.append("E").append(std::to_string(exponent));
    } else if (exponent < 0) {
        // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
        out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
    } else {
        // 1200 has digits "12" and whole 4, so two zeros are added; 12.5 has "125" and whole 2, so
        // the point goes after "12".
        const size_t whole = static_cast<size_t>(exponent) + 1;
        out.append(digits, 0, whole);
        if (digits.size() <= whole)
            out.append(whole - digits.size(), '0');
        else
            out.append(".").append(digits, whole);
    }
    return out;
}

std::string FormatExactReal(Extended x) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    return {buf, res.ptr};
}

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Optional sign, digits with an optional fraction, an optional exponent; nothing else.
bool IsRealPattern(const std::string& t) {
    size_t i = 0, n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    size_t mantissaDigits = 0;
    while (i < n && IsDigit(t[i]))
        ++i, ++mantissaDigits;
    if (i < n && t[i] == '.') {
        ++i;
        while (i < n && IsDigit(t[i]))
            ++i, ++mantissaDigits;
    }
    // Digits on both sides count together: "5." and ".5" pass, "." does not.
    if (mantissaDigits == 0) return false;
    if (i < n && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < n && IsDigit(t[i]))
            ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == n;
}
} // namespace

std::optional<Extended> TryParseRecordReal(const std::string& Text) {
    if (!IsRealPattern(Text)) return std::nullopt;
    // The pattern demands a digit, so Text is not empty here.
    const bool negative = Text[0] == '-';
    // std::from_chars rejects a leading plus, so either sign is skipped and a minus applied at the
    // end.
    const size_t from = (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
    Extended value = 0;
    const auto res = std::from_chars(Text.data() + from, Text.data() + Text.size(), value);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<int64_t> TryParseRecordInt(const std::string& Text) {
    size_t from = 0;
    if (!Text.empty() && (Text[0] == '-' || Text[0] == '+')) from = 1;
    if (from == Text.size()) return std::nullopt;
    // Without this check a second sign, as in "+-5", would reach std::from_chars and be accepted.
    for (size_t i = from; i < Text.size(); ++i)
        if (!IsDigit(Text[i])) return std::nullopt;
    int64_t value = 0;
    const auto res = std::from_chars(Text.data() + from, Text.data() + Text.size(), value);
    if (res.ec != std::errc()) return std::nullopt;
    return Text[0] == '-' ? -value : value;
}

Extended ParseRecordReal(const std::string& Text) {
    // The condition tests for presence, so a parsed 0 is returned, not thrown on.
    if (const std::optional<Extended> value = TryParseRecordReal(Text)) return *value;
    throw EConvertError::NotAFloat(Text);
}

int64_t ParseRecordInt(const std::string& Text) {
    if (const std::optional<int64_t> value = TryParseRecordInt(Text)) return *value;
    throw EConvertError::NotAnInteger(Text);
}
