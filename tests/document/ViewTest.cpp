// The waveform view of a document over real WAV files, drawn into its images on the offscreen
// platform: overview, ruler, headers, grid lines, the face colour past the end, scrolling,
// the selection shape, the scroll ranges and the scale.
#include "ShownDocument.h"
#include "audio/UOnsetu.h"
#include "audio/ViewGeometry.h"
#include "document/UEditForm.h"
#include "edit/UClip.h"
#include "view/ImageView.h"
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr QRgb Black = 0xFF000000;
constexpr QRgb Yellow = 0xFFFFFF00;
constexpr QRgb Green = 0xFF008000;
constexpr QRgb Teal = 0xFF008080;
constexpr QRgb White = 0xFFFFFFFF;

class View : public TShownDocument {
protected:
    // An 11,025 Hz 8-bit mono document of these sample bytes.
    void Open(const testwav::Bytes& Samples) {
        const std::string path = Dir.Write("s" + std::to_string(++Files) + ".wav",
                                           testwav::Canonical(1, 11025, 8, Samples));
        Doc->SetSource(FindOrOpenSource(path));
        Doc->FormPaint();
    }
    // Tracks 2 to Tracks play track 1's source too, track i + 1 from Step × i seconds into it.
    void ShareTheSource(int Tracks, Extended Step) {
        TWavStream* source = Doc->Tracks[0]->Clips[0]->Source;
        Doc->ChangeView(TEditForm::TViewChange::Stale(), [&] {
            for (int i = 1; i < Tracks; ++i) {
                TPart& part = *Doc->Tracks[static_cast<size_t>(i)];
                part.LaySource(source);
                part.Clips[0]->Start = Step * i;
                part.Clips[0]->Length -= part.Clips[0]->Start;
                part.UpdateLength();
            }
        });
        Doc->UpdateLength();
    }
    // Seconds of a full-scale square wave (bytes 28 and 228), then seconds of silence.
    static testwav::Bytes LoudThenSilent(Extended Loud, Extended Silent) {
        testwav::Bytes bytes;
        for (int i = 0; i < static_cast<int>(Loud * 11025); ++i)
            bytes.push_back(i % 2 ? 28 : 228);
        bytes.insert(bytes.end(), static_cast<size_t>(Silent * 11025), 128);
        return bytes;
    }
    static QRgb Face() {
        return QApplication::palette().color(QPalette::Active, QPalette::Button).rgb();
    }
    static std::vector<int> RowsOf(const QImage& Image, int X, int From, int To, QRgb Color) {
        std::vector<int> rows;
        for (int y = From; y < To; ++y)
            if (Image.pixel(X, y) == Color) rows.push_back(y);
        return rows;
    }
    static std::set<int> ColumnsOf(const QImage& Image, int Y, QRgb Color) {
        std::set<int> columns;
        for (int x = 0; x < Image.width(); ++x)
            if (Image.pixel(x, Y) == Color) columns.insert(x);
        return columns;
    }
    static std::vector<int> Range(int From, int To) {
        std::vector<int> v;
        for (int i = From; i < To; ++i)
            v.push_back(i);
        return v;
    }
    // Where two images of one size first differ, for the failure message.
    static std::string FirstDifference(const QImage& A, const QImage& B) {
        for (int y = 0; y < A.height(); ++y)
            for (int x = 0; x < A.width(); ++x)
                if (A.pixel(x, y) != B.pixel(x, y))
                    return std::to_string(x) + "," + std::to_string(y);
        return "none";
    }
    // Once its peaks, worked out off the GUI thread, are all shown.
    const QImage& Overview() {
        Doc->FinishView();
        return Doc->Image3->Picture();
    }
    // Once the lanes, drawn off the GUI thread too, are all shown.
    const QImage& Lanes() {
        Doc->FinishView();
        return Doc->Image4->Picture();
    }
    const QImage& Headers() const { return Doc->Image2->Picture(); }
};

