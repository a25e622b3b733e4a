#include "audio/WaveStreem.h"
#include "audio/AudioTexts.h"
#include "audio/Errors.h"
#include "audio/Grov.h"
#include "audio/SndfileSource.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {
TWarningHandler& WarningHandler() {
    static TWarningHandler handler;
    return handler;
}

// Reads exactly Count bytes at Offset; false when the file ends first or the read fails.
bool ReadExact(const TFileHandle& File, uint64_t Offset, uint8_t* Dest, size_t Count) {
    return File.ReadAt(Offset, Dest, Count) == Count;
}

bool IdIs(const uint8_t* p, const char* id) {
    return std::memcmp(p, id, 4) == 0;
}

// What the header walk found, or why it refused the file. Format holds the encoding's tag
// (1 or 3) also where the file gave it as the sub-format of an extensible record.
struct ParsedHeader {
    const char* Refusal = nullptr;
    TWaveFormatRecord Format{};
    uint16_t ValidBits = 0; // of an extensible record; 0 elsewhere
    uint64_t DataOffset = 0;
    uint64_t DataSize = 0;
};

constexpr uint16_t WaveFormatExtensible = 0xFFFE;
// The sub-format GUID of an extensible record after its first two bytes, which hold the tag.
constexpr uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Reads a format chunk of Size bytes at Pos into h; an extensible record gives its
// sub-format's tag and its valid bits, an unknown sub-format a tag that nothing accepts.
bool ReadFormat(const TFileHandle& File, uint64_t Pos, uint32_t Size, ParsedHeader& h) {
    uint8_t rec[40] = {};
    if (!ReadExact(File, Pos, rec, std::min<uint32_t>(Size, 40))) return false;
    h.Format.wFormatTag = GetLE16(rec);
    h.Format.nChannels = GetLE16(rec + 2);
    h.Format.nSamplesPerSec = GetLE32(rec + 4);
    h.Format.nAvgBytesPerSec = GetLE32(rec + 8);
    h.Format.nBlockAlign = GetLE16(rec + 12);
    h.Format.wBitsPerSample = GetLE16(rec + 14);
    h.Format.cbSize = GetLE16(rec + 16);
    if (h.Format.wFormatTag == WaveFormatExtensible) {
        const bool whole = Size >= 40 && h.Format.cbSize >= 22;
        const uint16_t sub = GetLE16(rec + 24);
        const bool known = std::memcmp(rec + 26, SubFormatTail, sizeof SubFormatTail) == 0 &&
                           (sub == WaveFormatPcm || sub == WaveFormatFloat);
        h.Format.wFormatTag = whole && known ? sub : WaveFormatExtensible;
        h.ValidBits = GetLE16(rec + 18);
    }
    return true;
}

// Whether the file starts as a WAV file does: those are ours to read, or to refuse.
bool IsWaveFile(const TFileHandle& File) {
    uint8_t riff[4];
    return ReadExact(File, 0, riff, 4) &&
           (IdIs(riff, "RIFF") || IdIs(riff, "RF64") || IdIs(riff, "BW64"));
}

