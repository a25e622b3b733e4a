#pragma once
// Numbers as the status bar, the ruler, the scale box and the dialogs show them, and as the
// dialogs read them back, with the locale's decimal separator.
#include "audio/Extended.h"
#include <QString>

// General format: Precision significant digits, trailing zeros dropped; scientific notation
// (at least three exponent digits) when the integer part needs more than Precision digits or
// the value is below 0.00001.
QString FormatGeneral(Extended Value, int Precision);
// Fixed format: rounded to Precision significant digits and shown with exactly Digits
// decimals; scientific notation as above when the integer part needs more than Precision.
QString FormatFixed(Extended Value, int Precision, int Digits);

// A number typed by the user: an optional sign, digits with the locale's decimal separator and
// an optional exponent ("1e-2"), blanks around it ignored. False, with Value untouched, for any
// other text (a "." where the locale's point is another character included: there it groups
// thousands) and for numbers beyond the range of Extended.
bool ParseNumber(const QString& Text, Extended& Value);
