/*
 * Checks how a clip is written to a line of text and read back, and how its setters hold it inside
 * its source. ToText writes a source name or Nil, then start, length, two volumes and two
 * balances, each field ended by a comma. FromText applies those fields in that order, finding the
 * source in SourceList or opening it. The RecordReal tests cover the number conversions those
 * fields rest on; the ClipTest tests use WAV files made in a temporary folder.
 */
#include "WavFixture.h"
#include "audio/Errors.h"
#include "audio/UOnsetu.h"
#include <gtest/gtest.h>

using namespace testwav;

namespace {
class ClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        SetOpenWarningHandler(
            [this](const std::string& m, const std::string&) { Warnings.push_back(m); });
    }
    void TearDown() override { SetOpenWarningHandler(nullptr); }
    // A source of Seconds seconds at 11025 Hz 8-bit mono, in the registry.
    TWavStream* Source(const std::string& Name, int Seconds) {
        return FindOrOpenSource(
            Dir.Write(Name, Canonical(1, 11025, 8, Bytes(11025 * Seconds, 128))));
    }
    // Tests below expect exact SourceList counts of 0 and 1, so each one must start with no
    // sources registered.
    TClipUnitScope Unit;
    TempDir Dir;
    std::vector<std::string> Warnings;
};
} // namespace

TEST(RecordReal, FormatsWithFifteenDigitsAndNoTrailingZeros) {
    struct Case {
        Extended In;
        // Fifteen significant digits, not decimals: 1/11025 rounds to 9.07029478458050E-5, and
        // dropping the last zero leaves 0.000090702947845805. Plain notation reaches down to
        // 0.00001; 0.000001 and 1e15 switch to an exponent.
        const char* Out;
    } cases[] = {
        {0, "0"},
        {2, "2"},
        {1, "1"},
        {5512.0L / 11025, "0.499954648526077"},
        {1.0L / 11025, "0.000090702947845805"},
        {0.5L, "0.5"},
        {123456.25L, "123456.25"},
        {-1.5L, "-1.5"},
        {0.00001L, "0.00001"},
        {0.000001L, "1E-6"},
        {1.25e-7L, "1.25E-7"},
        {1e15L, "1E15"},
        {100, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatRecordReal(c.In), c.Out);
}

TEST(RecordReal, ParsesTheNumberPatternOnly) {
    EXPECT_EQ(ParseRecordReal("0.5"), 0.5L);
    EXPECT_EQ(ParseRecordReal("+2"), 2.0L);
    EXPECT_EQ(ParseRecordReal("-1.25e2"), -125.0L);
    EXPECT_EQ(ParseRecordReal("1E-6"), 1e-6L);
    EXPECT_EQ(ParseRecordReal(".5"), 0.5L);
    // A parser built on strtod alone would take the hexadecimal, inf, nan and leading space cases,
    // so the pattern has to be checked first.
    for (const char* bad : {"", "x", "1,5", "0x10", "inf", "nan", "1e", "--1", "1.5.2", " 1"}) {
        SCOPED_TRACE(bad);
        try {
            ParseRecordReal(bad);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("'") + bad + "' は浮動小数点数ではありません");
        }
    }
    EXPECT_EQ(ParseRecordInt("-12"), -12);
    EXPECT_EQ(ParseRecordInt("+300"), 300);
    EXPECT_THROW(ParseRecordInt("1.0"), EConvertError);
    EXPECT_THROW(ParseRecordInt("-"), EConvertError);
    // Twenty nines exceed 64 bits; overflow must raise the same error as malformed text, not wrap.
    EXPECT_THROW(ParseRecordInt("99999999999999999999"), EConvertError);
}

TEST_F(ClipTest, RecordsOfNewAndSilenceClips) {
    TOnsetu c;
    EXPECT_EQ(c.ToText(), "Nil,0,0,255,255,128,128,");
    c.SetLength(2);
    c.VolumeEnd = 0;
    c.BalanceStart = -128;
    c.BalanceEnd = 127;
    // Balances are stored with 128 added, so -128..127 becomes 0..255: -128 is written as 0 and
    // 127 as 255.
    EXPECT_EQ(c.ToText(), "Nil,0,2,255,0,0,255,");

    TOnsetu back;
    back.FromText(c.ToText());
    EXPECT_EQ(back.ToText(), c.ToText());
    EXPECT_EQ(back.Source, nullptr);
}

