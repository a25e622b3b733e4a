// Reads each input as a recovery journal. The blocks that read must write out a text that
// reads back to the same blocks; where reading stopped, it stopped at a line of the text.
#include "files/RecoveryJournal.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Written(const TJournalContent& Content) {
    std::string text = "sorvane-journal 1\n";
    if (!Content.ProjectFileName.empty())
        text += "project " + EncodePath(Content.ProjectFileName) + "\n";
    text += WriteProjectText(Content.Snapshot);
    for (const TJournalBlock& block : Content.Blocks)
        text += WriteJournalBlock(block);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    TJournalContent content;
    try {
        content = ReadJournalText(text);
    } catch (const EProjectLineError&) {
        return 0;
    }
    const int64_t lines = static_cast<int64_t>(SplitLines(text).size());
    if (content.StopLine < 0 || content.StopLine > lines) {
        std::fprintf(stderr, "stopped at line %lld of %lld\n",
                     static_cast<long long>(content.StopLine), static_cast<long long>(lines));
        std::abort();
    }
    const std::string written = Written(content);
    const TJournalContent back = ReadJournalText(written);
    if (back.StopLine != 0 || Written(back) != written) {
        std::fprintf(stderr, "journal\n%s\nreads back as\n%s\n", written.c_str(),
                     Written(back).c_str());
        std::abort();
    }
    return 0;
}