// A Wave64 file: the GUID of its "riff" mark, and the tail that the GUIDs of "wave" and of
// its chunks share after their four letters.
constexpr uint8_t W64Riff[16] = {0x72, 0x69, 0x66, 0x66, 0x2E, 0x91, 0xCF, 0x11,
                                 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr uint8_t W64Tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool W64IdIs(const uint8_t* Guid, const char* Name) {
    return IdIs(Guid, Name) && std::memcmp(Guid + 4, W64Tail, sizeof W64Tail) == 0;
}

uint64_t GetLE64(const uint8_t* p) {
    return uint64_t{GetLE32(p)} | (uint64_t{GetLE32(p + 4)} << 32);
}

// Walks a Wave64 file's chunks, each a GUID and a 64-bit size that counts its 24 bytes of
// header, the next one on an 8-byte boundary: the "fmt " chunk holds the record a WAV file's
// does, and "data" the sound. The sound-file library reads an extensible record of float
// samples as integers, so the PCM and float files that our reader takes are ours.
ParsedHeader ParseW64Header(const TFileHandle& File, uint64_t FileSize) {
    ParsedHeader h;
    h.Refusal = MsgNotWave;
    uint8_t head[40];
    if (!ReadExact(File, 0, head, sizeof head) || std::memcmp(head, W64Riff, 16) != 0 ||
        !W64IdIs(head + 24, "wave"))
        return h;
    bool haveFormat = false;
    for (uint64_t pos = sizeof head; pos < FileSize;) {
        uint8_t chunk[24];
        if (!ReadExact(File, pos, chunk, sizeof chunk)) return h;
        const uint64_t size = GetLE64(chunk + 16);
        if (size < sizeof chunk || size > FileSize - pos) {
            // A writer that could not go back leaves the sound's size open: it runs to the end.
            if (!W64IdIs(chunk, "data")) return h;
        }
        if (W64IdIs(chunk, "data")) {
            if (!haveFormat || pos + sizeof chunk > UINT32_MAX) return h;
            h.DataOffset = pos + sizeof chunk;
            h.DataSize = size >= sizeof chunk ? size - sizeof chunk : UINT64_MAX;
            h.Refusal = nullptr;
            return h;
        }
        if (W64IdIs(chunk, "fmt ") && !haveFormat) {
            if (size - sizeof chunk < 16 ||
                !ReadFormat(File, pos + sizeof chunk,
                            static_cast<uint32_t>(std::min<uint64_t>(size - sizeof chunk, 40)), h))
                return h;
            haveFormat = true;
        }
        pos += (size + 7) & ~uint64_t{7};
    }
    return h;
}

// Walks the chunks after "RIFF"/"WAVE" (or "RF64"/"BW64" and "WAVE"): takes the "fmt " chunk,
// an RF64 file's 64-bit sizes from "ds64", and stops at "data", skipping any other chunk
// ("fact", "LIST", "bext", "JUNK", ...) with its pad byte when odd-sized.
ParsedHeader ParseHeader(const TFileHandle& File, uint64_t FileSize) {
    ParsedHeader h;
    uint8_t riff[12];
    if (!ReadExact(File, 0, riff, 12) ||
        !(IdIs(riff, "RIFF") || IdIs(riff, "RF64") || IdIs(riff, "BW64")) ||
        !IdIs(riff + 8, "WAVE")) {
        h.Refusal = MsgNotWave;
        return h;
    }
    const bool wide = !IdIs(riff, "RIFF");
    bool haveFormat = false;
    bool haveSizes = false;
    uint64_t wideDataSize = 0;
    uint64_t pos = 12;
    for (;;) {
        uint8_t chunk[8];
        if (!ReadExact(File, pos, chunk, 8)) {
            h.Refusal = MsgNotWave;
            return h;
        }
        const uint32_t size = GetLE32(chunk + 4);
        pos += 8;
        if (IdIs(chunk, "data")) {
            if (!haveFormat || pos > UINT32_MAX) h.Refusal = MsgNotWave;
            h.DataOffset = pos;
            h.DataSize = size;
            // RF64 writes all ones here and the true size in "ds64".
            if (wide && size == UINT32_MAX) {
                if (!haveSizes) h.Refusal = MsgNotWave;
                h.DataSize = wideDataSize;
            }
            return h;
        }
        if (IdIs(chunk, "ds64") && wide && !haveSizes) {
            uint8_t sizes[16];
            if (size < 16 || !ReadExact(File, pos, sizes, 16)) {
                h.Refusal = MsgNotWave;
                return h;
            }
            wideDataSize = uint64_t{GetLE32(sizes + 8)} | (uint64_t{GetLE32(sizes + 12)} << 32);
            haveSizes = true;
        }
        if (IdIs(chunk, "fmt ") && !haveFormat) {
            if (size < 16) {
                h.Refusal = MsgUnsupportedFmt;
                return h;
            }
            if (!ReadFormat(File, pos, size, h)) {
                h.Refusal = MsgNotWave;
                return h;
            }
            haveFormat = true;
        }
        pos += uint64_t(size) + (size & 1u);
        if (pos > FileSize) {
            h.Refusal = MsgNotWave;
            return h;
        }
    }
}

// One or two channels of integer PCM of 8, 16, 24 or 32 bits or IEEE float of 32 or 64 bits,
// 4000 Hz to MaxSampleRate, valid bits of an extensible record within the container, and a byte
// rate that the 32-bit field of a saved file can hold.
bool SupportedFormat(const ParsedHeader& h) {
    const TWaveFormatRecord& f = h.Format;
    const uint16_t bits = f.wBitsPerSample;
    const bool pcm =
        f.wFormatTag == WaveFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool ieee = f.wFormatTag == WaveFormatFloat && (bits == 32 || bits == 64);
    if (!(pcm || ieee) || f.nChannels < 1 || f.nChannels > 2 || f.nSamplesPerSec < 4000 ||
        f.nSamplesPerSec > MaxSampleRate || h.ValidBits > bits)
        return false;
    const uint64_t blockAlign = uint64_t{f.nChannels} * (bits / 8u);
    return blockAlign * f.nSamplesPerSec <= UINT32_MAX;
}
} // namespace

void SetOpenWarningHandler(TWarningHandler Handler) {
    WarningHandler() = std::move(Handler);
}

