/*
 * Encodes a mix, block by block, through libsndfile into a sink that the caller owns and must keep
 * alive as long as the writer. Open picks the library's format, hands it a virtual file over the
 * sink and turns the user's setting into a compression level. Write then converts each block to
 * left-aligned integers for FLAC or to floats for the lossy types, and Close lets the library
 * finish the file. The virtual file's failure flag is shared by all of these, so that a sink
 * failure is told apart from a library one. Write calls belong between Open and Close.
 */
#include "audio/SoundFileWriter.h"
#include "audio/AudioTexts.h"
#include "audio/SampleConvert.h"
#include <algorithm>
#include <array>
#include <cstring>
#include <sndfile.h>

namespace {

// The rates each encoder takes; libsndfile has no converter of its own.
constexpr std::array OpusRates = {8000u, 12000u, 16000u, 24000u, 48000u};
constexpr std::array Mp3Rates = {8000u,  11025u, 12000u, 16000u, 22050u,
                                 24000u, 32000u, 44100u, 48000u};

// Only an exact match counts: 44,100 Hz is refused for Opus although it lies between two rates
// that are taken.
template <size_t N> bool Takes(const std::array<unsigned, N>& Rates, uint32_t Rate) {
    return std::find(Rates.begin(), Rates.end(), Rate) != Rates.end();
}

// MP3 bit rates at a constant rate: MPEG-1 (32,000 Hz and above), MPEG-2 (16,000 Hz and
// above) and MPEG-2.5 each have a range of their own.
struct TBitRates {
    int Least;
    int Most;
};
// 22,050 Hz gives 8 to 160 kbps, so the limits tested must run from the highest rate down.
TBitRates Mp3BitRates(uint32_t Rate) {
    if (Rate >= 32000) return {32, 320};
    if (Rate >= 16000) return {8, 160};
    return {8, 64};
}

// A float mix has 32 bits and so falls to 24-bit FLAC, which has to agree with the conversion in
// Write. WAV gives 0, which is no format of the library.
int MajorFormat(TMixFileType Type, const TWavFmt& Format) {
    switch (Type) {
    case TMixFileType::Flac:
        return SF_FORMAT_FLAC | (Format.wBitsPerSample() == 8    ? SF_FORMAT_PCM_S8
                                 : Format.wBitsPerSample() == 16 ? SF_FORMAT_PCM_16
                                                                 : SF_FORMAT_PCM_24);
    case TMixFileType::Vorbis:
        return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case TMixFileType::Opus:
        return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case TMixFileType::Mp3:
        return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case TMixFileType::Wav:
        break;
    }
    return 0;
}

// The library's compression level (0 best, 1 smallest) that gives Setting. Each encoder maps
// the level back as libsndfile 1.2 does: FLAC level x 8 rounded; Vorbis quality 1 - level;
// Opus (1 - level) x 250,000 + 6,000 bps a channel, truncated; MP3 most - level x (most -
// least) kbps, truncated. The half added lands each truncation on the setting itself.
double CompressionOf(TMixFileType Type, int Setting, const TWavFmt& Format) {
    switch (Type) {
    case TMixFileType::Flac:
        return Setting / 8.0;
    case TMixFileType::Vorbis:
        return 1.0 - Setting / 10.0;
    case TMixFileType::Opus: {
        // The setting is for all channels together. 128 kbps in stereo is 64,000 bps a channel and
        // a level of 0.767998; mapped back, that is 64,000.5, truncated to 64,000. The clamp holds
        // what one channel cannot reach: 512 kbps in mono becomes level 0, which is 256,000 bps.
        const double perChannel = Setting * 1000.0 / Format.nChannels();
        return std::clamp(1.0 - (perChannel - 6000.0 + 0.5) / 250000.0, 0.0, 1.0);
    }
    case TMixFileType::Mp3: {
        const TBitRates rates = Mp3BitRates(Format.nSamplesPerSec());
        // The range offered to the user is that of the highest rates, so it is narrowed here: 192
        // kbps at 22,050 Hz becomes 160.
        const int rate = std::clamp(Setting, rates.Least, rates.Most);
        // 192 kbps at 44,100 Hz gives 127.5 / 288, which maps back to 192.5 and truncates to 192.
        // At the greatest rate the half makes the level negative, hence the clamp to 0.
        return std::clamp((rates.Most - rate - 0.5) / (rates.Most - rates.Least), 0.0, 1.0);
    }
    case TMixFileType::Wav:
        break;
    }
    return 0;
}

} // namespace

