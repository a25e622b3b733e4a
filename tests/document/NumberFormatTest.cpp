// Numbers as the status bar and the scale box show them.
#include "document/NumberFormat.h"
#include <gtest/gtest.h>

namespace {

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
        int Precision;
        const char* Text;
    } cases[] = {{1.5L, 8, "1.500"},       {123.4567L, 8, "123.457"}, {0, 8, "0.000"},
                 {0.0004L, 8, "0.000"},    {12.345L, 8, "12.345"},    {0.02L, 3, "0.020"},
                 {0.0123456L, 3, "0.012"}, {1234.5L, 3, "1.23E+003"}, {5, 3, "5.000"}};
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.Value, c.Precision, 3), c.Text) << static_cast<double>(c.Value);
}

} // namespace
