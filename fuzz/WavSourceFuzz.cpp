// Opens each input as a WAV source, through a file in memory under a path as a user's file
// is opened, and reads all of it in the formats that playback, saving and drawing ask for.
#include "audio/UOnsetu.h"
#include "audio/UWavFmt.h"
#include "audio/WaveStreem.h"
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// One file for every input, rewritten each time: a file per input would cost more than the
// input's parse.
int InputFile() {
    static const int fd = [] {
        const int made = ::memfd_create("sorvane-fuzz.wav", MFD_CLOEXEC);
        if (made < 0) std::abort();
        return made;
    }();
    return fd;
}

void Put(const uint8_t* Data, size_t Size) {
    const int fd = InputFile();
    if (::ftruncate(fd, 0) != 0) std::abort();
    size_t done = 0;
    while (done < Size) {
        const ssize_t written = ::pwrite(fd, Data + done, Size - done, static_cast<off_t>(done));
        if (written <= 0) std::abort();
        done += static_cast<size_t>(written);
    }
}

// Reads the whole source into Target's format, block by block as playback does, then a span
// across its end and one before its start.
void ReadAll(TWavStream& Source, const TWavFmt& Target, std::vector<uint8_t>& Buffer) {
    constexpr Extended Block = 0.05L;
    Extended at = 0;
    while (at < Source.Length) {
        const Extended got = Source.ReadSpan(Buffer.data(), Target, at, Block);
        if (got <= 0) break;
        at += got;
    }
    Source.ReadSpan(Buffer.data(), Target, Source.Length - Block / 2, Block);
    Source.ReadSpan(Buffer.data(), Target, -Block / 2, Block);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetOpenWarningHandler([](const std::string&, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    Put(Data, Size);
    TWavStream source;
    source.Open("/proc/self/fd/" + std::to_string(InputFile()));
    if (!source.FileStream) return 0;
    // A block of the largest format asked for: 0.05 s of 96,000 Hz float mono, and room.
    static std::vector<uint8_t> buffer(64 * 1024);
    ReadAll(source, MakeWavFmt(2, 44100, 16), buffer);
    ReadAll(source, MakeWavFmt(1, 11025, 8), buffer); // the view's peaks
    ReadAll(source, MakeWavFmt(1, 22050, 16), buffer);
    ReadAll(source, MakeWavFmt(2, 48000, 24), buffer);
    ReadAll(source, MakeWavFmt(1, 96000, 32, true), buffer);
    return 0;
}