// Opus's ends are those of a stereo mix: 12 and 512 kbps are 6,000 and 256,000 bps a channel, the
// limits of the library's mapping.
TEncoderSettingRange EncoderSettingRange(TMixFileType Type) {
    switch (Type) {
    case TMixFileType::Flac:
        return {0, 8, 5}; // flac's own default
    case TMixFileType::Vorbis:
        return {0, 10, 5};
    case TMixFileType::Opus:
        return {12, 512, 128};
    case TMixFileType::Mp3:
        return {32, 320, 192};
    case TMixFileType::Wav:
        break;
    }
    return {0, 0, 0};
}

// The sink as the library's virtual file: it keeps the place and the length, since the sink
// only writes and seeks. A read (no encoder here asks for one) fails the file.
struct TSoundFileWriter::TIo {
    explicit TIo(TByteSink& Into) : Sink(Into) {}
    TByteSink& Sink;
    int64_t Position = 0;
    int64_t Length = 0;
    bool Failed = false;

    // User is the pointer given to sf_open_virtual, which has to be this same TIo.
    static TIo& Of(void* User) { return *static_cast<TIo*>(User); }
    static sf_count_t GetLength(void* User) { return Of(User).Length; }
    static sf_count_t Tell(void* User) { return Of(User).Position; }
    static sf_count_t Seek(sf_count_t Offset, int Whence, void* User) {
        TIo& io = Of(User);
        const int64_t base = Whence == SEEK_CUR ? io.Position : Whence == SEEK_END ? io.Length : 0;
        // A negative target is caught before the cast, which would turn it into a huge position.
        // Position moves only once the sink has moved, so the two stay in step.
        if (base + Offset < 0 || !io.Sink.Seek(static_cast<uint64_t>(base + Offset))) {
            io.Failed = true;
            return -1;
        }
        io.Position = base + Offset;
        return io.Position;
    }
    static sf_count_t Read(void*, sf_count_t, void* User) {
        Of(User).Failed = true;
        return 0;
    }
    static sf_count_t Write(const void* Data, sf_count_t Count, void* User) {
        TIo& io = Of(User);
        // The sink reports all or nothing, so a failed write counts as no bytes and leaves
        // Position and Length alone.
        if (Count < 0 ||
            !io.Sink.Write(static_cast<const uint8_t*>(Data), static_cast<uint64_t>(Count))) {
            io.Failed = true;
            return 0;
        }
        io.Position += Count;
        // Writing over earlier bytes must not shorten the file: 40 bytes written at 0 in a file of
        // 1,000 leave Length at 1,000.
        io.Length = std::max(io.Length, io.Position);
        return Count;
    }
    SF_VIRTUAL_IO Table{&GetLength, &Seek, &Read, &Write, &Tell};
};

TSoundFileWriter::TSoundFileWriter(TByteSink& Sink, TMixFileType FileType, const TWavFmt& Format)
    : Io(std::make_unique<TIo>(Sink)), Type(FileType) {
    Fmt.Assign(Format);
}

// Closing can still write through Io, which lives on until this body has ended. The result is lost
// here, so a caller who needs to know that the file is complete must call Close.
TSoundFileWriter::~TSoundFileWriter() {
    if (Handle != nullptr) sf_close(Handle);
}

// Open does not ask this itself; the caller does, to have a text of its own to show.
const char* TSoundFileWriter::Refusal(TMixFileType Type, const TWavFmt& Format) {
    if (Type == TMixFileType::Opus && !Takes(OpusRates, Format.nSamplesPerSec()))
        return MsgOpusRate;
    if (Type == TMixFileType::Mp3 && !Takes(Mp3Rates, Format.nSamplesPerSec())) return MsgMp3Rate;
    return nullptr;
}

