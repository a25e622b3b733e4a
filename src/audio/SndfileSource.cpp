#include "audio/SndfileSource.h"
#include "audio/AudioTexts.h"
#include "audio/Grov.h"
#include "audio/MpegDecoder.h"
#include "audio/WaveStreem.h"
#include <algorithm>
#include <cstring>
#include <sndfile.h>

namespace {

// Frames one call of the library decodes at most: the scratch holds this many.
constexpr int64_t ChunkFrames = 4096;

struct TKindRule {
    int Subtype;
    TDecodedKind Kind;
    uint16_t Bits;
    bool Lossy;
};

// What each encoding the sources take is presented as. Integers keep their width (companded
// 8-bit codes as the 16-bit values they stand for); lossy codecs decode to float.
constexpr TKindRule KindRules[] = {
    {SF_FORMAT_PCM_S8, TDecodedKind::U8, 8, false},
    {SF_FORMAT_PCM_U8, TDecodedKind::U8, 8, false},
    {SF_FORMAT_PCM_16, TDecodedKind::S16, 16, false},
    {SF_FORMAT_PCM_24, TDecodedKind::S24, 24, false},
    {SF_FORMAT_PCM_32, TDecodedKind::S32, 32, false},
    {SF_FORMAT_FLOAT, TDecodedKind::F32, 32, false},
    {SF_FORMAT_DOUBLE, TDecodedKind::F64, 64, false},
    {SF_FORMAT_ULAW, TDecodedKind::S16, 16, false},
    {SF_FORMAT_ALAW, TDecodedKind::S16, 16, false},
    {SF_FORMAT_VORBIS, TDecodedKind::F32, 32, true},
    {SF_FORMAT_OPUS, TDecodedKind::F32, 32, true},
    {SF_FORMAT_MPEG_LAYER_I, TDecodedKind::F32, 32, true},
    {SF_FORMAT_MPEG_LAYER_II, TDecodedKind::F32, 32, true},
    {SF_FORMAT_MPEG_LAYER_III, TDecodedKind::F32, 32, true},
};

// The containers sources come in besides WAV, which our own reader keeps.
constexpr int Containers[] = {SF_FORMAT_FLAC, SF_FORMAT_OGG, SF_FORMAT_MPEG,
                              SF_FORMAT_AIFF, SF_FORMAT_CAF, SF_FORMAT_W64};

// Frames dropped before a lossy source's anchor: more than a Vorbis packet's window (at most
// 8192 frames) and than the frames an MP3 decoder's bit reservoir and filter banks reach back,
// and 80 ms of Opus beyond the library's own pre-roll.
uint64_t PrerollOf(int Subtype) {
    return Subtype == SF_FORMAT_VORBIS ? 16384 : Subtype == SF_FORMAT_OPUS ? 3840 : 4608;
}

unsigned BytesOf(TDecodedKind K) {
    switch (K) {
    case TDecodedKind::U8:
        return 1;
    case TDecodedKind::S16:
        return 2;
    case TDecodedKind::S24:
        return 3;
    case TDecodedKind::S32:
    case TDecodedKind::F32:
        return 4;
    case TDecodedKind::F64:
        return 8;
    }
    return 0;
}

// The bytes of one decoded sample of the library's type for K.
unsigned ScratchBytesOf(TDecodedKind K) {
    switch (K) {
    case TDecodedKind::U8:
    case TDecodedKind::S16:
        return sizeof(short);
    case TDecodedKind::S24:
    case TDecodedKind::S32:
        return sizeof(int);
    case TDecodedKind::F32:
        return sizeof(float);
    case TDecodedKind::F64:
        return sizeof(double);
    }
    return 0;
}

// Lays Samples decoded samples out in the bytes of a WAV data chunk. The library gives integer
// samples left-aligned in its type, so every shift below is exact.
void LayOut(TDecodedKind K, const uint8_t* From, uint8_t* To, size_t Samples) {
    // x86-64 floats are little-endian, as the data chunk stores them.
    if (K == TDecodedKind::F32 || K == TDecodedKind::F64) {
        std::memcpy(To, From, Samples * BytesOf(K));
        return;
    }
    for (size_t i = 0; i < Samples; ++i) {
        switch (K) {
        case TDecodedKind::U8: {
            short s;
            std::memcpy(&s, From + i * sizeof s, sizeof s);
            To[i] = static_cast<uint8_t>((s >> 8) + 128);
            break;
        }
        case TDecodedKind::S16: {
            short s;
            std::memcpy(&s, From + i * sizeof s, sizeof s);
            PutLE16(To + 2 * i, static_cast<uint16_t>(s));
            break;
        }
        case TDecodedKind::S24: {
            int v;
            std::memcpy(&v, From + i * sizeof v, sizeof v);
            const auto u = static_cast<uint32_t>(v);
            To[3 * i] = static_cast<uint8_t>(u >> 8);
            To[3 * i + 1] = static_cast<uint8_t>(u >> 16);
            To[3 * i + 2] = static_cast<uint8_t>(u >> 24);
            break;
        }
        case TDecodedKind::S32: {
            int v;
            std::memcpy(&v, From + i * sizeof v, sizeof v);
            PutLE32(To + 4 * i, static_cast<uint32_t>(v));
            break;
        }
        case TDecodedKind::F32:
        case TDecodedKind::F64:
            break;
        }
    }
}

} // namespace