TEST_F(View, OverviewColumnsAreLongWhereTheSoundIsLoud) {
    Doc->ShowGrid = false;
    Open(LoudThenSilent(1, 1));
    // 228 down to 28: rows 228 div 3 + 1 up to 28 div 3, that end excluded.
    EXPECT_EQ(RowsOf(Overview(), 30, 0, 85, Yellow), Range(10, 78));
    EXPECT_EQ(RowsOf(Overview(), 99, 0, 85, Yellow), Range(10, 78));
    // Silence (128) is one pixel at row 128 div 3 + 1.
    EXPECT_EQ(RowsOf(Overview(), 101, 0, 85, Yellow), std::vector<int>{43});
    EXPECT_EQ(RowsOf(Overview(), 150, 0, 85, Black).size(), 84u);
    // Past the end nothing is mixed: black.
    EXPECT_EQ(RowsOf(Overview(), 300, 0, 85, Black).size(), 85u);
}

TEST_F(View, RulerTicksAndLabelsAtEveryScale) {
    Open(LoudThenSilent(0, 10));
    for (const Extended scale : {0.01L, 0.001L, 0.05L}) {
        Doc->SetScale(scale);
        const Extended tick = RulerTick(scale);
        std::set<int> expected;
        for (int k = 0; k < 100; ++k) {
            const int64_t x = RulerTickPixel(k * tick, scale);
            if (x < 653) expected.insert(static_cast<int>(x));
        }
        EXPECT_EQ(ColumnsOf(Overview(), 85, Green), expected) << static_cast<double>(scale);
        // A label under every tick, nothing halfway between two of them.
        const int first = *std::next(expected.begin());
        const int second = *std::next(expected.begin(), 2);
        // Label pixels: neither the face colour nor a tick (the text is smoothed).
        const auto dark = [this](int From, int To) {
            int n = 0;
            for (int x = std::max(From, 0); x < To; ++x)
                for (int y = 87; y < 100; ++y)
                    n += qGray(Overview().pixel(x, y)) < 160 && Overview().pixel(x, y) != Green;
            return n;
        };
        EXPECT_GT(dark(first - 10, first + 10), 0);
        EXPECT_EQ(dark((first + second) / 2 - 2, (first + second) / 2 + 2), 0);
    }
    EXPECT_EQ(*std::next(ColumnsOf(Overview(), 85, Green).begin()), 60); // 3 s at 0.05
}

TEST_F(View, HeadersShowSelectedTracksInverted) {
    Doc->SetTrackCount(3);
    Doc->Tracks[1]->Selected = true;
    Open(LoudThenSilent(0, 1));
    const QImage& h = Headers();
    ASSERT_EQ(h.width(), 39);
    EXPECT_EQ(h.pixel(2, 5), Face());
    EXPECT_EQ(h.pixel(2, 75), Black);
    EXPECT_EQ(h.pixel(2, 70), White); // the top line
    EXPECT_EQ(h.pixel(2, 0), White);
    const QRgb shadow = QApplication::palette().color(QPalette::Active, QPalette::Dark).rgb();
    EXPECT_EQ(h.pixel(2, 69), shadow);
    // The numbers: white on the selected header, black on the others.
    const auto count = [&h](int Top, QRgb Color) {
        int n = 0;
        for (int y = Top + 20; y < Top + 50; ++y)
            for (int x = 8; x < 39; ++x)
                n += h.pixel(x, y) == Color;
        return n;
    };
    EXPECT_GT(count(70, White), 10);
    EXPECT_GT(count(0, Black), 10);
    EXPECT_EQ(count(0, White), 0);
    // No fourth track: face colour down to the bottom.
    EXPECT_EQ(RowsOf(h, 20, 210, h.height(), Face()).size(), static_cast<size_t>(h.height() - 210));
}

TEST_F(View, GridLinesAtIntervalAndOffset) {
    Open(LoudThenSilent(0, 10));
    struct Case {
        Extended Interval, Offset, Scale;
        int First, Step; // 0 steps: no lines
    };
    const Case cases[] = {
        {0.1L, 0, 0.01L, 0, 10},
        {0.1L, 0.03L, 0.01L, 3, 10},
        {0.1L, 0, 0.05L, 0, 0},  // 2 pixels apart: none
        {0.05L, 0, 0.01L, 0, 5}, // exactly 5 pixels apart: drawn
    };
    for (const Case& c : cases) {
        Doc->GridInterval = c.Interval;
        Doc->GridOffset = c.Offset;
        Doc->SetScale(c.Scale);
        const auto expected = [&c](int Width) {
            std::set<int> columns;
            for (int x = c.First; c.Step > 0 && x < Width; x += c.Step)
                columns.insert(x);
            return columns;
        };
        EXPECT_EQ(ColumnsOf(Overview(), 5, Teal), expected(653)) << static_cast<double>(c.Scale);
        EXPECT_EQ(ColumnsOf(Lanes(), 5, Teal), expected(637)) << static_cast<double>(c.Scale);
    }
    Doc->ShowGrid = false;
    Doc->FormPaint();
    EXPECT_TRUE(ColumnsOf(Lanes(), 5, Teal).empty());
}

