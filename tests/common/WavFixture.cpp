/*
 * Builds WAV files as bytes, writes them to disk and takes the sample bytes back out of them.
 * FmtChunk and Data make chunks, Riff lays them out one after another with their size fields, and
 * Canonical and WriteSparse build on that. With a 16-byte format chunk the samples begin at byte
 * 44, an offset WriteLong counts on when it fills a sparse file in place. The sample patterns
 * depend on their arguments alone, so a test can make the same sound again to compare.
 */
#include "WavFixture.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testwav {
namespace {
void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(Bytes& b, const std::string& id) {
    // Character by character: g++ 12 at -O3 takes an insert here for an overflow.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(id[static_cast<size_t>(i)]));
}
} // namespace

Chunk FmtChunk(uint16_t Channels, uint32_t Rate, uint16_t Bits, uint32_t Size, uint16_t Tag) {
    Bytes r;
    const uint16_t align = static_cast<uint16_t>(Channels * (Bits / 8));
    Put16(r, Tag);
    Put16(r, Channels);
    Put32(r, Rate);
    Put32(r, Rate * align);
    Put16(r, align);
    Put16(r, Bits);
    // This zero brings the body to 18 bytes. A Size of 16 cuts it off again, 18 keeps it, and 40
    // adds 22 filler bytes after it.
    Put16(r, 0);
    r.resize(Size, 0xAB);
    return {"fmt ", r};
}

Chunk Data(Bytes Samples, std::optional<uint32_t> Declared) {
    return {"data", std::move(Samples), Declared};
}

Chunk Other(const std::string& Id, size_t Size, uint8_t Fill) {
    return {Id, Bytes(Size, Fill)};
}

Bytes Riff(const std::vector<Chunk>& Chunks, const std::string& RiffId, const std::string& Form) {
    Bytes body;
    PutId(body, Form);
    for (const auto& c : Chunks) {
        PutId(body, c.Id);
        // A declared size is written as it stands, whatever the body holds; WriteSparse uses this
        // to announce samples that it adds afterwards.
        Put32(body, c.Declared.value_or(static_cast<uint32_t>(c.Body.size())));
        body.insert(body.end(), c.Body.begin(), c.Body.end());
        // An odd body takes a pad byte that its size field leaves out. The data chunk takes none.
        if (c.Body.size() % 2 == 1 && c.Id != "data") body.push_back(0);
    }
    Bytes out;
    PutId(out, RiffId);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Canonical(uint16_t Channels, uint32_t Rate, uint16_t Bits, const Bytes& Samples,
                uint16_t Tag) {
    return Riff({FmtChunk(Channels, Rate, Bits, 16, Tag), Data(Samples)});
}

Bytes Pcm16(const std::vector<int16_t>& Samples) {
    Bytes b;
    for (int16_t s : Samples)
        Put16(b, static_cast<uint16_t>(s));
    return b;
}

Bytes Pattern(uint16_t Channels, uint16_t Bits, uint32_t Frames, uint32_t Seed) {
    Bytes b;
    uint32_t x = Seed * 2654435761u + 12345u;
    for (uint32_t f = 0; f < Frames; ++f)
        for (uint16_t c = 0; c < Channels; ++c) {
            // At 16 bits the shifts below are 16 and then 24, so the low byte comes first. Bits
            // must not pass 32, or a shift would turn negative.
            x = x * 1664525u + 1013904223u;
            // The top bits of x, which vary most.
            for (int k = Bits / 8 - 1; k >= 0; --k)
                b.push_back(static_cast<uint8_t>(x >> (24 - 8 * k)));
        }
    return b;
}

Bytes FloatPattern(uint16_t Channels, uint32_t Frames, uint32_t Seed) {
    Bytes b;
    uint32_t x = Seed * 2654435761u + 12345u;
    for (uint64_t i = 0; i < uint64_t{Frames} * Channels; ++i) {
        x = x * 1664525u + 1013904223u;
        // The divisor is less than 2^31, so values reach about 1.25 either way, past full scale.
        const float v = static_cast<float>(static_cast<int32_t>(x)) / 1717986918.0f;
        uint32_t u;
        std::memcpy(&u, &v, 4);
        Put32(b, u);
    }
    return b;
}

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sorvane-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    Dir = tmpl;
}

TempDir::~TempDir() {
    // With an error code to fill, remove_all reports a failed removal there instead of throwing
    // out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
}

void WriteFile(const std::string& Path, const Bytes& Contents) {
    std::ofstream f(Path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(Contents.data()),
            static_cast<std::streamsize>(Contents.size()));
    if (!f) throw std::runtime_error("cannot write " + Path);
}

Bytes ReadFile(const std::string& Path) {
    // A file that cannot be opened gives no bytes rather than an exception.
    std::ifstream in(Path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes DataChunk(const std::string& Path) {
    const Bytes file = ReadFile(Path);
    // Skips the RIFF id, the size and the form. In a canonical file the format chunk at 12 then
    // leads to 12 + 8 + 16 = 36, where the data chunk starts.
    size_t at = 12;
    while (at + 8 <= file.size()) {
        const std::string id(file.begin() + static_cast<std::ptrdiff_t>(at),
                             file.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const uint32_t size = GetLE32(file.data() + at + 4);
        const size_t body = at + 8;
        if (id == "data") {
            const size_t end = std::min(file.size(), body + size);
            return Bytes(file.begin() + static_cast<std::ptrdiff_t>(body),
                         file.begin() + static_cast<std::ptrdiff_t>(end));
        }
        at = body + size + (size % 2);
    }
    throw std::runtime_error("no data chunk in " + Path);
}

void WriteSparse(const std::string& Path, uint16_t Channels, uint32_t Rate, uint16_t Bits,
                 uint32_t DataSize) {
    const Bytes header = Riff({FmtChunk(Channels, Rate, Bits), Data({}, DataSize)});
    WriteFile(Path, header);
    // The bytes added by growing the file read as zeros, so no buffer of DataSize bytes is needed.
    std::filesystem::resize_file(Path, header.size() + uint64_t{DataSize});
}

void WriteLong(const std::string& Path, const TWavFmt& Fmt, uint32_t Seconds) {
    WriteSparse(Path, Fmt.nChannels(), Fmt.nSamplesPerSec(), Fmt.wBitsPerSample(),
                Fmt.nAvgBytesPerSec() * Seconds);
    // Opened for reading as well, since opening for output alone would empty the file.
    std::fstream out(Path, std::ios::binary | std::ios::in | std::ios::out);
    if (Fmt.IsFloat()) {
        out.seekp(20); // the format tag of the canonical header
        out.put(3);
    }
    out.seekp(44);
    for (uint32_t s = 0; s < Seconds; ++s) {
        // Only one second of sound is held in memory at a time, and each second has its own seed
        // so that it differs from the others.
        const Bytes sound =
            Fmt.IsFloat()
                ? FloatPattern(Fmt.nChannels(), Fmt.nSamplesPerSec(), s + 1)
                : Pattern(Fmt.nChannels(), Fmt.wBitsPerSample(), Fmt.nSamplesPerSec(), s + 1);
        out.write(reinterpret_cast<const char*>(sound.data()),
                  static_cast<std::streamsize>(sound.size()));
    }
}

std::string TempDir::Write(const std::string& Name, const Bytes& Contents) const {
    const std::string p = Path(Name);
    WriteFile(p, Contents);
    return p;
}

} // namespace testwav
