#pragma once
// Numbers as the status bar, the ruler and the scale box show them, with the locale's decimal
// separator.
#include "audio/Extended.h"
#include <QString>

// General format: Precision significant digits, trailing zeros dropped; scientific notation
// (at least three exponent digits) when the integer part needs more than Precision digits or
// the value is below 0.00001.
QString FormatGeneral(Extended Value, int Precision);
// Fixed format: rounded to Precision significant digits and shown with exactly Digits
// decimals; scientific notation as above when the integer part needs more than Precision.
QString FormatFixed(Extended Value, int Precision, int Digits);
