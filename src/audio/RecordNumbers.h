#pragma once
// Numbers in the program's text records: clip records and history lines, project files and the
// recovery journal. "." is the point whatever the locale; reading takes a strict pattern.
#include "audio/Extended.h"
#include <cstdint>
#include <optional>
#include <string>

// Real numbers of clip records and history lines: at most 15 significant digits, fixed
// notation (exponent notation below 0.00001).
std::string FormatRecordReal(Extended x);
// The shortest text that reads back to the same 80-bit value: times of project files and the
// journal, which must not change by a single bit between runs.
std::string FormatExactReal(Extended x);
// Parses an optional sign, digits, an optional fraction and exponent; nothing for other text.
std::optional<Extended> TryParseRecordReal(const std::string& Text);
// Parses an optional sign and decimal digits that fit 64 bits; nothing for other text.
std::optional<int64_t> TryParseRecordInt(const std::string& Text);
// The same where a record must hold a number: throw EConvertError for other text.
Extended ParseRecordReal(const std::string& Text);
int64_t ParseRecordInt(const std::string& Text);