int64_t TFileCursor::Seek(int64_t Offset, int Whence) {
    const int64_t base = Whence == SEEK_CUR ? Position : Whence == SEEK_END ? Size : 0;
    if (base + Offset < 0) return -1;
    Position = base + Offset;
    return Position;
}

int64_t TFileCursor::Read(void* Dest, int64_t Count) {
    if (Count <= 0 || Position < 0) return 0;
    const size_t got = File->ReadAt(static_cast<uint64_t>(Position), static_cast<uint8_t*>(Dest),
                                    static_cast<size_t>(Count));
    Position += static_cast<int64_t>(got);
    return static_cast<int64_t>(got);
}

namespace {

// The sound-file library's decoder, reading the file through the source's descriptor.
class TSndfileDecoder : public TFrameDecoder {
public:
    TSndfileDecoder(const TFileHandle& File, uint64_t FileSize) {
        Cursor = {&File, static_cast<int64_t>(FileSize), 0};
        Handle = sf_open_virtual(&Io, SFM_READ, &Info, &Cursor);
    }
    ~TSndfileDecoder() override {
        if (Handle != nullptr) sf_close(Handle);
    }
    TSndfileDecoder(const TSndfileDecoder&) = delete;
    TSndfileDecoder& operator=(const TSndfileDecoder&) = delete;

    bool Opened() const { return Handle != nullptr; }
    const SF_INFO& Shape() const { return Info; }

    bool Seek(uint64_t Frame) override {
        return sf_seek(Handle, static_cast<sf_count_t>(Frame), SEEK_SET) ==
               static_cast<sf_count_t>(Frame);
    }
    // By the stream's start: the library decodes forward to a place close ahead instead of
    // seeking, which would carry the decoder's state over from the frames read before.
    bool Restart(uint64_t Frame) override { return (Frame == 0 || Seek(0)) && Seek(Frame); }