TEST_F(ClipTest, RecordOfASourceClipReadsBack) {
    TWavStream* s = Source("a.wav", 3);
    TOnsetu c;
    c.SetSource(s);
    EXPECT_EQ(c.Length, 3.0L);
    c.SetSpan(1, QuantizeSec(0.5L));
    c.VolumeStart = 10;
    c.BalanceEnd = -5;
    const std::string rec = c.ToText();
    // Half a second is 5512.5 frames at 11025 Hz and is put on frame 5512, hence 5512/11025 in the
    // record. Balance -5 is written as 123.
    EXPECT_EQ(rec, s->FileName + ",1,0.499954648526077,10,255,128,123,");

    TOnsetu back;
    back.FromText(rec + "ignored,tail");
    EXPECT_EQ(back.Source, s);
    EXPECT_EQ(back.Start, 1.0L);
    // The fifteen digits do not restore the exact Extended value, so the lengths are compared
    // after quantizing.
    EXPECT_EQ(QuantizeSec(back.Length), QuantizeSec(0.5L)) << "back onto the same grid point";
    EXPECT_EQ(back.ToText(), rec);
    EXPECT_EQ(SourceList->Count(), 1u) << "the registered source is reused";
}

TEST_F(ClipTest, FromTextOpensAndRegistersAnUnknownSource) {
    const std::string path = Dir.Write("b.wav", Canonical(1, 11025, 8, Bytes(11025 * 2, 128)));
    TOnsetu c;
    // Start 0.5 leaves 1.5 s of the 2 s file, which cuts the requested 5 s.
    c.FromText(path + ",0.5,5,255,255,0,255,");
    ASSERT_NE(c.Source, nullptr);
    EXPECT_EQ(SourceList->Find(path), c.Source);
    EXPECT_EQ(c.Length, 1.5L) << "clamped into the source";
    EXPECT_EQ(c.BalanceStart, -128);
    EXPECT_EQ(c.BalanceEnd, 127);
}

TEST_F(ClipTest, RecordsThatChangeNothingOrBecomeSilence) {
    TOnsetu c;
    c.SetLength(4);
    // Seven fields are needed; a shorter record is ignored without an error.
    c.FromText("Nil,0,1,255,255,128,");
    EXPECT_EQ(c.Length, 4.0L) << "six fields change nothing";
    c.FromText(",0,1,255,255,128,128,");
    EXPECT_EQ(c.Length, 4.0L) << "an empty first field changes nothing";

    c.FromText(Dir.Path("gone.wav") + ",1,2,100,50,28,228,");
    EXPECT_EQ(c.Source, nullptr) << "a vanished file gives silence";
    // The record asks for start 1, but a clip without a source stays at 0 while its length of 2 is
    // kept.
    EXPECT_EQ(c.Start, 0);
    EXPECT_EQ(c.Length, 2.0L);
    EXPECT_EQ(c.VolumeStart, 100);
    EXPECT_EQ(c.BalanceStart, -100);
    EXPECT_EQ(c.BalanceEnd, 100);

    c.FromText("Nil,0,1,300,0,128,128,");
    // 300 is 256 + 44, so 44 remains.
    EXPECT_EQ(c.VolumeStart, 44) << "low 8 bits";
}

TEST_F(ClipTest, FileCalledNilStillMeansSilence) {
    Dir.Write("Nil", Canonical(1, 11025, 8, Bytes(11025, 128)));
    // Nil is a relative name, so the test must stand in the folder holding that file for a
    // mistaken lookup to find it.
    ASSERT_EQ(chdir(Dir.Path("").c_str()), 0);
    TOnsetu c;
    c.FromText("Nil,0,1,255,255,128,128,");
    EXPECT_EQ(c.Source, nullptr);
    EXPECT_EQ(SourceList->Count(), 0u);
    ASSERT_EQ(chdir("/"), 0);
}

TEST_F(ClipTest, RefusedFileGivesAnEmptyNameAndAnUnreadableRecord) {
    const std::string bad = Dir.Write("bad.wav", Bytes{'n', 'o', 'p', 'e'});
    TOnsetu c;
    c.FromText(bad + ",0,1,255,255,128,128,");
    ASSERT_EQ(Warnings.size(), 1u);
    // A refused file still yields a source object, one with an empty name. Its record therefore
    // begins with an empty field, which FromText ignores, so the other clip keeps its 3 s.
    ASSERT_NE(c.Source, nullptr);
    EXPECT_EQ(c.Length, 0) << "clamped into a source without file";
    const std::string rec = c.ToText();
    EXPECT_EQ(rec, ",0,0,255,255,128,128,");
    TOnsetu other;
    other.SetLength(3);
    other.FromText(rec);
    EXPECT_EQ(other.Length, 3.0L);
}

