#include "RecordingCanvas.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testwav;

namespace {
class DrawTest : public ::testing::Test {
protected:
    TOnsetu Clip(const Bytes& samples) {
        TOnsetu c;
        c.SetSource(FindOrOpenSource(
            Dir.Write("s" + std::to_string(++Count) + ".wav", Canonical(1, 11025, 8, samples))));
        return c;
    }
    void Draw(TOnsetu& c, TRect r, Extended offset) { c.Draw(Canvas, r, offset, 30, 50, 70, 70); }
    TClipUnitScope Unit;
    TempDir Dir;
    TRecordingCanvas Canvas;
    int Count = 0;
};
} // namespace

TEST_F(DrawTest, LayoutWaveformAndEnvelopes) {
    // Two seconds: silence (128) then full swing 0/255.
    Bytes s(11025, 128);
    for (int i = 0; i < 11025; ++i)
        s.push_back(i % 2 ? 255 : 0);
    TOnsetu c = Clip(s);
    c.SetScale(1);
    c.VolumeEnd = 0;
    c.BalanceStart = -128;
    c.BalanceEnd = -128;
    c.VolumeStart = 255;
    c.VolumeEnd = 255;
    Draw(c, {10, 100, 12, 170}, 0);

    const auto fills = Canvas.Only("fill");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[0], "10,100,12,170");
    EXPECT_EQ(fills[1], "10,130,12,131");
    EXPECT_EQ(fills[2], "10,150,12,151");
    EXPECT_EQ(fills[3], "10,170,12,170");
    // Columns 0, 1, 2 at t = 0, 1, 2 s: silence, full swing, nothing past the end.
    const auto moves = Canvas.Only("move"), lines = Canvas.Only("line");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0], "10,115");
    EXPECT_EQ(lines[0], "10,114") << "one row, the end point excluded";
    EXPECT_EQ(moves[1], "11,130");
    EXPECT_EQ(lines[1], "11,99");
    const auto polys = Canvas.Only("polygon");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0], "10,131 12,131 12,150 10,150") << "full volume fills 19 of 20 rows";
    // Balance -128: (-128 * 20) div 256 + 10 = 0, the band's bottom.
    EXPECT_EQ(polys[1], "10,170 12,170 12,160 10,160");
}

TEST_F(DrawTest, RightEdgePulledInToTheClipEnd) {
    TOnsetu c = Clip(Bytes(11025, 128));
    c.SetScale(0.01L);
    Draw(c, {100, 0, 0, 70}, 0.5L); // swapped edges; half a second left is 50 px
    EXPECT_EQ(Canvas.Only("fill")[0], "0,0,50,70");
    const auto polys = Canvas.Only("polygon");
    ASSERT_EQ(polys.size(), 2u);
    EXPECT_EQ(polys[0].substr(0, 12), "0,31 50,31 5");
}

TEST_F(DrawTest, EachColumnReadsAtMostTenMilliseconds) {
    // Loud only in the first 0.01 s of each second; everything else silent.
    Bytes s(11025 * 3, 128);
    for (int sec = 0; sec < 3; ++sec)
        for (int i = 0; i < 110; ++i)
            s[sec * 11025 + i] = 255;
    TOnsetu c = Clip(s);
    c.SetScale(1);
    Draw(c, {0, 0, 3, 70}, 0);
    const auto moves = Canvas.Only("move");
    ASSERT_EQ(moves.size(), 3u);
    for (const auto& m : moves)
        EXPECT_EQ(m.substr(m.find(',')), ",30");

    // Shifted half a second, every column lands in the silent part.
    TRecordingCanvas quiet;
    c.Draw(quiet, {0, 0, 2, 70}, 0.5L, 30, 50, 70, 70);
    for (const auto& l : quiet.Only("line"))
        EXPECT_EQ(l.substr(l.find(',')), ",14");
}

TEST_F(DrawTest, SilenceAndEmptyClips) {
    TOnsetu silence;
    silence.SetLength(1);
    Draw(silence, {0, 0, 40, 70}, 0);
    EXPECT_EQ(Canvas.Calls, (std::vector<std::string>{"brush face", "fill 0,0,40,70"}));

    // A source clip of no length (refused file) draws nothing at all.
    SetOpenWarningHandler([](const std::string&, const std::string&) {});
    TOnsetu empty;
    empty.SetSource(FindOrOpenSource(Dir.Write("bad.wav", Bytes{1, 2, 3})));
    SetOpenWarningHandler(nullptr);
    TRecordingCanvas c2;
    empty.Draw(c2, {0, 0, 40, 70}, 0, 30, 50, 70, 70);
    EXPECT_TRUE(c2.Calls.empty());
}

TEST_F(DrawTest, ColumnWithoutAWholeFrameDrawsNoLine) {
    TOnsetu c = Clip(Bytes(11025, 0));
    c.SetScale(0.00005L); // less than a frame per column
    Draw(c, {0, 0, 3, 70}, 0);
    EXPECT_TRUE(Canvas.Only("line").empty());
}

// Three frames a column: three times 1/11,025 s times 11,025 falls a hair short of 3 in
// floating point, which once dropped each column's last frame from its peak.
TEST_F(DrawTest, AColumnsPeakTakesEveryFrameItRead) {
    Bytes s;
    for (int i = 0; i < 30; ++i)
        s.push_back(i % 3 == 2 ? 255 : 128); // the peak in each column's third frame
    TOnsetu c = Clip(s);
    c.SetScale(3.0L / 11025);
    Draw(c, {0, 0, 9, 70}, 0);
    const auto moves = Canvas.Only("move");
    ASSERT_EQ(moves.size(), 10u);
    for (size_t x = 0; x < moves.size(); ++x)
        EXPECT_EQ(moves[x], std::to_string(x) + ",30") << "column " << x; // the row of 255
}

// A canvas that shows only some columns gets the peaks of those alone, as the whole drawing
// has them; the fills and envelopes still come whole (the canvas clips them).
TEST_F(DrawTest, OnlyTheColumnsTheCanvasShowsAreWorkedOut) {
    struct TNarrowCanvas : TRecordingCanvas {
        std::pair<int32_t, int32_t> ShownColumns() const override { return {3, 5}; }
    };
    Bytes s;
    for (int i = 0; i < 11025; ++i)
        s.push_back(static_cast<uint8_t>(i * 7));
    TOnsetu c = Clip(s);
    c.SetScale(0.01L);
    Draw(c, {0, 0, 9, 70}, 0);
    const auto moves = Canvas.Only("move");
    ASSERT_EQ(moves.size(), 10u);
    TNarrowCanvas narrow;
    c.Draw(narrow, {0, 0, 9, 70}, 0, 30, 50, 70, 70);
    EXPECT_EQ(narrow.Only("move"), (std::vector<std::string>{moves[3], moves[4]}));
    EXPECT_EQ(narrow.Only("fill"), Canvas.Only("fill"));
    EXPECT_EQ(narrow.Only("polygon"), Canvas.Only("polygon"));
}
