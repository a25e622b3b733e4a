#include "audio/SndfileSource.h"
#include "audio/AudioTexts.h"
#include "audio/WaveStreem.h"
#include <algorithm>
#include <cstring>
#include <sndfile.h>
#include <type_traits>

// The library's handle type is SNDFILE, a typedef of this tag.
static_assert(std::is_same_v<SNDFILE, sf_private_tag>);

namespace {

// Frames one call of the library decodes at most: the scratch holds this many.
constexpr int64_t ChunkFrames = 4096;

struct TKindRule {
    int Subtype;
    TDecodedKind Kind;
    uint16_t Bits;
    bool Lossy;
};

// What each encoding the sources take is presented as. Integers keep their width (20-bit ALAC
// in 24 bits, companded 8-bit codes as the 16-bit values they stand for); lossy codecs decode
// to float.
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
    {SF_FORMAT_ALAC_16, TDecodedKind::S16, 16, false},
    {SF_FORMAT_ALAC_20, TDecodedKind::S24, 24, false},
    {SF_FORMAT_ALAC_24, TDecodedKind::S24, 24, false},
    {SF_FORMAT_ALAC_32, TDecodedKind::S32, 32, false},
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

// The first bytes of an MPEG audio file's sound, after an ID3v2 tag.
uint64_t MpegSoundStart(const TFileHandle& File) {
    uint8_t tag[10];
    if (File.ReadAt(0, tag, sizeof tag) != sizeof tag || std::memcmp(tag, "ID3", 3) != 0) return 0;
    const uint64_t size = (uint64_t{tag[6] & 0x7Fu} << 21) | (uint64_t{tag[7] & 0x7Fu} << 14) |
                          (uint64_t{tag[8] & 0x7Fu} << 7) | (tag[9] & 0x7Fu);
    return 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);
}

// Whether an MPEG file's first frame carries a Xing or Info header that counts its frames:
// the decoder's length is then exact, else it is an estimate from the file's size.
bool MpegCountsFrames(const TFileHandle& File) {
    uint8_t head[4096];
    const size_t got = File.ReadAt(MpegSoundStart(File), head, sizeof head);
    for (size_t i = 0; i + 4 <= got; ++i) {
        const uint8_t* h = head + i;
        const unsigned version = (h[1] >> 3) & 3u, layer = (h[1] >> 1) & 3u;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer == 0 ||
            (h[2] >> 4) == 15 || ((h[2] >> 2) & 3u) == 3)
            continue;
        if (layer != 1) return false; // not layer III: no such header
        const bool mono = (h[3] >> 6) == 3, first = version == 3;
        const size_t side = first ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const size_t at = i + 4 + ((h[1] & 1) == 0 ? 2 : 0) + side;
        if (at + 8 > got) return false;
        const uint8_t* x = head + at;
        return (std::memcmp(x, "Xing", 4) == 0 || std::memcmp(x, "Info", 4) == 0) &&
               (x[7] & 1) != 0;
    }
    return false;
}

} // namespace

// The library reads the file through the caller's descriptor, by position, so the source
// opens no second descriptor and readers never share a file offset.
struct TSndfileReader::TVirtualFile {
    const TFileHandle* Handle = nullptr;
    sf_count_t Size = 0;
    sf_count_t Position = 0;

    static TVirtualFile& Of(void* User) { return *static_cast<TVirtualFile*>(User); }
    static sf_count_t Length(void* User) { return Of(User).Size; }
    static sf_count_t Seek(sf_count_t Offset, int Whence, void* User) {
        TVirtualFile& f = Of(User);
        const sf_count_t base = Whence == SEEK_CUR ? f.Position : Whence == SEEK_END ? f.Size : 0;
        if (base + Offset < 0) return -1;
        f.Position = base + Offset;
        return f.Position;
    }
    static sf_count_t Read(void* Ptr, sf_count_t Count, void* User) {
        TVirtualFile& f = Of(User);
        if (Count <= 0) return 0;
        const size_t got = f.Handle->ReadAt(static_cast<uint64_t>(f.Position),
                                            static_cast<uint8_t*>(Ptr), static_cast<size_t>(Count));
        f.Position += static_cast<sf_count_t>(got);
        return static_cast<sf_count_t>(got);
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* User) { return Of(User).Position; }
};

TSndfileReader::TSndfileReader() = default;

TSndfileReader::~TSndfileReader() {
    if (Handle != nullptr) sf_close(Handle);
}

