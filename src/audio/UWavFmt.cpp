/*
 * Keeps the derived fields of a wave format in step with the settable ones, and turns a format
 * into header bytes or silence. Every setter ends in UpdateDerived, so the setters can run in any
 * order and leave the same record. WriteWaveHeader sets the chunk ids and sizes around the bytes
 * of WriteRecord, and FillSilence takes its byte count from the block align.
 */
#include "audio/UWavFmt.h"
#include <cstring>

TWavFmt::TWavFmt() {
    Rec.nChannels = 1;
    Rec.nSamplesPerSec = 22050;
    Rec.wBitsPerSample = 8;
    UpdateDerived();
}

void TWavFmt::SetChannels(uint16_t value) {
    Rec.nChannels = value;
    UpdateDerived();
}

void TWavFmt::SetSamplesPerSec(uint32_t value) {
    Rec.nSamplesPerSec = value;
    UpdateDerived();
}

void TWavFmt::SetBitsPerSample(uint16_t value) {
    Rec.wBitsPerSample = value;
    UpdateDerived();
}

void TWavFmt::SetFloat(bool value) {
    Float = value;
    UpdateDerived();
}

void TWavFmt::Assign(const TWavFmt& Other) {
    SetChannels(Other.nChannels());
    SetSamplesPerSec(Other.nSamplesPerSec());
    SetBitsPerSample(Other.wBitsPerSample());
    SetFloat(Other.IsFloat());
}

void TWavFmt::UpdateDerived() {
    Rec.wFormatTag = Float ? WaveFormatFloat : WaveFormatPcm;
    // Must come before the byte rate, which is built on it: 16 bits and 2 channels give 4 bytes a
    // frame, and at 44100 Hz 176400 bytes a second.
    Rec.nBlockAlign = static_cast<uint16_t>((Rec.wBitsPerSample / 8) * Rec.nChannels);
    Rec.nAvgBytesPerSec = uint32_t(Rec.nBlockAlign) * Rec.nSamplesPerSec;
    Rec.cbSize = 0;
}

void TWavFmt::WriteRecord(uint8_t* Dest) const {
    PutLE16(Dest + 0, Rec.wFormatTag);
    PutLE16(Dest + 2, Rec.nChannels);
    PutLE32(Dest + 4, Rec.nSamplesPerSec);
    PutLE32(Dest + 8, Rec.nAvgBytesPerSec);
    PutLE16(Dest + 12, Rec.nBlockAlign);
    PutLE16(Dest + 14, Rec.wBitsPerSample);
    PutLE16(Dest + 16, Rec.cbSize);
}

TWavFmt MakeWavFmt(uint16_t Channels, uint32_t Rate, uint16_t Bits, bool Float) {
    TWavFmt f;
    f.SetChannels(Channels);
    f.SetSamplesPerSec(Rate);
    f.SetBitsPerSample(Bits);
    f.SetFloat(Float);
    return f;
}

size_t WriteWaveHeader(const TWavFmt& Fmt, uint8_t* Dest, uint32_t DataSize) {
    const uint8_t ids[][4] = {
        {'R', 'I', 'F', 'F'}, {'W', 'A', 'V', 'E'}, {'f', 'm', 't', ' '}, {'d', 'a', 't', 'a'}};
    auto putId = [&](size_t at, const uint8_t* id) {
        for (int i = 0; i < 4; ++i)
            Dest[at + i] = id[i];
    };
    putId(0, ids[0]);
    // The RIFF size leaves out its own first 8 bytes: "WAVE" (4), the format chunk (26) and the
    // data chunk's id and size (8) make the 38.
    PutLE32(Dest + 4, DataSize + 38);
    putId(8, ids[1]);
    putId(12, ids[2]);
    PutLE32(Dest + 16, 18);
    Fmt.WriteRecord(Dest + 20);
    putId(38, ids[3]);
    return 42;
}

void FillSilence(uint8_t* Buffer, const TWavFmt& Fmt, int64_t Frames) {
    // Also keeps a negative count from becoming a huge size_t below.
    if (Frames <= 0) return;
    const size_t bytes = static_cast<size_t>(Frames) * Fmt.nBlockAlign();
    std::memset(Buffer, Fmt.wBitsPerSample() == 8 ? 128 : 0, bytes);
}