    int64_t Read(TDecodedKind Kind, void* Samples, int64_t Frames) override {
        switch (Kind) {
        case TDecodedKind::U8:
        case TDecodedKind::S16:
            return sf_readf_short(Handle, static_cast<short*>(Samples), Frames);
        case TDecodedKind::S24:
        case TDecodedKind::S32:
            return sf_readf_int(Handle, static_cast<int*>(Samples), Frames);
        case TDecodedKind::F32:
            return sf_readf_float(Handle, static_cast<float*>(Samples), Frames);
        case TDecodedKind::F64:
            return sf_readf_double(Handle, static_cast<double*>(Samples), Frames);
        }
        return 0;
    }

private:
    static TFileCursor& Of(void* User) { return *static_cast<TFileCursor*>(User); }
    static sf_count_t Length(void* User) { return Of(User).Size; }
    static sf_count_t SeekIo(sf_count_t Offset, int Whence, void* User) {
        return Of(User).Seek(Offset, Whence);
    }
    static sf_count_t ReadIo(void* Dest, sf_count_t Count, void* User) {
        return Of(User).Read(Dest, Count);
    }
    static sf_count_t WriteIo(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* User) { return Of(User).Position; }

    SF_VIRTUAL_IO Io{&Length, &SeekIo, &ReadIo, &WriteIo, &Tell};
    TFileCursor Cursor;
    SF_INFO Info{};
    SNDFILE* Handle = nullptr;
};

} // namespace

TSndfileReader::TSndfileReader() = default;

TSndfileReader::~TSndfileReader() = default;

std::unique_ptr<TSndfileReader> TSndfileReader::Open(const TFileHandle& File, uint64_t FileSize,
                                                     const char*& Refusal) {
    auto library = std::make_unique<TSndfileDecoder>(File, FileSize);
    const SF_INFO info = library->Shape();
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (!library->Opened() || std::find(std::begin(Containers), std::end(Containers), container) ==
                                  std::end(Containers)) {
        Refusal = MsgNotWave;
        return nullptr;
    }
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const auto rule = std::find_if(std::begin(KindRules), std::end(KindRules),
                                   [subtype](const TKindRule& k) { return k.Subtype == subtype; });
    const uint64_t blockAlign =
        rule == std::end(KindRules) ? 0 : uint64_t(rule->Bits / 8) * unsigned(info.channels);
    // As for WAV: one or two channels, 4,000 Hz to MaxSampleRate, a byte rate a 32-bit field
    // holds.
    if (rule == std::end(KindRules) || info.channels < 1 || info.channels > 2 ||
        info.samplerate < 4000 || unsigned(info.samplerate) > MaxSampleRate ||
        blockAlign * unsigned(info.samplerate) > UINT32_MAX || info.frames < 0 ||
        info.frames == SF_COUNT_MAX || !info.seekable) {
        Refusal = MsgUnsupportedFmt;
        return nullptr;
    }
    std::unique_ptr<TSndfileReader> r(new TSndfileReader);
    r->FrameCount = static_cast<uint64_t>(info.frames);
    if (container == SF_FORMAT_MPEG) {
        r->Decoder = OpenMpegDecoder(File, FileSize, r->FrameCount);
        if (r->Decoder == nullptr) {
            Refusal = MsgNotWave;
            return nullptr;
        }
    } else {
        r->Decoder = std::move(library);
    }
    r->Kind = rule->Kind;
    r->Channels = static_cast<uint16_t>(info.channels);
    r->Fmt.SetChannels(r->Channels);
    r->Fmt.SetSamplesPerSec(static_cast<uint32_t>(info.samplerate));
    r->Fmt.SetBitsPerSample(rule->Bits);
    r->Fmt.SetFloat(r->Kind == TDecodedKind::F32 || r->Kind == TDecodedKind::F64);
    r->Anchored = rule->Lossy;
    r->Preroll = rule->Lossy ? PrerollOf(subtype) : 0;
    r->Place = UnknownPlace;
    return r;
}

bool TSndfileReader::Seek(uint64_t Target) {
    Place = UnknownPlace;
    TailFrames = 0;
    if (!Anchored) {
        if (!Decoder->Seek(Target)) return false;
        Place = Target;
        return true;
    }
    const uint64_t anchor = Target - Target % AnchorFrames;
    const uint64_t from = anchor > Preroll ? anchor - Preroll : 0;
    if (!Decoder->Restart(from)) return false;
    Place = from;
    Span = anchor / AnchorFrames;
    const auto drop = static_cast<int64_t>(Target - from);
    return drop == 0 || Decode(nullptr, drop) == drop;
}

