/*
 * Lays out what precedes the samples of a saved file: the RIFF or RF64 start, then "ds64", format,
 * "fact" and the data chunk's id and size, with "ds64" and "fact" only where needed. Extensible
 * picks the record for size, padding and writing alike. SaveHeaderSize must change together with
 * WriteSaveHeader, which builds the RIFF size from it.
 */
#include "audio/WaveHeader.h"
#include "audio/SampleConvert.h"
#include <cstring>

namespace {

constexpr uint16_t WaveFormatExtensible = 0xFFFE;
constexpr uint32_t AllOnes = 0xFFFFFFFF;
// Front left and right, or front centre.
constexpr uint32_t StereoMask = 0x3;
constexpr uint32_t MonoMask = 0x4;
constexpr uint8_t SubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr size_t Ds64Size = 8 + 28;
constexpr size_t FactSize = 8 + 4;

// 24-bit and float documents take the extensible record, as players expect of them.
bool Extensible(const TWavFmt& Fmt) {
    return Fmt.IsFloat() || Fmt.wBitsPerSample() > 16;
}

void PutId(uint8_t* p, const char* Id) {
    std::memcpy(p, Id, 4);
}

void PutLE64(uint8_t* p, uint64_t v) {
    PutLE32(p, static_cast<uint32_t>(v));
    PutLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

uint32_t Low32OrAllOnes(uint64_t v, bool Rf64) {
    return Rf64 || v > AllOnes ? AllOnes : static_cast<uint32_t>(v);
}

} // namespace

size_t SaveHeaderSize(const TWavFmt& Fmt, bool Rf64) {
    const size_t format = Extensible(Fmt) ? 40 : 18;
    // 16-bit PCM takes 12 + 8 + 18 + 8 = 46 bytes. Float as RF64 is the longest, 12 + 36 + 8 + 40
    // + 12 + 8 = 116, and must stay within MaxSaveHeaderSize.
    return 12 + (Rf64 ? Ds64Size : 0) + 8 + format + (Fmt.IsFloat() ? FactSize : 0) + 8;
}

bool NeedsRf64(const TWavFmt& Fmt, uint64_t DataSize) {
    // With 16-bit samples the header adds 38, so 4294967257 bytes still fit and one more needs
    // RF64.
    return SaveHeaderSize(Fmt, false) - 8 + DataSize + SavePadBytes(Fmt, DataSize) > AllOnes;
}

uint64_t SavePadBytes(const TWavFmt& Fmt, uint64_t DataSize) {
    return Extensible(Fmt) ? (DataSize & 1u) : 0;
}

size_t WriteSaveHeader(const TWavFmt& Fmt, uint8_t* Dest, uint64_t DataSize, bool Rf64) {
    if (!Extensible(Fmt) && !Rf64) {
        const size_t h = WriteWaveHeader(Fmt, Dest, static_cast<uint32_t>(DataSize));
        PutLE32(Dest + h, static_cast<uint32_t>(DataSize));
        return h + 4;
    }
    const size_t size = SaveHeaderSize(Fmt, Rf64);
    const uint64_t riffSize = size - 8 + DataSize + SavePadBytes(Fmt, DataSize);
    // A format of no channels or under 8 bits has a block align of 0, which must not divide.
    const uint64_t frames = Fmt.nBlockAlign() == 0 ? 0 : DataSize / Fmt.nBlockAlign();
    uint8_t* p = Dest;
    PutId(p, Rf64 ? "RF64" : "RIFF");
    PutLE32(p + 4, Low32OrAllOnes(riffSize, Rf64));
    PutId(p + 8, "WAVE");
    p += 12;
    if (Rf64) {
        PutId(p, "ds64");
        PutLE32(p + 4, 28);
        PutLE64(p + 8, riffSize);
        PutLE64(p + 16, DataSize);
        PutLE64(p + 24, frames);
        PutLE32(p + 32, 0); // no table of other chunks' sizes
        p += Ds64Size;
    }
    PutId(p, "fmt ");
    if (Extensible(Fmt)) {
        PutLE32(p + 4, 40);
        Fmt.WriteRecord(p + 8);
        // Has to follow WriteRecord, which put the plain tag here and 0 in cbSize. The 22 counts
        // the bytes after the 18-byte record: valid bits (2), channel mask (4) and sub-format
        // (16).
        PutLE16(p + 8, WaveFormatExtensible);
        PutLE16(p + 8 + 16, 22);
        PutLE16(p + 8 + 18, Fmt.wBitsPerSample()); // every bit valid
        PutLE32(p + 8 + 20, Fmt.nChannels() == 2 ? StereoMask : MonoMask);
        PutLE16(p + 8 + 24, Fmt.IsFloat() ? WaveFormatFloat : WaveFormatPcm);
        std::memcpy(p + 8 + 26, SubFormatTail, sizeof SubFormatTail);
        p += 8 + 40;
    } else {
        PutLE32(p + 4, 18);
        Fmt.WriteRecord(p + 8);
        p += 8 + 18;
    }
    if (Fmt.IsFloat()) {
        PutId(p, "fact");
        PutLE32(p + 4, 4);
        // Unlike the sizes, the frame count stays true in an RF64 file until it outgrows 32 bits
        // itself.
        PutLE32(p + 8, Low32OrAllOnes(frames, Rf64 && frames > AllOnes));
        p += FactSize;
    }
    PutId(p, "data");
    PutLE32(p + 4, Low32OrAllOnes(DataSize, Rf64));
    return size;
}
