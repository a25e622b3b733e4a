// The view at a device pixel ratio of 2 (run with QT_SCALE_FACTOR=2): every logical pixel of the
// overview, the lanes and the headers is shown as a 2 x 2 block of exactly its colour, so the
// pictures stay sharp and line up with each other and with the play line, whose arithmetic
// stays in logical pixels.
#include "SettingsScope.h"
#include "TestWaveOut.h"
#include "WavFixture.h"
#include "audio/UOnsetu.h"
#include "document/UEditForm.h"
#include "view/ImageView.h"
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr QRgb Aqua = 0xFF00FFFF;

// The number of logical pixels of View's picture whose 2 x 2 device block in Shot differs from
// the picture's own colour.
int BlocksDiffering(const QImage& Shot, const TEditForm& Doc, TImageView& View) {
    const QImage& picture = View.Canvas();
    const QPoint at = View.mapTo(&Doc, QPoint(0, 0));
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            for (int d = 0; d < 4; ++d)
                if (Shot.pixel(2 * (at.x() + x) + d % 2, 2 * (at.y() + y) + d / 2) !=
                    picture.pixel(x, y)) {
                    ++differing;
                    break;
                }
    return differing;
}

TEST(HiDpi, TheViewIsShownInSharpBlocksThatLineUpWithThePlayLine) {
    testwav::TempDir dir;
    const TSettingsScope settings(dir);
    TEditForm doc(nullptr, std::make_unique<TTestWaveOut>());
    doc.show();
    doc.resize(500, 400);
    QApplication::processEvents();
    if (doc.devicePixelRatioF() != 2.0) GTEST_SKIP() << "needs QT_SCALE_FACTOR=2";

    const std::string path =
        dir.Write("tone.wav", testwav::Canonical(2, 22050, 16, testwav::Pattern(2, 16, 22050, 3)));
    doc.SetSource(FindOrOpenSource(path));
    doc.SetScale(0.005L);
    doc.ShowPlayLine(0.5L); // 100 logical pixels in
    doc.repaint();
    const QImage shot = doc.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.width(), 2 * doc.width());

    // The play line hides two logical columns' worth of the pictures under it at most.
    for (TImageView* view : {doc.Image3, doc.Image4})
        EXPECT_LE(BlocksDiffering(shot, doc, *view), 2 * view->height());
    EXPECT_EQ(BlocksDiffering(shot, doc, *doc.Image2), 0);

    // The play line covers exactly the two device columns of its logical column.
    const QPoint line = doc.PlayLine->mapTo(&doc, QPoint(0, 0));
    const QPoint lanes = doc.Image4->mapTo(&doc, QPoint(0, 0));
    EXPECT_EQ(line.x(), lanes.x() + 100);
    for (int y : {2 * lanes.y() + 1, 2 * (lanes.y() + doc.Image4->height()) - 2}) {
        EXPECT_EQ(shot.pixel(2 * line.x(), y), Aqua);
        EXPECT_EQ(shot.pixel(2 * line.x() + 1, y), Aqua);
        EXPECT_NE(shot.pixel(2 * line.x() - 1, y), Aqua);
        EXPECT_NE(shot.pixel(2 * line.x() + 2, y), Aqua);
    }
}

} // namespace
