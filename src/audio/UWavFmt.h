#pragma once
#include <cstddef>
#include <cstdint>

// The 18-byte PCM format record as it stands in a WAV file, little-endian, no padding.
#pragma pack(push, 1)
struct TWaveFormatRecord {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormatRecord) == 18);

// Format tags of the record: integer PCM, and IEEE float samples.
constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatFloat = 3;

// One PCM format. Stores any values unchecked; the derived fields follow the settable ones.
// Samples are integers unless the format is set to float (32 or 64 bits).
class TWavFmt {
public:
    TWavFmt();

    uint16_t nChannels() const { return Rec.nChannels; }
    uint32_t nSamplesPerSec() const { return Rec.nSamplesPerSec; }
    uint16_t wBitsPerSample() const { return Rec.wBitsPerSample; }
    uint16_t nBlockAlign() const { return Rec.nBlockAlign; }
    uint32_t nAvgBytesPerSec() const { return Rec.nAvgBytesPerSec; }
    bool IsFloat() const { return Float; }

    void SetChannels(uint16_t value);
    void SetSamplesPerSec(uint32_t value);
    void SetBitsPerSample(uint16_t value);
    void SetFloat(bool value);

    // Writes channels, then rate, then width and encoding of Other through the setters.
    void Assign(const TWavFmt& Other);

    const TWaveFormatRecord& Record() const { return Rec; }
    // The record in file byte order (little-endian), whatever the host.
    void WriteRecord(uint8_t* Dest) const;

private:
    void UpdateDerived();
    TWaveFormatRecord Rec{};
    bool Float = false;
};

// A format of the given channels, rate and width, set in that order.
TWavFmt MakeWavFmt(uint16_t Channels, uint32_t Rate, uint16_t Bits, bool Float = false);

// Writes the 42 bytes of a RIFF/WAVE header up to and including the "data" id;
// the caller writes the data size right after. Returns 42.
size_t WriteWaveHeader(const TWavFmt& Fmt, uint8_t* Dest, uint32_t DataSize);

// Little-endian helpers shared by the header writer and the WAV reader.
inline void PutLE16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t GetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Writes Frames frames of silence in Fmt: 128 for 8-bit samples, zero bytes for every other
// width (0 and 0.0).
void FillSilence(uint8_t* Buffer, const TWavFmt& Fmt, int64_t Frames);
