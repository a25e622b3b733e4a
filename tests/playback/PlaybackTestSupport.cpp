/*
 * Starts a playback test program and reads a document's saved mix back as bare sample bytes, for
 * tests to compare with what a device received.
 */
#include "PlaybackTestSupport.h"
#include "document/UEditForm.h"
#include "edit/CoreUnits.h"
#include <QApplication>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

int RunPlaybackTests(int argc, char** argv, const std::function<void()>& Prepare) {
    // Must precede QApplication, which reads the variable when constructed; a platform already set
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (Prepare) Prepare();
    TCoreUnits units;
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

std::vector<uint8_t> SavedMix(TEditForm& Document, const std::string& Path) {
    EXPECT_TRUE(Document.SaveToFile(Path));
    std::ifstream in(Path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    // The samples are the "data" chunk's.
    for (size_t at = 12; at + 8 <= file.size();) {
        uint32_t size = 0;
        std::memcpy(&size, file.data() + at + 4, 4);
        // A data chunk whose size runs past the file's end is not taken, and the search ends in
        // the failure below.
        if (std::memcmp(file.data() + at, "data", 4) == 0 && at + 8 + size <= file.size())
            return {file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + size)};
        // Chunks are padded to even length: a size of 5 advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk in " << Path;
    return {};
}