void ShowOpenWarning(const std::string& Message, const std::string& FileName) {
    if (WarningHandler())
        WarningHandler()(Message, FileName);
    else
        std::cerr << FileName << ": " << Message << '\n';
}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept {
    if (this != &Other) {
        if (Fd >= 0) close(Fd);
        Fd = Other.Release();
    }
    return *this;
}

size_t TFileHandle::ReadAt(uint64_t Offset, uint8_t* Dest, size_t Count) const {
    size_t got = 0;
    while (got < Count) {
        const ssize_t r = pread(Fd, Dest + got, Count - got, static_cast<off_t>(Offset + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    return got;
}

TFileHandle::~TFileHandle() {
    if (Fd >= 0) close(Fd);
}

TSpinningMutex::TSpinningMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
    pthread_mutex_init(&Handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

TSpinningMutex::~TSpinningMutex() {
    pthread_mutex_destroy(&Handle);
}

void TSpinningMutex::lock() {
    pthread_mutex_lock(&Handle);
}

void TSpinningMutex::unlock() {
    pthread_mutex_unlock(&Handle);
}

TWavStream::TWavStream() = default;

TWavStream::~TWavStream() = default;

void TWavStream::Open(const std::string& Name) {
    struct stat st {};
    if (stat(Name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return;

    // Non-blocking, so that a named pipe given as a file cannot hang the program.
    TFileHandle file(open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file || fstat(file.Get(), &st) != 0) throw EFOpenError(Name);

    const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    // A Wave64 file of another encoding (mu-law, ...) goes to the library.
    ParsedHeader w64 = ParseW64Header(file, fileSize);
    const bool ownW64 = !w64.Refusal && SupportedFormat(w64);
    if (ownW64 || IsWaveFile(file)) {
        ParsedHeader h = ownW64 ? w64 : ParseHeader(file, fileSize);
        if (!h.Refusal && !SupportedFormat(h)) h.Refusal = MsgUnsupportedFmt;
        if (h.Refusal) {
            file = TFileHandle();
            ShowOpenWarning(h.Refusal, Name);
            return;
        }

        Fmt.SetChannels(h.Format.nChannels);
        Fmt.SetSamplesPerSec(h.Format.nSamplesPerSec);
        Fmt.SetBitsPerSample(h.Format.wBitsPerSample);
        // Valid bits below the container are read as the container: the low bits are zero.
        Fmt.SetFloat(h.Format.wFormatTag == WaveFormatFloat);

        // A declared size beyond the end of the file would promise sound that is not there.
        const uint64_t held = fileSize - std::min(fileSize, h.DataOffset);
        uint64_t size = h.DataSize;
        if (size > held) size = held - held % Fmt.nBlockAlign();

        DataOffset = static_cast<uint32_t>(h.DataOffset);
        DataSize = size;
        Decoder.reset();
        FileStream = std::move(file);
    } else {
        // The decoder reads through FileStream, which it must not outlive.
        FileStream = std::move(file);
        const char* refusal = nullptr;
        Decoder = TSndfileReader::Open(FileStream, fileSize, refusal);
        if (!Decoder) {
            FileStream = TFileHandle();
            ShowOpenWarning(refusal, Name);
            return;
        }
        Fmt.Assign(Decoder->Format());
        DataOffset = 0;
        DataSize = Decoder->Frames() * Fmt.nBlockAlign();
    }
    Length =
        QuantizeSec(static_cast<Extended>(DataSize / Fmt.nBlockAlign()) / Fmt.nSamplesPerSec());
    FileDevice = st.st_dev;
    FileInode = st.st_ino;
    FileName = Name;
}

size_t TWavStream::ReadSound(uint64_t Offset, uint8_t* Dest, size_t Count) {
    return Decoder ? Decoder->ReadAt(Offset, Dest, Count)
                   : FileStream.ReadAt(uint64_t(DataOffset) + Offset, Dest, Count);
}

uint32_t TWavStream::SecToByte(Extended s) const {
    return ::SecToByte(Fmt, s);
}

Extended TWavStream::ByteToSec(uint32_t b) const {
    return ::ByteToSec(b, Fmt);
}

bool TWavStream::IsSameFile(const std::string& Path) const {
    struct stat st {};
    return FileStream && stat(Path.c_str(), &st) == 0 && st.st_dev == FileDevice &&
           st.st_ino == FileInode;
}

TWavStream* TSourceList::Find(const std::string& Name) const {
    TWavStream* found = nullptr;
    for (const auto& s : Items)
        if (s && s->FileName == Name) found = s.get();
    return found;
}

TWavStream* TSourceList::Append(std::unique_ptr<TWavStream> Source) {
    Items.push_back(std::move(Source));
    return Items.back().get();
}

void TSourceList::Prune() {
    std::erase_if(Items, [](const auto& s) { return !s; });
}

void TSourceList::FreeAll() {
    for (auto& s : Items)
        s.reset();
    Items.clear();
}
