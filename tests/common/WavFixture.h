#pragma once
// Writing WAV files for tests: canonical ones, and ones with odd chunks or broken headers.
#include "audio/UWavFmt.h"
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testwav {

using Bytes = std::vector<uint8_t>;

struct Chunk {
    std::string Id;                     // four characters
    Bytes Body;                         // written as is, a pad byte added when odd-sized
    std::optional<uint32_t> Declared{}; // size written into the header, if not the body's
};

Chunk FmtChunk(uint16_t Channels, uint32_t Rate, uint16_t Bits, uint32_t Size = 16,
               uint16_t Tag = 1);
Chunk Data(Bytes Samples, std::optional<uint32_t> Declared = std::nullopt);
Chunk Other(const std::string& Id, size_t Size, uint8_t Fill = 0x55);

// "RIFF" size "WAVE" and the chunks; RiffId/Form replace the two ids for broken files.
Bytes Riff(const std::vector<Chunk>& Chunks, const std::string& RiffId = "RIFF",
           const std::string& Form = "WAVE");
// Tag 3 for float samples.
Bytes Canonical(uint16_t Channels, uint32_t Rate, uint16_t Bits, const Bytes& Samples,
                uint16_t Tag = 1);

// A format from its three settable fields.
inline TWavFmt Format(uint16_t Channels, uint32_t Rate, uint16_t Bits) {
    return MakeWavFmt(Channels, Rate, Bits);
}

// 16-bit samples as little-endian bytes.
Bytes Pcm16(const std::vector<int16_t>& Samples);
// Frames of a recognisable pattern: sample value depends on frame index and channel. Integer
// samples of 8 to 32 bits.
Bytes Pattern(uint16_t Channels, uint16_t Bits, uint32_t Frames, uint32_t Seed = 1);
// The same for 32-bit float samples, between -1.25 and 1.25 (beyond full scale too).
Bytes FloatPattern(uint16_t Channels, uint32_t Frames, uint32_t Seed = 1);

// Writes Contents to Path, replacing any file there.
void WriteFile(const std::string& Path, const Bytes& Contents);
// The whole file; empty when it cannot be read.
Bytes ReadFile(const std::string& Path);
// The body of a WAV file's "data" chunk, found by walking its chunks as any reader does;
// throws std::runtime_error when there is none.
Bytes DataChunk(const std::string& Path);
// A canonical file whose DataSize bytes of sound are a hole in the file, so that a file of
// gigabytes costs no disk.
void WriteSparse(const std::string& Path, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                 uint32_t DataSize);

// A canonical file of Seconds of the patterns above, integers or float as Fmt says, written a
// second at a time: gigabytes of real bytes (in the page cache once written) without holding
// them in memory.
void WriteLong(const std::string& Path, const TWavFmt& Fmt, uint32_t Seconds);

// A temporary folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& Name) const { return (Dir / Name).string(); }
    std::string Write(const std::string& Name, const Bytes& Contents) const;

private:
    std::filesystem::path Dir;
};

} // namespace testwav