TEST_F(ClipTest, ConversionErrorKeepsEarlierSteps) {
    TOnsetu c;
    c.SetLength(4);
    c.VolumeStart = 1;
    EXPECT_THROW(c.FromText("Nil,0,abc,255,255,128,128,"), EConvertError);
    // Setting the source to none reset the length from 4 to 0 before the length field failed.
    // FromText does not roll back, so a caller that catches the error holds a partly changed clip.
    EXPECT_EQ(c.Length, 0) << "the source step ran";
    try {
        c.FromText("Nil,0,2,9,x,128,128,");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(std::string(e.what()), "'x' は数値ではありません");
    }
    EXPECT_EQ(c.Length, 2.0L);
    // Start, length and the first volume were applied before x failed as the second volume.
    EXPECT_EQ(c.VolumeStart, 9);
}

TEST_F(ClipTest, NamesWithCommasAndQuotesReadBack) {
    for (const char* name : {"a,b.wav", "\"q\",x.wav", "\"plain\".wav", "\"half.wav", "end,"}) {
        SCOPED_TRACE(name);
        const std::string path = Dir.Write(name, Canonical(1, 11025, 8, Bytes(11025, 128)));
        TOnsetu c;
        c.SetSource(FindOrOpenSource(path));
        const std::string rec = c.ToText();
        // Names with a comma need some other form to stay one field; for those the test asks just
        // that they read back.
        if (std::string(name).find(',') == std::string::npos) {
            EXPECT_EQ(rec.substr(0, path.size() + 1), path + ",") << "written as it is";
        }
        TOnsetu back;
        back.FromText(rec);
        ASSERT_NE(back.Source, nullptr);
        EXPECT_EQ(back.Source->FileName, path);
        EXPECT_EQ(back.Length, 1.0L);
    }
}

TEST_F(ClipTest, SettersKeepTheClipInsideItsSource) {
    TWavStream* s = Source("three.wav", 3);
    TOnsetu c;
    c.SetSource(s);
    c.SetSpan(-1, 5);
    EXPECT_EQ(c.Start, 0);
    EXPECT_EQ(c.Length, 3.0L);
    c.SetSpan(4, 1);
    EXPECT_EQ(c.Start, 3.0L);
    EXPECT_EQ(c.Length, 0);
    c.SetSpan(0, 1);
    c.SetStart(2.5L);
    // Moving the start keeps the length: with 1 s of a 3 s source the latest start is 2.
    EXPECT_EQ(c.Start, 2.0L);
    c.SetLength(-0.1L);
    EXPECT_EQ(c.Length, 0);
    c.SetLength(5);
    // Changing the length keeps the start, so 5 s is cut to the 1 s left after 2.
    EXPECT_EQ(c.Length, 1.0L);
    c.SetStart(-1);
    EXPECT_EQ(c.Start, 0);

    c.SetSource(nullptr);
    EXPECT_EQ(c.Start, 0);
    EXPECT_EQ(c.Length, 0);
    c.SetSpan(2, 7);
    EXPECT_EQ(c.Start, 0);
    // Without a source nothing bounds the length, but the start is held at 0.
    EXPECT_EQ(c.Length, 7.0L);
}

TEST_F(ClipTest, AssignCopiesAllButThePeakFormat) {
    TOnsetu a, b;
    a.SetSource(Source("x.wav", 2));
    a.SetSpan(0.5L, 1);
    a.VolumeStart = 3;
    a.VolumeEnd = 4;
    a.BalanceStart = -5;
    a.BalanceEnd = -6;
    a.SetScale(0.5L);
    a.PeakFmt.SetChannels(2);
    b.Assign(nullptr);
    // Assigning null leaves the clip as it was.
    EXPECT_EQ(b.ToText(), "Nil,0,0,255,255,128,128,");
    b.Assign(&a);
    EXPECT_EQ(b.ToText(), a.ToText());
    EXPECT_EQ(b.SecPerPixel, 0.5L);
    EXPECT_EQ(b.PeakFmt.nChannels(), 1);
}