TEST_F(View, ScrollMaximaAndTheFaceColourPastTheEnd) {
    Open(LoudThenSilent(0, 4));
    EXPECT_EQ(Doc->ScrollBar1->maximum(), 0);   // 400 - 637
    EXPECT_EQ(Doc->ScrollBar2->maximum(), 213); // 8 × 70 - 347
    // The lane's top line ends with the document; the face colour from column 400 on.
    EXPECT_EQ(Lanes().pixel(399, 0), White);
    for (const int y : {0, 5, 100, 340})
        for (int x = 400; x < 637; ++x)
            ASSERT_EQ(Lanes().pixel(x, y), Face()) << x;
    Doc->SetScale(0.001L);
    EXPECT_EQ(Doc->ScrollBar1->maximum(), 4000 - 637);
    // A view right of the end of a document that shrank shows the face colour only.
    Doc->ScrollBar1->setValue(3000);
    Doc->DocLength = 1;
    Doc->FormPaint();
    for (const int y : {5, 100, 340})
        EXPECT_EQ(ColumnsOf(Lanes(), y, Face()).size(), 637u);
}

TEST_F(View, ScrollingDrawsOnlyWhatCameIntoViewAndMatchesAFullRedraw) {
    // Clips of several lengths; full-scale square waves, whose peaks do not depend on which
    // samples a column starts with.
    Open(LoudThenSilent(12, 0));
    for (const int track : {1, 2}) {
        const std::string path =
            Dir.Write("t" + std::to_string(track) + ".wav",
                      testwav::Canonical(1, 11025, 8, LoudThenSilent(3 * track, 0)));
        Doc->LaySourceOn(track, FindOrOpenSource(path));
    }
    Doc->UpdateLength();
    Doc->FormPaint();
    ASSERT_GT(Doc->ScrollBar1->maximum(), 500);
    struct Step {
        bool Horizontal;
        int Value;
    };
    const Step steps[] = {{true, 10},   {true, 250}, {true, 240}, {false, 30},
                          {false, 213}, {false, 0},  {true, 0}};
    for (const Step& s : steps) {
        // A marker in the old pixels moves with them instead of being drawn over.
        QImage& overview = Doc->Image3->Canvas();
        const int oldP = Doc->ScrollBar1->value();
        if (s.Horizontal) overview.setPixel(300, 2, 0xFFFF00FF);
        (s.Horizontal ? Doc->ScrollBar1 : Doc->ScrollBar2)->setValue(s.Value);
        const QImage scrolledOverview = Overview().copy();
        const QImage scrolledLanes = Lanes().copy();
        const bool markerKept = s.Horizontal && std::abs(s.Value - oldP) < 300;
        if (markerKept) {
            EXPECT_EQ(scrolledOverview.pixel(300 - (s.Value - oldP), 2), 0xFFFF00FFu);
        }
        Doc->FormPaint();
        if (!markerKept) {
            EXPECT_TRUE(Overview() == scrolledOverview) << s.Value;
        } else if (s.Horizontal && std::abs(s.Value - oldP) < 300) {
            // Only the marker differs from a full redraw.
            QImage marked = Overview().copy();
            marked.setPixel(300 - (s.Value - oldP), 2, 0xFFFF00FF);
            EXPECT_TRUE(marked == scrolledOverview) << s.Value;
        }
        EXPECT_TRUE(Lanes() == scrolledLanes)
            << s.Horizontal << " " << s.Value << " " << FirstDifference(Lanes(), scrolledLanes);
    }
}

