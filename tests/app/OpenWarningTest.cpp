// A refused WAV file is reported in the toolkit's warning box, through the hook the program's
// units installed at start (the test main makes them as the program does).
#include "BoxWatcher.h"
#include "WavFixture.h"
#include "app/Application.h"
#include "audio/WaveStreem.h"
#include <gtest/gtest.h>

namespace {

class OpenWarning : public testing::Test {
protected:
    // Made anew for each test, as gtest builds a fixture object per test.
    testwav::TempDir Dir;
};

TEST_F(OpenWarning, RefusedFilesShowTheirWarningAndLeaveTheSourceNew) {
    struct Case {
        const char* What;
        testwav::Bytes Contents;
        const char* Message;
    };
    // The RIFX case differs from a plain RIFF file in its tag, and the last one holds a single
    // frame: three channels of two bytes make six.
    const Case cases[] = {
        {"text file", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}, MsgNotWave},
        {"RIFX", testwav::Riff({testwav::FmtChunk(1, 22050, 8), testwav::Data({128, 128})}, "RIFX"),
         MsgNotWave},
        {"three channels",
         testwav::Riff({testwav::FmtChunk(3, 22050, 16), testwav::Data({0, 0, 0, 0, 0, 0})}),
         MsgUnsupportedFmt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string path = Dir.Write("refused.wav", c.Contents);
        // Created inside the loop, so its count covers this case's file alone and exactly one box
        // can be demanded.
        TBoxWatcher watcher;
        TWavStream source;
        source.Open(path);
        ASSERT_EQ(watcher.Shown.size(), 1u);
        EXPECT_EQ(watcher.Shown[0].Title, QStringLiteral("警告"));
        EXPECT_EQ(watcher.Shown[0].Text, QString::fromUtf8(c.Message));
        EXPECT_EQ(watcher.Shown[0].Icon, QMessageBox::Warning);
        EXPECT_EQ(watcher.Shown[0].Buttons, QMessageBox::Ok);
        EXPECT_EQ(watcher.Shown[0].Informative, QString::fromStdString(path)) << "names the file";
        // A refused file must leave neither its name nor a length behind in the source.
        EXPECT_TRUE(source.FileName.empty());
        EXPECT_EQ(source.Length, 0);
    }
}

TEST_F(OpenWarning, AGoodFileOpensWithoutABox) {
    // 11025 mono frames of one byte at 11025 per second last one second, the Length expected
    // below; 128 is the silent level of 8-bit sound.
    const std::string path =
        Dir.Write("good.wav", testwav::Canonical(1, 11025, 8, testwav::Bytes(11025, 128)));
    TBoxWatcher watcher;
    TWavStream source;
    source.Open(path);
    // Gives a box queued for later the chance to appear before none is asserted.
    QApplication::processEvents();
    EXPECT_TRUE(watcher.Shown.empty());
    EXPECT_EQ(source.FileName, path);
    EXPECT_EQ(source.Length, 1);
}

} // namespace
