// Seeded sequences of edit commands over three documents that share their sources and the
// clipboard: after every command the documents' invariants hold, and undoing everything gives
// back each opened file's mix byte for byte. EDIT_SEED=n runs another sequence.
#include "RandomCommands.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace editcmd;

namespace {

class EditCommandsRandom : public TDocuments, protected TRandomCommands {};

TEST_F(EditCommandsRandom, InvariantsHoldAndUndoingEverythingRestoresEachMix) {
    const char* given = std::getenv("EDIT_SEED");
    const uint32_t seed = given != nullptr ? uint32_t(std::strtoul(given, nullptr, 10)) : 20261215u;
    SCOPED_TRACE("EDIT_SEED=" + std::to_string(seed));
    Rng.seed(seed);

    // Three opened files; the second in another format and off the 1/11,025 s grid.
    TEditForm* docs[] = {&NewDocument(), &NewDocument(), &NewDocument()};
    docs[0]->SetSource(Source("a.wav", 3));
    const uint32_t frames = 22050 * 2 + 1234;
    docs[1]->SetSource(FindOrOpenSource(
        Dir.Write("b.wav", testwav::Canonical(2, 22050, 16, testwav::Pattern(2, 16, frames, 99)))));
    docs[2]->SetSource(Source("c.wav", 4));
    std::vector<Bytes> opened;
    for (TEditForm* doc : docs)
        opened.push_back(MixAll(*doc));

    for (int step = 0; step < 300; ++step) {
        TEditForm& doc = *docs[Pick(0, 2)];
        RandomSelection(doc);
        RandomCommand(doc);
        SCOPED_TRACE("step " + std::to_string(step));
        CheckInvariants(doc);
        if (testing::Test::HasFailure()) return;
    }

    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("document " + std::to_string(i));
        TEditForm& doc = *docs[i];
        while (doc.History.Cursor > 0)
            doc.UndoGroup();
        CheckInvariants(doc);
        EXPECT_TRUE(MixAll(doc) == opened[i]);
        EXPECT_EQ(doc.Tracks[0]->Count(), 1);
    }
}

} // namespace