// With fewer tracks than fill the view, the face below the last lane (where the grid lines go
// on) is drawn in the columns a scroll brings into view as well: by steps that are no multiple
// of the grid's, what a scroll draws still equals a full redraw.
TEST_F(View, ScrollingAboveTheFaceBelowTheLastTrackMatchesAFullRedraw) {
    Open(LoudThenSilent(12, 0));
    Doc->SetTrackCount(2);
    Doc->UpdateLength();
    Doc->FormPaint();
    ASSERT_EQ(Doc->ScrollBar2->maximum(), 0);
    for (const int p : {7, 250, 243, 0}) {
        Doc->ScrollBar1->setValue(p);
        const QImage scrolled = Lanes().copy();
        Doc->FormPaint();
        EXPECT_TRUE(Lanes() == scrolled) << p << " " << FirstDifference(Lanes(), scrolled);
    }
}

// A full redraw mixes the overview on a second thread while the lanes are drawn; with every
// track reading one source at other places at once, its pictures are still exactly those
// drawn one part after another.
TEST_F(View, AFullRedrawOfTracksSharingASourceEqualsItsPartsDrawnInTurn) {
    testwav::Bytes sound;
    for (int i = 0; i < 11025 * 20; ++i)
        sound.push_back(static_cast<uint8_t>(128 + (i / 7 % 97) * (i % 2 ? 1 : -1)));
    Open(sound);
    ShareTheSource(4, 2);
    Doc->ScrollBar1->setValue(400);
    Doc->FormPaint();
    const QImage overview = Overview().copy();
    const QImage lanes = Lanes().copy();

    for (TImageView* image : {Doc->Image3, Doc->Image4})
        image->Canvas().fill(0xFFFF00FF);
    Doc->TrackAreaDrawn = Doc->OverviewDrawn = TRect{};
    Doc->DrawTrackArea();
    Doc->DrawOverview();
    EXPECT_TRUE(Overview() == overview) << FirstDifference(Overview(), overview);
    EXPECT_TRUE(Lanes() == lanes) << FirstDifference(Lanes(), lanes);
    int silent = 0;
    for (int x = 0; x < Overview().width(); ++x)
        silent += x % 10 != 0 && RowsOf(Overview(), x, 0, 85, Yellow).empty();
    EXPECT_EQ(silent, 0) << "every column between the grid lines has sound";
}

// A paint event shows the pictures as they are: the status bar, the mouse line over the lanes,
// the play timer and the play line repaint the window without a redraw. A resize and a new
// scale redraw the whole view; an edit redraws only the times and tracks it changed.
TEST_F(View, PaintEventsShowThePicturesAndOnlyChangesRedrawThem) {
    Open(LoudThenSilent(3, 3));
    Doc->ScrollWhilePlaying = false;
    QApplication::processEvents();
    Doc->FinishView();
    constexpr QRgb Mark = 0xFFFF00FF;
    TImageView* const images[] = {Doc->Image3, Doc->Image4, Doc->Image2};
    const auto mark = [&] {
        for (TImageView* image : images)
            image->Canvas().setPixel(7, 5, Mark);
    };
    const auto marks = [&] {
        int kept = 0;
        for (TImageView* image : images)
            kept += image->Picture().pixel(7, 5) == Mark;
        return kept;
    };
    mark();
    const uint64_t redraws = Doc->ViewRedraws;
    Doc->StatusPanels[6]->setText(QStringLiteral("x"));
    for (int x = 100; x < 400; x += 50)
        QTest::mouseMove(Doc->Image4, QPoint(x, 60));
    Doc->PlayCommand(0);
    for (int tick = 0; tick < 5; ++tick)
        Doc->Timer1Timer();
    Doc->StopPlayback();
    Doc->repaint();
    QApplication::processEvents();
    EXPECT_EQ(marks(), 3);
    EXPECT_EQ(Doc->ViewRedraws, redraws);

    Doc->resize(Doc->width() + 9, Doc->height());
    QApplication::processEvents();
    EXPECT_EQ(Doc->ViewRedraws, redraws + 1);
    EXPECT_EQ(marks(), 0);
    mark();
    Doc->SetScale(0.02L);
    EXPECT_EQ(Doc->ViewRedraws, redraws + 2);
    Doc->FinishView();
    EXPECT_EQ(marks(), 0);

    // A clear on track 1 from 2 s: the other lanes and the overview's columns before it keep
    // what they had.
    const int laneBelow = Doc->Tracks[0]->LaneHeight + 5;
    Doc->Image4->Canvas().setPixel(7, laneBelow, Mark);
    Doc->Image3->Canvas().setPixel(7, 5, Mark);
    Doc->Tracks[0]->Selected = true;
    Doc->SelectionMode = SelTrack;
    Doc->SelStart = 2;
    Doc->SelEnd = 2.4L;
    Doc->ClearSelection();
    QApplication::processEvents();
    EXPECT_EQ(Doc->ViewRedraws, redraws + 2);
    EXPECT_EQ(Doc->Image4->Picture().pixel(7, laneBelow), Mark);
    EXPECT_EQ(Overview().pixel(7, 5), Mark);
    EXPECT_NE(Overview().pixel(110, 30), Yellow) << "the cleared columns are drawn again";
}

