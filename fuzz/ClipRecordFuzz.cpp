// Parses each input as a clip record, as the edit history and the clipboard hold them. A
// record that parses must write out a record that parses back to itself.
#include "audio/Errors.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A record may name a file that exists; it opens as a source in the registry.
    CreateClipUnit();
    SetOpenWarningHandler([](const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string record(reinterpret_cast<const char*>(Data), Size);
    TOnsetu clip;
    try {
        clip.FromText(record);
    } catch (const EConvertError&) {
        return 0;
    }
    const std::string written = clip.ToText();
    TOnsetu again;
    again.FromText(written);
    if (again.ToText() != written) {
        std::fprintf(stderr, "record %s reads back as %s\n", written.c_str(),
                     again.ToText().c_str());
        std::abort();
    }
    return 0;
}
