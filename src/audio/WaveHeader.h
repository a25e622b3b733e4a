#pragma once
// The header of a saved file, for every format a document has: 8- and 16-bit PCM with the
// 18-byte record (WriteWaveHeader), 24-bit and float with an extensible record, float with a
// "fact" chunk, and any of them as RF64 when the samples outgrow 32-bit sizes.
#include "audio/UWavFmt.h"
#include <cstddef>
#include <cstdint>

// The most bytes a header takes.
constexpr size_t MaxSaveHeaderSize = 128;

// The bytes of the header of a file of Fmt, RF64 or not: everything before the samples.
size_t SaveHeaderSize(const TWavFmt& Fmt, bool Rf64);

// Whether DataSize bytes of samples of Fmt need RF64: the RIFF size, which counts the header
// (less 8) and the samples with their pad byte, exceeds 32 bits.
bool NeedsRf64(const TWavFmt& Fmt, uint64_t DataSize);

// The pad byte that ends a data chunk of odd size: 1 for the extensible formats, 0 for 8- and
// 16-bit files, which have never had one.
uint64_t SavePadBytes(const TWavFmt& Fmt, uint64_t DataSize);

// Writes the header of a file of Fmt holding DataSize bytes of samples into Dest and returns
// its size. An RF64 header writes all ones in the 32-bit sizes and the sizes in "ds64".
size_t WriteSaveHeader(const TWavFmt& Fmt, uint8_t* Dest, uint64_t DataSize, bool Rf64);