// An edit redraws what it changed, and the pictures then equal a whole redraw: for each
// command, on tracks of other lengths, scrolled, at scales of a few frames and of many a
// column, at times the mouse can choose (points of the grid).
TEST_F(View, WhatAnEditRedrawsEqualsAWholeRedraw) {
    const TClipboardScope clipboard;
    testwav::Bytes sound;
    for (int i = 0; i < 11025 * 12; ++i)
        sound.push_back(static_cast<uint8_t>(128 + (i / 5 % 90) * (i % 2 ? 1 : -1)));
    Open(sound);
    for (const int track : {1, 2, 3}) {
        const std::string path =
            Dir.Write("t" + std::to_string(track) + ".wav",
                      testwav::Canonical(1, 11025, 8, LoudThenSilent(2 * track, 0.5L * track)));
        Doc->LaySourceOn(track, FindOrOpenSource(path));
    }
    Doc->UpdateLength();
    struct Case {
        const char* Name;
        Extended Scale;
        int Scroll;
        std::vector<size_t> Selected;
        Extended Start, End;
        void (TEditForm::*Command)();
    };
    const Case cases[] = {
        {"delete", 0.01L, 150, {0, 2}, 2.4L, 3.2L, &TEditForm::DeleteSelection},
        {"clear", 0.0073L, 300, {1, 3}, 3.2L, 5.2L, &TEditForm::ClearSelection},
        {"cut", 0.01L, 0, {0, 3}, 1.0L, 9.0L, &TEditForm::CutSelection},
        {"paste insert", 0.01L, 100, {1, 2}, 2.0L, 2.0L, &TEditForm::PasteInsert},
        {"paste overwrite", 0.02L, 0, {2}, 6.4L, 6.4L, &TEditForm::PasteOverwrite},
        {"clear past a track's end", 0.01L, 200, {1}, 4.4L, 5.6L, &TEditForm::ClearSelection},
        {"split", 0.003L, 700, {0}, 2.4L, 2.4L, &TEditForm::SplitAtCursor},
        {"undo", 0.01L, 150, {0}, 0, 0, &TEditForm::UndoGroup},
        {"redo", 0.01L, 150, {0}, 0, 0, &TEditForm::RedoGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Doc->SetScale(c.Scale);
        Doc->ScrollBar1->setValue(c.Scroll);
        Doc->FormPaint();
        for (size_t i = 0; i < Doc->Tracks.size(); ++i)
            Doc->Tracks[i]->Selected = false;
        for (const size_t i : c.Selected)
            Doc->Tracks[i]->Selected = true;
        Doc->CurrentTrack = static_cast<int32_t>(c.Selected.front());
        Doc->SelectionMode = SelHeaders;
        Doc->SelStart = c.Start;
        Doc->SelEnd = c.End;
        if (c.Command == &TEditForm::SplitAtCursor) Doc->SelectionMode = SelTrack;
        if (c.Command == &TEditForm::PasteInsert) {
            Doc->SelEnd = 3.6L;
            Doc->CopySelection();
            Doc->SelEnd = Doc->SelStart;
        }
        const uint64_t redraws = Doc->ViewRedraws;
        (Doc.get()->*c.Command)();
        const QImage overview = Overview().copy();
        const QImage lanes = Lanes().copy();
        if (c.Command != &TEditForm::UndoGroup && c.Command != &TEditForm::RedoGroup) {
            EXPECT_EQ(Doc->ViewRedraws, redraws);
        }
        Doc->FormPaint();
        EXPECT_TRUE(Overview() == overview) << FirstDifference(Overview(), overview);
        EXPECT_TRUE(Lanes() == lanes) << FirstDifference(Lanes(), lanes);
    }
}

// The lanes and the overview come from the view's worker piece by piece, also while the view
// scrolls both ways; once all are shown, they equal a whole redraw.
TEST_F(View, AViewShownPieceByPieceEqualsAWholeRedraw) {
    testwav::Bytes sound;
    for (int i = 0; i < 11025 * 15; ++i)
        sound.push_back(static_cast<uint8_t>(128 + (i / 3 % 120) * (i % 2 ? 1 : -1)));
    Open(sound);
    for (const int tracks : {1, 8, 64}) {
        Doc->SetTrackCount(tracks);
        ShareTheSource(tracks, 0.1L);
        // Scrolled both ways while pieces are still to come, or each scroll drawn to the end
        // before the next: a band scrolled in counts its clips' columns from its own left edge,
        // so the lanes are compared with those drawn scroll by scroll.
        const auto scrollAround = [this](bool Wait) {
            Doc->SetScale(0.05L);
            Doc->FinishView();
            Doc->SetScale(0.01L);
            for (const int p : {37, 400, 390, 0, 120}) {
                if (Wait) Doc->FinishView();
                Doc->ScrollBar1->setValue(p);
                Doc->ScrollBar2->setValue(p * 3);
                QApplication::processEvents();
            }
        };
        for (const bool fit : {false, true}) {
            SCOPED_TRACE(std::to_string(tracks) + (fit ? " fitted" : " at 0.01"));
            if (fit) {
                Doc->SetScale(0.05L);
                Doc->FinishView();
                Doc->AutoScale();
            } else {
                scrollAround(true);
                const QImage lanes = Lanes().copy();
                scrollAround(false);
                EXPECT_TRUE(Lanes() == lanes) << FirstDifference(Lanes(), lanes);
            }
            const QImage banded = Overview().copy();
            const QImage lanes = Lanes().copy();
            Doc->FormPaint();
            EXPECT_TRUE(Overview() == banded) << FirstDifference(Overview(), banded);
            if (fit) {
                EXPECT_TRUE(Lanes() == lanes) << FirstDifference(Lanes(), lanes);
            }
            int silent = 0;
            for (int x = 0; x < Overview().width(); ++x)
                silent += x % 10 != 0 && RowsOf(Overview(), x, 0, 85, Yellow).empty();
            if (!fit) {
                EXPECT_EQ(silent, 0) << "every column between the grid lines has sound";
            }
        }
    }
}

TEST_F(View, SelectionShapeCoversTheSelectionInverted) {
    Open(LoudThenSilent(0, 5));
    struct Case {
        uint8_t Mode;
        int Track, Q;
        QRect Shape;
    };
    const Case cases[] = {
        {SelAll, 0, 0, QRect(49, 0, 53, 447)},
        {SelTrack, 1, 0, QRect(49, 170, 53, 70)},
        {SelHeaders, 2, 0, QRect(49, 240, 53, 70)},
        {SelTrack, 0, 100, QRect(49, 100, 53, 0)},  // scrolled out upward
        {SelTrack, 1, 100, QRect(49, 100, 53, 40)}, // partly
        {SelNone, 1, 0, QRect(49, 170, 0, 70)},
    };
    for (const Case& c : cases) {
        Doc->ScrollBar2->setValue(c.Q);
        Doc->SelectionMode = c.Mode;
        Doc->CurrentTrack = c.Track;
        Doc->SelStart = 1;
        Doc->SelEnd = 0.5L;
        Doc->PlaceSelectionShape();
        EXPECT_EQ(Doc->Select, c.Shape) << int(c.Mode) << " " << c.Q;
    }
    // Inside the shape the lanes appear inverted; outside as drawn.
    Doc->ScrollBar2->setValue(0);
    Doc->SelectionMode = SelTrack;
    Doc->CurrentTrack = 1;
    Doc->PlaceSelectionShape();
    const QImage shown = Doc->Image4->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint inside(60, 80);
    const QPoint outside(200, 80);
    EXPECT_EQ(shown.pixel(inside), Lanes().pixel(inside) ^ 0x00FFFFFFu);
    EXPECT_EQ(shown.pixel(outside), Lanes().pixel(outside));
}

TEST_F(View, SetScaleAndAutoScale) {
    Open(LoudThenSilent(0, 6.37L));
    Doc->SetScale(0.05L);
    EXPECT_EQ(Doc->SecPerPixel, 0.05L);
    for (const auto& track : Doc->Tracks)
        EXPECT_EQ(track->SecPerPixel, 0.05L);
    EXPECT_EQ(*std::next(ColumnsOf(Overview(), 85, Green).begin()), 60);
    for (const Extended bad : {0.0L, -1.0L}) {
        Doc->SetScale(bad);
        EXPECT_EQ(Doc->SecPerPixel, 0.05L);
    }
    // 6.37 s is 70,228 whole samples at 11,025 Hz.
    EXPECT_NEAR(static_cast<double>(Doc->AutoScale()), 0.01, 1e-6);
    EXPECT_EQ(Doc->SecPerPixel, FitScale(Doc->DocLength, 637));
    EXPECT_EQ(Doc->ScrollBar1->maximum(), 0);
}

TEST_F(View, SetScalePausesAPlayingOutputAroundTheRedrawOnly) {
    Open(LoudThenSilent(1, 9));
    Doc->PlayCommand(0);
    ASSERT_TRUE(Doc->Playing);
    const size_t before = Device->Calls().size();
    Doc->SetScale(0.02L);
    std::vector<std::string> calls = Device->Calls();
    calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(calls, (std::vector<std::string>{"Pause", "Restart"}));
    EXPECT_FALSE(Device->IsPaused());
    EXPECT_TRUE(Doc->Playing);

    // Paused by the user: the scale changes and the output stays paused.
    Doc->StopCommand();
    ASSERT_TRUE(Device->IsPaused());
    const size_t paused = Device->Calls().size();
    Doc->SetScale(0.05L);
    EXPECT_EQ(Doc->SecPerPixel, 0.05L);
    EXPECT_EQ(Device->Calls().size(), paused);
    EXPECT_TRUE(Device->IsPaused());
    Doc->StopPlayback();
}

// Zoomed out, a column shows its first 0.01 s unless the option asks for all of its time: a
// 0.05 s click in a minute of silence then shows in the lanes and the overview, and stays
// there for clips the edits make.
TEST_F(View, WholeColumnPeaksShowAShortClickFarZoomedOut) {
    Doc->ShowGrid = false;
    testwav::Bytes bytes(60 * 11025, 128);
    const size_t click = 30 * 11025 + 3307; // at 30.3 s
    for (size_t i = click; i < click + 551; ++i)
        bytes[i] = i % 2 ? 28 : 228;
    Open(bytes);
    Doc->SetScale(1);
    const auto laneRows = [this] {
        Doc->FinishView();
        return RowsOf(Lanes(), 30, 0, 30, Yellow).size();
    };
    const auto overviewRows = [this] { return RowsOf(Overview(), 30, 0, 85, Yellow).size(); };
    EXPECT_LE(laneRows(), 2u);
    EXPECT_EQ(overviewRows(), 1u);

    // The next paint draws the view again.
    Doc->SetWholeColumnPeaks(true);
    Doc->repaint();
    EXPECT_GE(laneRows(), 20u);
    EXPECT_EQ(overviewRows(), 68u); // rows 10 to 77, as a loud column at 0.01 s per pixel
    // The neighbours stay silent.
    EXPECT_EQ(RowsOf(Overview(), 29, 0, 85, Yellow).size(), 1u);
    EXPECT_EQ(RowsOf(Overview(), 31, 0, 85, Yellow).size(), 1u);

    // Clips made by an edit take the option too.
    Doc->SelectionMode = SelTrack;
    Doc->SelStart = Doc->SelEnd = 20;
    Doc->SplitAtCursor();
    ASSERT_EQ(Doc->Tracks[0]->Count(), 2);
    for (const auto& clip : Doc->Tracks[0]->Clips)
        EXPECT_TRUE(clip->WholeColumnPeaks);
    Doc->FormPaint();
    EXPECT_GE(laneRows(), 20u);

    Doc->SetWholeColumnPeaks(false);
    Doc->FormPaint();
    EXPECT_LE(laneRows(), 2u);
    EXPECT_EQ(overviewRows(), 1u);
}

TEST_F(View, AutoScaleOfAnEmptyDocumentKeepsTheScale) {
    Doc->SetScale(0.02L);
    ASSERT_EQ(Doc->DocLength, 0);
    EXPECT_EQ(Doc->AutoScale(), 0.02L);
    EXPECT_EQ(Doc->SecPerPixel, 0.02L);
}

} // namespace
