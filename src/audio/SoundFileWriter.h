#pragma once
// The mix written in a format the sound-file library encodes (FLAC, Ogg Vorbis, Opus, MP3),
// block by block, through a sink the caller owns: the document hands it the file that
// replaces the target once complete.
#include "audio/UWavFmt.h"
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sf_private_tag; // the library's SNDFILE

// The types a mix is saved as. WAV is written by the document itself.
enum class TMixFileType : uint8_t { Wav, Flac, Vorbis, Opus, Mp3 };

// Where the encoded bytes go: written at the current place, which a seek moves.
class TByteSink {
public:
    virtual bool Write(const uint8_t* Data, uint64_t Count) = 0;
    virtual bool Seek(uint64_t Position) = 0;

protected:
    ~TByteSink() = default;
};

// What each type's setting means, its range and its default: FLAC's compression level (0 to
// 8), Vorbis's quality (0 to 10, as oggenc's -q), Opus's and MP3's bit rate in kbps (MP3 at a
// constant rate).
struct TEncoderSettingRange {
    int Least;
    int Most;
    int Default;
};
TEncoderSettingRange EncoderSettingRange(TMixFileType Type);

// Thread: the one that made it (the GUI thread, while saving).
class TSoundFileWriter {
public:
    ~TSoundFileWriter();
    TSoundFileWriter(const TSoundFileWriter&) = delete;
    TSoundFileWriter& operator=(const TSoundFileWriter&) = delete;

    // Why Type cannot hold a mix in Format (a rate the encoder does not take), or null.
    static const char* Refusal(TMixFileType Type, const TWavFmt& Format);

    // Starts a file of Type for blocks in Format (8, 16 or 24 bits, or 32-bit float) with the
    // given setting, held within its range. Null, with Reason, when the library refuses.
    // FLAC keeps integer mixes as they are and a float mix as 24 bits, converted as every
    // float sample is (SampleConvert.h); the lossy encoders take floats, integers scaled by
    // 2^(bits-1).
    static std::unique_ptr<TSoundFileWriter> Open(TByteSink& Sink, TMixFileType Type, int Setting,
                                                  const TWavFmt& Format, std::string& Reason);

    // Encodes Frames frames of Block, in the format given at Open.
    bool Write(const uint8_t* Block, uint64_t Frames);
    // Encodes what the encoder still holds and completes the file's headers. False when
    // anything failed since Open.
    bool Close();
    // What the library said of a failure; empty where the sink failed, which says why itself.
    const std::string& Reason() const { return Why; }

private:
    TSoundFileWriter(TByteSink& Sink, TMixFileType Type, const TWavFmt& Format);
    bool Fail(const std::string& What);

    struct TIo;
    std::unique_ptr<TIo> Io;
    TMixFileType Type;
    TWavFmt Fmt;
    sf_private_tag* Handle = nullptr;
    std::vector<int> Ints;
    std::vector<float> Floats;
    std::vector<uint8_t> Converted;
    bool Failed = false;
    std::string Why;
};