int64_t TSndfileReader::Decode(uint8_t* Dest, int64_t Count) {
    const size_t sampleBytes = ScratchBytesOf(Kind);
    if (Scratch.empty()) Scratch.resize(static_cast<size_t>(ChunkFrames) * Channels * sampleBytes);
    const unsigned align = BytesOf(Kind) * Channels;
    int64_t done = 0;
    while (done < Count) {
        const int64_t want = std::min(ChunkFrames, Count - done);
        const int64_t got = Decoder->Read(Kind, Scratch.data(), want);
        if (got <= 0) break;
        if (Dest != nullptr)
            LayOut(Kind, Scratch.data(), Dest + static_cast<size_t>(done) * align,
                   static_cast<size_t>(got) * Channels);
        done += got;
        if (got < want) break;
    }
    Place = done == Count ? Place + static_cast<uint64_t>(done) : UnknownPlace;
    KeepTail(Dest, static_cast<uint64_t>(done));
    return done;
}

void TSndfileReader::KeepTail(const uint8_t* Decoded, uint64_t Frames) {
    const unsigned align = Fmt.nBlockAlign();
    if (Decoded == nullptr || Place == UnknownPlace) {
        TailFrames = 0;
        return;
    }
    if (Tail.empty()) Tail.resize(static_cast<size_t>(TailLimit) * align);
    // The last TailLimit frames of what the tail held and what was decoded after it.
    const uint64_t kept = std::min(TailFrames, TailLimit - std::min(Frames, TailLimit));
    const uint64_t taken = std::min(Frames, TailLimit);
    std::memmove(Tail.data(), Tail.data() + (TailFrames - kept) * align, kept * align);
    std::memcpy(Tail.data() + kept * align, Decoded + (Frames - taken) * align, taken * align);
    TailFrames = kept + taken;
}

size_t TSndfileReader::ReadAt(uint64_t Offset, uint8_t* Dest, size_t Count) {
    const unsigned align = Fmt.nBlockAlign();
    uint64_t frame = Offset / align;
    size_t skip = static_cast<size_t>(Offset % align);
    size_t done = 0;
    while (done < Count && frame < FrameCount) {
        // A read that starts a little before the decoder's place takes those frames from the
        // ones decoded last: a reader walking on asks again for the end of its last read.
        if (frame < Place && Place - frame <= TailFrames) {
            const size_t at = static_cast<size_t>(TailFrames - (Place - frame)) * align + skip;
            const size_t n = std::min(static_cast<size_t>(TailFrames) * align - at, Count - done);
            std::memcpy(Dest + done, Tail.data() + at, n);
            done += n;
            frame = Place;
            skip = 0;
            continue;
        }
        // Reads on where the last one ended, except across an anchor of a lossy source.
        const bool onward = Place == frame && (!Anchored || frame / AnchorFrames == Span);
        if (!onward && !Seek(frame)) break;
        uint64_t frames = std::min<uint64_t>((skip + Count - done) / align, FrameCount - frame);
        if (Anchored) frames = std::min(frames, (Span + 1) * AnchorFrames - frame);
        if (skip == 0 && frames > 0) {
            const int64_t got = Decode(Dest + done, static_cast<int64_t>(frames));
            done += static_cast<size_t>(got) * align;
            frame += static_cast<uint64_t>(got);
            if (static_cast<uint64_t>(got) < frames) break;
        } else {
            // A frame cut by the read's start or end.
            CutFrame.resize(align);
            if (Decode(CutFrame.data(), 1) != 1) break;
            const size_t n = std::min<size_t>(align - skip, Count - done);
            std::memcpy(Dest + done, CutFrame.data() + skip, n);
            done += n;
            skip = 0;
            ++frame;
        }
    }
    return done;
}
