#pragma once
// What a decoded source asks of a decoding library: to be placed at a frame, and to decode on
// from there. The sound-file library serves every format; MPEG audio has a decoder of its own
// (MpegDecoder.h).
#include <cstddef>
#include <cstdint>

class TFileHandle;

// How a decoded sample is fetched from the library and laid out in the presented bytes.
enum class TDecodedKind : uint8_t { U8, S16, S24, S32, F32, F64 };

// Thread: any one thread at a time (the source's ReadLock).
class TFrameDecoder {
public:
    virtual ~TFrameDecoder() = default;
    // Places the decoder so that the next frame it gives is Frame, from wherever it stands.
    virtual bool Seek(uint64_t Frame) = 0;
    // The same, leaving the decoder in a state that depends on Frame alone, whatever was
    // decoded before.
    virtual bool Restart(uint64_t Frame) = 0;
    // Decodes up to Frames frames on into Samples, as the library's samples for Kind: short for
    // 8 and 16 bits, int for 24 and 32 (both left-aligned), float, double. Returns the frames
    // decoded, fewer at the end of the sound or where the file no longer decodes.
    virtual int64_t Read(TDecodedKind Kind, void* Samples, int64_t Frames) = 0;
};

// A place in a source's file for a library that reads like read(2) and lseek(2): each decoder
// has its own, and reads go by position through the source's one descriptor.
struct TFileCursor {
    const TFileHandle* File = nullptr;
    int64_t Size = 0;
    int64_t Position = 0;

    // Where Whence (SEEK_SET, SEEK_CUR, SEEK_END) and Offset lead; -1 before the start.
    int64_t Seek(int64_t Offset, int Whence);
    // Reads up to Count bytes on from Position.
    int64_t Read(void* Dest, int64_t Count);
};
