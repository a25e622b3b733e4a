// The image list of the commands: every entry shows something, the drawn ones tell the
// commands apart, and a disabled button looks disabled.
#include "document/CommandIcons.h"
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Converting to ARGB32 first gives each pixmap the same pixel layout with an alpha channel. A
// pixel counts as soon as its alpha is above zero, so soft, half-transparent edges are ink too.
int OpaquePixels(const QPixmap& Pixmap) {
    const QImage image = Pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0) ++count;
    return count;
}

TEST(CommandIcons, EveryEntryShowsAPictureAtButtonAndMenuSizes) {
    for (int index = 0; index < CommandImageCount; ++index) {
        SCOPED_TRACE(index);
        for (const QIcon& icon : {CommandIcon(index), DrawnCommandIcon(index)}) {
            ASSERT_FALSE(icon.isNull());
            for (int size : {16, 24}) {
                const QPixmap pixmap = icon.pixmap(size, size);
                ASSERT_FALSE(pixmap.isNull());
                EXPECT_EQ(pixmap.size(), QSize(size, size));
                // Enough ink to be seen, and not a filled square.
                const int opaque = OpaquePixels(pixmap);
                // Integer division sets the lower bound: at size 16 a picture needs more than 25
                // of its 256 pixels, at size 24 more than 57 of 576.
                EXPECT_GT(opaque, size * size / 10) << size;
                EXPECT_LT(opaque, size * size) << size;
            }
        }
    }
}

TEST(CommandIcons, DrawnPicturesDifferFromEachOtherAndDimWhenDisabled) {
    std::vector<QImage> seen;
    for (int index = 0; index < CommandImageCount; ++index) {
        SCOPED_TRACE(index);
        const QIcon icon = DrawnCommandIcon(index);
        const QImage normal = icon.pixmap(16, 16).toImage();
        // Comparing with the pictures before it covers each pair once, and the message names the
        // earlier index.
        for (size_t other = 0; other < seen.size(); ++other)
            EXPECT_NE(normal, seen[other]) << "same as " << other;
        seen.push_back(normal);
        EXPECT_NE(icon.pixmap(16, 16, QIcon::Disabled).toImage(), normal);
    }
}

TEST(CommandIcons, IndicesOutsideTheListGiveNoIcon) {
    // CommandImageCount itself is the first index past the end. The int{} gives the braced list
    // one element type, which the loop needs to deduce it.
    for (int index : {-1, int{CommandImageCount}, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(CommandIcon(index).isNull());
        EXPECT_TRUE(DrawnCommandIcon(index).isNull());
    }
}

} // namespace
