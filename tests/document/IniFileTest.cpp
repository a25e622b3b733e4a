/*
 * Runs tables of cases against the settings file reader and writer and against the functions that
 * turn its values into numbers and back. A file's raw bytes go into IniFile, Value looks a key up
 * by section, SetValue edits, and Bytes gives back the whole file for an exact comparison.
 * Integers and reals are parsed from text apart from any file, and reals depend on the locale
 * passed in. The cases share nothing but the Shift_JIS names, so they can be reordered or extended
 * freely.
 */
#include "settings/IniFile.h"
#include <QByteArray>
#include <gtest/gtest.h>
#include <optional>

namespace {

// "ゾーン" and "ソ" in Shift_JIS: their second bytes are ']', '[' and '\'.
const QByteArray ZoneSjis = QByteArray::fromHex("835d815b8393");
const QByteArray SoSjis = QByteArray::fromHex("835c");

struct TLookupCase {
    const char* Name;
    // Raw bytes, while Section and Key are Unicode text: the Shift_JIS case passes only if names
    // are matched across the two encodings.
    QByteArray File;
    QString Section;
    QString Key;
    // No value means the key was not found, which is not the same as a key with nothing after its
    // '=': "k=" must give an empty string.
    std::optional<QString> Expected;
};

TEST(IniFile, ValueFollowsTheProfileLookupRules) {
    // With repeated sections the search ends with the first one: in "[S]\n[T]\n[S]\nk=2\n" the
    // first [S] is empty, so k is not found although the second holds it.
    const TLookupCase cases[] = {
        {"value trimmed, inner spaces kept", "[S]\n  k =  v w \t\n", "S", "k", "v w"},
        {"CR of a CR LF line is no part of it", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"everything after the first '='", "[S]\nk=a=b\n", "S", "k", "a=b"},
        {"empty value", "[S]\nk=\n", "S", "k", ""},
        {"ASCII case ignored", "[Sec]\nKey=1\n", "sEC", "kEY", "1"},
        {"section name trimmed", "[ S ]\nk=1\n", "S", "k", "1"},
        {"first of repeated keys", "[S]\nk=1\nk=2\n", "S", "k", "1"},
        {"only the first of repeated sections", "[S]\n[T]\n[S]\nk=2\n", "S", "k", std::nullopt},
        {"key of another section", "[T]\nk=1\n[S]\n", "S", "k", std::nullopt},
        {"key before any section", "k=1\n[S]\n", "S", "k", std::nullopt},
        {"commented key", "[S]\n;k=1\n", "S", "k", std::nullopt},
        {"missing section", "[T]\nk=1\n", "S", "k", std::nullopt},
        {"last line without ending", "[S]\nk=9", "S", "k", "9"},
        {"Shift_JIS bytes that look like brackets", '[' + ZoneSjis + "]\n" + SoSjis + "=7\n",
         QStringLiteral("ゾーン"), QStringLiteral("ソ"), "7"},
    };
    for (const TLookupCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(IniFile(c.File).Value(c.Section, c.Key), c.Expected);
    }
}

struct TEditCase {
    const char* Name;
    QByteArray Before;
    QString Section;
    QString Key;
    QString Value;
    // The whole file after the edit, so a changed line ending, space or comment elsewhere fails
    // the case too.
    QByteArray After;
};

TEST(IniFile, SetValueChangesOneLineAndKeepsEveryOtherByte) {
    // An edit in place replaces all that follows '=', spaces included: " KEY = 1 " becomes " KEY
    // =5". A new key goes below the section's last key, ahead of blank lines and comments, or
    // right below the header if there is none, which is why "k=2" lands above ";k=1". Added lines
    // end as the file's own lines do.
    const TEditCase cases[] = {
        {"in place", "a=1\r\n[S]\r\nk=1\r\nz=0\r\n", "S", "k", "22",
         "a=1\r\n[S]\r\nk=22\r\nz=0\r\n"},
        {"in place keeps the key's spelling", "[sec]\n KEY = 1 \n", "SEC", "key", "5",
         "[sec]\n KEY =5\n"},
        {"same value leaves the line alone", "[S]\nk = 2 \n", "S", "k", "2", "[S]\nk = 2 \n"},
        {"new key after the section's last key", "[S]\nk=1\n\n; c\n[T]\nt=1\n", "S", "n", "3",
         "[S]\nk=1\nn=3\n\n; c\n[T]\nt=1\n"},
        {"new key in an empty section", "[S]\n\n[T]\n", "S", "n", "3", "[S]\nn=3\n\n[T]\n"},
        {"new key in the last section", "[S]\r\nk=1\r\n", "S", "n", "3", "[S]\r\nk=1\r\nn=3\r\n"},
        {"a commented key is not the key", "[S]\n;k=1\n", "S", "k", "2", "[S]\nk=2\n;k=1\n"},
        {"only the first of repeated sections", "[S]\nk=1\n[S]\nk=2\n", "S", "k", "3",
         "[S]\nk=3\n[S]\nk=2\n"},
        {"new section at the end", "[S]\nk=1\n", "T", "n", "3", "[S]\nk=1\n[T]\nn=3\n"},
        {"last line ended first", "[S]\nk=1", "T", "n", "3", "[S]\nk=1\n[T]\nn=3\n"},
        {"empty file gets CR LF", "", "S", "k", "1", "[S]\r\nk=1\r\n"},
        {"bytes that are not Shift_JIS kept", "\x81\x7f\xff\n[S]\nk=\xff\n", "T", "n", "1",
         "\x81\x7f\xff\n[S]\nk=\xff\n[T]\nn=1\n"},
        {"Shift_JIS names", '[' + ZoneSjis + "]\r\n" + SoSjis + "=1\r\n", QStringLiteral("ゾーン"),
         QStringLiteral("ソ"), "2", '[' + ZoneSjis + "]\r\n" + SoSjis + "=2\r\n"},
        // A last line "[ゾーン" and a lead byte without its second, then a lone CR: no section
        // ゾーン, before the line gets its ending (whose LF makes the CR part of it) and after.
        {"a name cut inside a character", "[T]\n[" + ZoneSjis + "\x83\r", QStringLiteral("ゾーン"),
         "n", "1", "[T]\n[" + ZoneSjis + "\x83\r\n[" + ZoneSjis + "]\nn=1\n"},
    };
    for (const TEditCase& c : cases) {
        SCOPED_TRACE(c.Name);
        IniFile file(c.Before);
        EXPECT_EQ(file.Bytes(), c.Before); // read and written unchanged
        file.SetValue(c.Section, c.Key, c.Value);
        EXPECT_EQ(file.Bytes(), c.After);
        // Parses the written bytes afresh, so the value must be found from the file alone and not
        // from state left in the edited object.
        EXPECT_EQ(IniFile(file.Bytes()).Value(c.Section, c.Key), c.Value);
    }
}

TEST(IniFile, IntegersAreDecimalOrHexadecimalAfter0x) {
    const struct {
        const char* Text;
        // Hexadecimal may fill all 32 bits and wraps to negative, so 0xFFFFFFFF is -1, while
        // decimal must fit the signed range: 2147483648 is refused.
        std::optional<int32_t> Expected;
    } cases[] = {
        {"12", 12},
        {"+5", 5},
        {"-3", -3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"0x10", 16},
        {"0XfF", 255},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1},
        {"0x100000000", std::nullopt},
        {"0x", std::nullopt},
        {"0X", std::nullopt},
        {"0xg", std::nullopt},
        {"0x-1", std::nullopt},
        {"-0x10", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
        {"12k", std::nullopt},
        {"１２", std::nullopt}, // full-width digits
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // Decoding as UTF-8 makes each full-width digit one character, which Unicode also counts
        // as a digit, so the parser has to accept ASCII digits only.
        EXPECT_EQ(ParseIniInteger(QString::fromUtf8(c.Text)), c.Expected);
    }
}

TEST(IniFile, RealsUseTheLocaleSeparatorOrAPoint) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale c = QLocale::c();
    const struct {
        const char* Text;
        // A reference, so both locales are declared before the table and outlive it.
        const QLocale& Locale;
        // Compared without tolerance. The L suffix matters for 0.1L: where long double is wider
        // than double, a value parsed through double would differ from it.
        std::optional<Extended> Expected;
    } cases[] = {
        {"2.5", c, 2.5L},           {"0.1", c, 0.1L},
        {"1E-7", c, 1e-7L},         {"-3", c, -3.0L},
        {"2,5", c, std::nullopt},   {"2,5", german, 2.5L},
        {"2.5", german, 2.5L},      {"", c, std::nullopt},
        {"three", c, std::nullopt}, {"1e99999", c, std::nullopt},
    };
    for (const auto& e : cases) {
        SCOPED_TRACE(e.Text);
        EXPECT_EQ(ParseIniReal(QString::fromUtf8(e.Text), e.Locale), e.Expected);
    }
    const struct {
        double Value;
        const QLocale& Locale;
        // At most 15 significant digits with no trailing zeros, so 0.1 stays "0.1" and a third
        // stops after fifteen threes. The exponent is not padded: "1E-7".
        const char* Expected;
    } formats[] = {
        {2.5, c, "2.5"},
        {0.1, c, "0.1"},
        {3, c, "3"},
        {1.0 / 3, c, "0.333333333333333"},
        {1e-7, c, "1E-7"},
        {2.5, german, "2,5"},
        {-0.25, german, "-0,25"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.Expected);
        EXPECT_EQ(FormatIniReal(f.Value, f.Locale), QString::fromUtf8(f.Expected));
    }
}

} // namespace
