// Reads each input as a project file. One that reads must write out a text that reads back
// to the same text.
#include "audio/UOnsetu.h"
#include "files/ProjectFile.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string text(reinterpret_cast<const char*>(Data), Size);
    TProjectData data;
    try {
        data = ReadProjectText(text);
    } catch (const EProjectLineError&) {
        return 0;
    }
    const std::string written = WriteProjectText(data);
    const std::string again = WriteProjectText(ReadProjectText(written));
    if (again != written) {
        std::fprintf(stderr, "project\n%s\nreads back as\n%s\n", written.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