std::unique_ptr<TSndfileReader> TSndfileReader::Open(const TFileHandle& File, uint64_t FileSize,
                                                     const char*& Refusal) {
    std::unique_ptr<TSndfileReader> r(new TSndfileReader);
    r->File = std::make_unique<TVirtualFile>();
    r->File->Handle = &File;
    r->File->Size = static_cast<sf_count_t>(FileSize);
    SF_VIRTUAL_IO io{&TVirtualFile::Length, &TVirtualFile::Seek, &TVirtualFile::Read,
                     &TVirtualFile::Write, &TVirtualFile::Tell};
    SF_INFO info{};
    r->Handle = sf_open_virtual(&io, SFM_READ, &info, r->File.get());
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (r->Handle == nullptr || std::find(std::begin(Containers), std::end(Containers),
                                          container) == std::end(Containers)) {
        Refusal = MsgNotWave;
        return nullptr;
    }
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    const auto rule = std::find_if(std::begin(KindRules), std::end(KindRules),
                                   [subtype](const TKindRule& k) { return k.Subtype == subtype; });
    const uint64_t blockAlign =
        rule == std::end(KindRules) ? 0 : uint64_t(rule->Bits / 8) * unsigned(info.channels);
    // As for WAV: one or two channels, 4,000 Hz and above, a byte rate a 32-bit field holds.
    if (rule == std::end(KindRules) || info.channels < 1 || info.channels > 2 ||
        info.samplerate < 4000 || blockAlign * unsigned(info.samplerate) > UINT32_MAX ||
        info.frames < 0 || info.frames == SF_COUNT_MAX || !info.seekable) {
        Refusal = MsgUnsupportedFmt;
        return nullptr;
    }
    r->Kind = rule->Kind;
    r->Channels = static_cast<uint16_t>(info.channels);
    r->Fmt.SetChannels(r->Channels);
    r->Fmt.SetSamplesPerSec(static_cast<uint32_t>(info.samplerate));
    r->Fmt.SetBitsPerSample(rule->Bits);
    r->Fmt.SetFloat(r->Kind == TDecodedKind::F32 || r->Kind == TDecodedKind::F64);
    r->Anchored = rule->Lossy;
    r->Preroll = rule->Lossy ? PrerollOf(subtype) : 0;
    r->FrameCount = static_cast<uint64_t>(info.frames);
    r->Place = 0;
    if (container == SF_FORMAT_MPEG && !MpegCountsFrames(File))
        r->FrameCount = r->MeasuredMpegFrames(r->FrameCount);
    return r;
}

uint64_t TSndfileReader::MeasuredMpegFrames(uint64_t Estimate) {
    // The library reads no further than the estimate; the stream may end before it. Reads on
    // from a little before the estimate, going back further while that is past the end.
    for (uint64_t back = AnchorFrames;; back *= 16) {
        const uint64_t from = Estimate > back ? Estimate - back : 0;
        if (Seek(from)) {
            uint64_t end = from;
            for (int64_t got; (got = Decode(nullptr, ChunkFrames)) > 0;)
                end += static_cast<uint64_t>(got);
            if (end > from || from == 0) {
                Place = UnknownPlace;
                return end;
            }
        }
        if (from == 0) return 0;
    }
}

bool TSndfileReader::Seek(uint64_t Frame) {
    const uint64_t anchor = Anchored ? Frame - Frame % AnchorFrames : Frame;
    const uint64_t from = anchor > Preroll ? anchor - Preroll : 0;
    Place = UnknownPlace;
    // A restart goes by the stream's start: the library decodes forward to a place close
    // ahead instead of seeking, which would carry the decoder's state over from the frames
    // read before.
    if (Anchored && from > 0 && sf_seek(Handle, 0, SEEK_SET) != 0) return false;
    if (sf_seek(Handle, static_cast<sf_count_t>(from), SEEK_SET) != static_cast<sf_count_t>(from))
        return false;
    Place = from;
    Span = anchor / AnchorFrames;
    return Frame == from || Decode(nullptr, static_cast<int64_t>(Frame - from)) ==
                                static_cast<int64_t>(Frame - from);
}

int64_t TSndfileReader::Decode(uint8_t* Dest, int64_t Count) {
    const size_t sampleBytes = ScratchBytesOf(Kind);
    if (Scratch.empty()) Scratch.resize(static_cast<size_t>(ChunkFrames) * Channels * sampleBytes);
    const unsigned align = BytesOf(Kind) * Channels;
    int64_t done = 0;
    while (done < Count) {
        const auto want = static_cast<sf_count_t>(std::min(ChunkFrames, Count - done));
        void* const s = Scratch.data();
        sf_count_t got = 0;
        switch (Kind) {
        case TDecodedKind::U8:
        case TDecodedKind::S16:
            got = sf_readf_short(Handle, static_cast<short*>(s), want);
            break;
        case TDecodedKind::S24:
        case TDecodedKind::S32:
            got = sf_readf_int(Handle, static_cast<int*>(s), want);
            break;
        case TDecodedKind::F32:
            got = sf_readf_float(Handle, static_cast<float*>(s), want);
            break;
        case TDecodedKind::F64:
            got = sf_readf_double(Handle, static_cast<double*>(s), want);
            break;
        }
        if (got <= 0) break;
        if (Dest != nullptr)
            LayOut(Kind, Scratch.data(), Dest + static_cast<size_t>(done) * align,
                   static_cast<size_t>(got) * Channels);
        done += got;
        if (got < want) break;
    }
    Place = done == Count ? Place + static_cast<uint64_t>(done) : UnknownPlace;
    return done;
}

size_t TSndfileReader::ReadAt(uint64_t Offset, uint8_t* Dest, size_t Count) {
    const unsigned align = Fmt.nBlockAlign();
    uint64_t frame = Offset / align;
    size_t skip = static_cast<size_t>(Offset % align);
    size_t done = 0;
    while (done < Count && frame < FrameCount) {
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
