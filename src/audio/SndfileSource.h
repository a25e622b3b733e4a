#pragma once
// Sources in the formats the sound-file library decodes (FLAC, Ogg Vorbis, Opus, MP3, AIFF,
// AIFF-C, CAF, W64): the decoded sound presented as the bytes of a WAV data chunk, so that the
// source's windows, conversions and frame picking serve every format alike.
#include "audio/FrameDecoder.h"
#include "audio/UWavFmt.h"
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One file decoded on demand. Never writes the file, never holds more of it than one read
// needs. Lossless formats seek exactly and read on from where the last read ended; lossy ones
// restart their decoder at fixed anchors (see docs/sources.md), so a frame decodes to the same
// value whatever was read before it.
// Thread: any one thread at a time; the source's ReadLock serialises every call but Open.
class TSndfileReader {
public:
    ~TSndfileReader();
    TSndfileReader(const TSndfileReader&) = delete;
    TSndfileReader& operator=(const TSndfileReader&) = delete;

    // Opens the file behind File (which stays the caller's and must outlive the reader).
    // Returns null and sets Refusal to the text to show when the library takes no such file,
    // or its sound is of a kind or shape that sources do not take.
    static std::unique_ptr<TSndfileReader> Open(const TFileHandle& File, uint64_t FileSize,
                                                const char*& Refusal);

    // The presented format: the file's own width where it is integer PCM (8-bit as unsigned
    // bytes), 32-bit float for lossy and float files, 64-bit float for double files.
    const TWavFmt& Format() const { return Fmt; }
    uint64_t Frames() const { return FrameCount; }

    // Reads up to Count bytes of the presented sound from byte Offset; fewer at its end or
    // where the file no longer decodes.
    // Thread: one at a time (the source's ReadLock).
    size_t ReadAt(uint64_t Offset, uint8_t* Dest, size_t Count);

    // Frames between two anchors of a lossy source.
    static constexpr uint64_t AnchorFrames = 65536;

private:
    TSndfileReader();
    // Places the decoder so that the next frame it gives is Target, restarting at Target's
    // anchor in a lossy source.
    bool Seek(uint64_t Target);
    // Decodes up to Count frames at the decoder's place into Dest in the presented layout, or
    // drops them where Dest is null.
    int64_t Decode(uint8_t* Dest, int64_t Count);
    // Keeps the last frames of Frames just decoded into Decoded (null: dropped) as the tail.
    void KeepTail(const uint8_t* Decoded, uint64_t Frames);

    std::unique_ptr<TFrameDecoder> Decoder;
    TWavFmt Fmt;
    TDecodedKind Kind = TDecodedKind::S16;
    uint16_t Channels = 0;
    uint64_t FrameCount = 0;
    bool Anchored = false;
    // Frames decoded and dropped before an anchor, so that the decoder's state is settled there.
    uint64_t Preroll = 0;
    // The anchor span the decoder restarted in: a lossy source's frames decode only from their
    // own span's anchor.
    uint64_t Span = 0;
    // The frame the decoder gives next; UnknownPlace after a failed seek or read.
    static constexpr uint64_t UnknownPlace = UINT64_MAX;
    uint64_t Place = UnknownPlace;
    // The library's samples before they are laid out, and a frame cut by a read's end;
    // allocated at the first read.
    std::vector<uint8_t> Scratch;
    std::vector<uint8_t> CutFrame;
    // The last TailFrames frames decoded, in the presented layout, ending at Place: at most
    // TailLimit frames (64 KiB of float stereo), allocated at the first read.
    static constexpr uint64_t TailLimit = 8192;
    std::vector<uint8_t> Tail;
    uint64_t TailFrames = 0;
};
