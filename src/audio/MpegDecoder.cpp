#include "audio/MpegDecoder.h"
#include <cstdio>
#include <cstring>
#include <mpg123.h>

namespace {

// One mpg123 decoder with its own place in the file.
struct TMpegHandle {
    mpg123_handle* Handle = nullptr;
    TFileCursor Cursor;
    int Channels = 0;

    TMpegHandle() = default;
    TMpegHandle(const TMpegHandle&) = delete;
    TMpegHandle& operator=(const TMpegHandle&) = delete;
    ~TMpegHandle() {
        if (Handle != nullptr) mpg123_delete(Handle);
    }
};

mpg123_ssize_t ReadCursor(void* Cursor, void* Dest, size_t Count) {
    return static_cast<TFileCursor*>(Cursor)->Read(Dest, static_cast<int64_t>(Count));
}

off_t SeekCursor(void* Cursor, off_t Offset, int Whence) {
    return static_cast<TFileCursor*>(Cursor)->Seek(Offset, Whence);
}

// A decoder of File giving 32-bit float frames at the stream's own rate, the encoder's delay
// and padding dropped as its LAME header says (as the sound-file library sets mpg123 up), and
// printing nothing.
std::unique_ptr<TMpegHandle> OpenHandle(const TFileHandle& File, int64_t Size) {
    auto h = std::make_unique<TMpegHandle>();
    h->Cursor = {&File, Size, 0};
    int error = 0;
    h->Handle = mpg123_new(nullptr, &error);
    if (h->Handle == nullptr) return nullptr;
    mpg123_param(h->Handle, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    mpg123_param(h->Handle, MPG123_ADD_FLAGS,
                 MPG123_FORCE_FLOAT | MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2 |
                     MPG123_NO_FRANKENSTEIN,
                 0);
    long rate = 0;
    int encoding = 0;
    if (mpg123_replace_reader_handle(h->Handle, ReadCursor, SeekCursor, nullptr) != MPG123_OK ||
        mpg123_open_handle(h->Handle, &h->Cursor) != MPG123_OK ||
        mpg123_getformat(h->Handle, &rate, &h->Channels, &encoding) != MPG123_OK ||
        encoding != MPG123_ENC_FLOAT_32 || h->Channels < 1)
        return nullptr;
    return h;
}

class TMpegDecoder : public TFrameDecoder {
public:
    TMpegDecoder(const TFileHandle& Of, int64_t Bytes, std::unique_ptr<TMpegHandle> First)
        : File(Of), Size(Bytes), Index(std::move(First)) {}

    // A seek within one decoder would carry its filter's phase over: every placing restarts.
    bool Seek(uint64_t Frame) override { return Restart(Frame); }

    bool Restart(uint64_t Frame) override {
        std::unique_ptr<TMpegHandle> fresh = OpenHandle(File, Size);
        if (fresh == nullptr) return false;
        // The indexing decoder finds the frames' places up to Frame, reading on from where it
        // stood (a decoder given an index extends it no further), and the fresh one seeks by
        // them without reading the stream from its start.
        mpg123_seek(Index->Handle, static_cast<off_t>(Frame), SEEK_SET);
        off_t* offsets = nullptr;
        off_t step = 0;
        size_t fill = 0;
        if (mpg123_index(Index->Handle, &offsets, &step, &fill) == MPG123_OK && fill > 0)
            mpg123_set_index(fresh->Handle, offsets, step, fill);
        Current = std::move(fresh);
        return mpg123_seek(Current->Handle, static_cast<off_t>(Frame), SEEK_SET) ==
               static_cast<off_t>(Frame);
    }

    int64_t Read(TDecodedKind, void* Samples, int64_t Frames) override {
        if (Current == nullptr) return 0;
        const size_t frameBytes = sizeof(float) * static_cast<size_t>(Current->Channels);
        const size_t want = static_cast<size_t>(Frames) * frameBytes;
        auto* out = static_cast<unsigned char*>(Samples);
        size_t done = 0;
        while (done < want) {
            size_t got = 0;
            const int status = mpg123_read(Current->Handle, out + done, want - done, &got);
            done += got;
            if (status != MPG123_OK || got == 0) break;
        }
        return static_cast<int64_t>(done / frameBytes);
    }

private:
    const TFileHandle& File;
    int64_t Size;
    // Seeks only, to keep the frame index; never decodes what a source reads.
    std::unique_ptr<TMpegHandle> Index;
    std::unique_ptr<TMpegHandle> Current;
};

// Whether the stream's first frame carries a Xing or Info header that counts its frames: its
// length is then exact, else mpg123 estimates it from the file's size.
bool CountsFrames(TFileCursor& Cursor) {
    uint8_t head[4096];
    int64_t start = 0;
    uint8_t tag[10];
    Cursor.Position = 0;
    if (Cursor.Read(tag, sizeof tag) == sizeof tag && std::memcmp(tag, "ID3", 3) == 0)
        start = 10 +
                ((int64_t{tag[6] & 0x7F} << 21) | (int64_t{tag[7] & 0x7F} << 14) |
                 (int64_t{tag[8] & 0x7F} << 7) | (tag[9] & 0x7F)) +
                ((tag[5] & 0x10) != 0 ? 10 : 0);
    Cursor.Position = start;
    const int64_t got = Cursor.Read(head, sizeof head);
    for (int64_t i = 0; i + 4 <= got; ++i) {
        const uint8_t* h = head + i;
        const unsigned version = (h[1] >> 3) & 3u, layer = (h[1] >> 1) & 3u;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0 || version == 1 || layer == 0 ||
            (h[2] >> 4) == 15 || ((h[2] >> 2) & 3u) == 3)
            continue;
        if (layer != 1) return false; // not layer III: no such header
        const bool mono = (h[3] >> 6) == 3, first = version == 3;
        const int64_t side = first ? (mono ? 17 : 32) : (mono ? 9 : 17);
        const int64_t at = i + 4 + ((h[1] & 1) == 0 ? 2 : 0) + side;
        if (at + 8 > got) return false;
        const uint8_t* x = head + at;
        return (std::memcmp(x, "Xing", 4) == 0 || std::memcmp(x, "Info", 4) == 0) &&
               (x[7] & 1) != 0;
    }
    return false;
}

} // namespace

std::unique_ptr<TFrameDecoder> OpenMpegDecoder(const TFileHandle& File, uint64_t FileSize,
                                               uint64_t& Frames) {
    const auto size = static_cast<int64_t>(FileSize);
    TFileCursor probe{&File, size, 0};
    const bool counted = CountsFrames(probe);
    std::unique_ptr<TMpegHandle> first = OpenHandle(File, size);
    // Without a count, every frame's header is read once: the length is then exact, and the
    // frame index it leaves places every later decoder at once.
    if (first == nullptr || (!counted && mpg123_scan(first->Handle) != MPG123_OK)) return nullptr;
    const off_t length = mpg123_length(first->Handle);
    if (length < 0) return nullptr;
    Frames = static_cast<uint64_t>(length);
    return std::make_unique<TMpegDecoder>(File, size, std::move(first));
}
