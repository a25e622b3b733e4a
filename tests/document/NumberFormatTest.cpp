// Numbers as the status bar, the scale box and the dialogs show them, and typed numbers.
#include "view/NumberFormat.h"
#include "DialogTestSupport.h"
#include <gtest/gtest.h>

namespace {

// The value is rounded to three digits before the notation is chosen: 999.4 becomes 999 and stays
// plain, while 999.6 becomes 1000, which has four digits before the point and so turns into
// 1E+003. Trailing zeros are dropped, and the exponent has a sign and three digits.
TEST(NumberFormat, GeneralWithThreeSignificantDigits) {
    const struct {
        Extended Value;
        const char* Text;
    } cases[] = {{2.5L, "2.5"},
                 {12.345L, "12.3"},
                 {0, "0"},
                 {100, "100"},
                 {999.4L, "999"},
                 {999.6L, "1E+003"},
                 {1234.5L, "1.23E+003"},
                 {0.1L, "0.1"},
                 {0.000123L, "0.000123"},
                 {0.000001234L, "1.23E-006"},
                 {-2.5L, "-2.5"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.Value, 3), c.Text) << static_cast<double>(c.Value);
}

TEST(NumberFormat, FixedWithThreeDecimals) {
    const struct {
        Extended Value;
        // Caps the significant digits apart from the decimals: 1234.5 with 3 cannot show its four
        // whole digits and falls back to the general form, 1.23E+003. With 8, 0.0004 just rounds
        // to 0.000.
        int Precision;
        const char* Text;
    } cases[] = {{1.5L, 8, "1.500"},       {123.4567L, 8, "123.457"}, {0, 8, "0.000"},
                 {0.0004L, 8, "0.000"},    {12.345L, 8, "12.345"},    {0.02L, 3, "0.020"},
                 {0.0123456L, 3, "0.012"}, {1234.5L, 3, "1.23E+003"}, {5, 3, "5.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.Value, c.Precision, 3), c.Text) << static_cast<double>(c.Value);
}

struct TParseCase {
    const char* Text;
    bool Ok;
    Extended Value;
};

void ExpectParsed(const TParseCase& c) {
    SCOPED_TRACE(c.Text);
    // No case expects -7, so a failed parse that wrote 0 or a half-read number would show.
    Extended value = -7;
    EXPECT_EQ(ParseNumber(QString::fromUtf8(c.Text), value), c.Ok);
    // A text that is not a number leaves the value alone.
    EXPECT_EQ(value, c.Ok ? c.Value : -7);
}

TEST(NumberFormat, ParsesTypedNumbersWithThePointAndExponents) {
    const TParseCase cases[] = {
        {"2.5", true, 2.5L},
        {" 12 ", true, 12},
        {"-2", true, -2},
        {"+3", true, 3},
        {".5", true, 0.5L},
        {"5.", true, 5},
        {"1e-2", true, 0.01L},
        {"1E3", true, 1000},
        {"2.5e+1", true, 25},
        // Fifteen digits and more are read in full precision, not through a double.
        {"3.14159265358979", true, 3.14159265358979L},
        {"0.1", true, 0.1L},
        {"", false, 0},
        {"   ", false, 0},
        {"abc", false, 0},
        {"1,5", false, 0},
        {"1 000", false, 0},
        {"1e", false, 0},
        {"e5", false, 0},
        {"--1", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"1e99999", false, 0},
        {"12abc", false, 0},
        {"１２", false, 0}, // full-width digits
    };
    for (const auto& c : cases)
        ExpectParsed(c);
}

TEST(NumberFormat, ParsesWithTheLocalesDecimalComma) {
    // Must outlive the whole test: the parsing cases and the formatting check at the end both
    // depend on the German separators.
    const TLocaleScope german(German());
    const TParseCase cases[] = {
        {"2,5", true, 2.5L},
        {"1e-2", true, 0.01L},
        {"1,5E2", true, 150},
        {"-0,25", true, -0.25L},
        // There "." groups thousands: neither a point nor to be dropped silently.
        {"2.5", false, 0},
        {"1.000", false, 0},
    };
    for (const auto& c : cases)
        ExpectParsed(c);
    EXPECT_EQ(FormatGeneral(2.5L, 15), "2,5");
}

TEST(NumberFormat, FifteenDigitsShownAreReadBackAsShown) {
    for (const Extended value : {1.0L / 3, 123.456L, 0.000123L, 1e-7L, 98765.4321L}) {
        Extended read = 0;
        ASSERT_TRUE(ParseNumber(FormatGeneral(value, 15), read));
        // Texts are compared because the numbers may differ: 1/3 is shown as fifteen threes, and
        // reading that cannot give 1/3 back.
        EXPECT_EQ(FormatGeneral(read, 15), FormatGeneral(value, 15));
        // The tolerance is relative, about 1e-9 for 98765.4321 and 1e-21 for 1e-7. It works as a
        // bound because the values are all positive.
        EXPECT_NEAR(static_cast<double>(read), static_cast<double>(value),
                    1e-14 * static_cast<double>(value));
    }
}

} // namespace