std::unique_ptr<TSoundFileWriter> TSoundFileWriter::Open(TByteSink& Sink, TMixFileType Type,
                                                         int Setting, const TWavFmt& Format,
                                                         std::string& Reason) {
    std::unique_ptr<TSoundFileWriter> writer(new TSoundFileWriter(Sink, Type, Format));
    SF_INFO info{};
    info.samplerate = static_cast<int>(Format.nSamplesPerSec());
    info.channels = Format.nChannels();
    info.format = MajorFormat(Type, Format);
    // The library keeps the TIo's address for as long as the handle is open; being on the heap, it
    // stays put when the writer's pointer is moved.
    writer->Handle = sf_open_virtual(&writer->Io->Table, SFM_WRITE, &info, writer->Io.get());
    // Without a handle, the library's error is read with a null one.
    if (writer->Handle == nullptr) {
        Reason = sf_strerror(nullptr);
        return nullptr;
    }
    const TEncoderSettingRange range = EncoderSettingRange(Type);
    double level = CompressionOf(Type, std::clamp(Setting, range.Least, range.Most), Format);
    // The level worked out for MP3 stands for a constant bit rate, so the mode is set before it.
    if (Type == TMixFileType::Mp3) {
        int mode = SF_BITRATE_MODE_CONSTANT;
        sf_command(writer->Handle, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    }
    // The text is copied before the return destroys the writer and closes its handle.
    if (sf_command(writer->Handle, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level) != SF_TRUE) {
        Reason = sf_strerror(writer->Handle);
        return nullptr;
    }
    return writer;
}

// Only the first failure's text is kept, even an empty one: after a sink failure, a later library
// error does not replace it.
bool TSoundFileWriter::Fail(const std::string& What) {
    if (!Failed) Why = What;
    Failed = true;
    return false;
}

bool TSoundFileWriter::Write(const uint8_t* Block, uint64_t Frames) {
    if (Failed) return false;
    const uint64_t samples = Frames * Fmt.nChannels();
    const auto frames = static_cast<sf_count_t>(Frames);
    sf_count_t written = 0;
    if (Type == TMixFileType::Flac) {
        // Integers left-aligned in an int, as the library takes them.
        const uint8_t* from = Block;
        TSampleKind kind = SampleKindOf(Fmt);
        // FLAC holds no floats, so they become packed 24-bit samples, three bytes each, and go on
        // through the 24-bit case below.
        if (kind == TSampleKind::F32) {
            const TWavFmt deep = MakeWavFmt(Fmt.nChannels(), Fmt.nSamplesPerSec(), 24);
            Converted.resize(samples * 3);
            ConvertSamples(Fmt, deep, Block, Converted.data(), Frames);
            from = Converted.data();
            kind = TSampleKind::S24;
        }
        Ints.resize(samples);
        for (uint64_t i = 0; i < samples; ++i) {
            switch (kind) {
            case TSampleKind::U8:
                // Unsigned bytes are centred first: 0 becomes -128 and then the least int, 128
                // becomes 0. The shift is done unsigned, since a negative value is being moved.
                Ints[i] = static_cast<int>(static_cast<uint32_t>(from[i] - 128) << 24);
                break;
            case TSampleKind::S16:
                Ints[i] = static_cast<int>(uint32_t{GetLE16(from + 2 * i)} << 16);
                break;
            default: {
                // Low byte first: 01 02 03 becomes 0x03020100, with the sign bit of the third byte
                // on top.
                const uint8_t* p = from + 3 * i;
                Ints[i] = static_cast<int>((uint32_t{p[0]} << 8) | (uint32_t{p[1]} << 16) |
                                           (uint32_t{p[2]} << 24));
                break;
            }
            }
        }
        written = sf_writef_int(Handle, Ints.data(), frames);
    } else {
        Floats.resize(samples);
        const TWavFmt single = MakeWavFmt(Fmt.nChannels(), Fmt.nSamplesPerSec(), 32, true);
        ConvertSamples(Fmt, single, Block, reinterpret_cast<uint8_t*>(Floats.data()), Frames);
        written = sf_writef_float(Handle, Floats.data(), frames);
    }
    // The sink's own failure is the caller's to tell.
    if (Io->Failed) return Fail({});
    // A short count with a working sink is the encoder's own error, so the library's text is
    // given.
    if (written != frames) return Fail(sf_strerror(Handle));
    return true;
}

// A second call only repeats the outcome. The sink is checked after sf_close, because the last
// data and headers go out during it.
bool TSoundFileWriter::Close() {
    if (Handle == nullptr) return !Failed;
    const int closed = sf_close(Handle);
    // The handle is gone whatever sf_close returned; clearing it keeps the destructor from closing
    // it again.
    Handle = nullptr;
    if (Io->Failed) return Fail({});
    // No handle is left to ask, so the text comes from the error number.
    if (closed != 0) return Fail(sf_error_number(closed));
    return !Failed;
}
