#pragma once
#include "audio/AudioTexts.h"
#include "audio/Extended.h"
#include "audio/UWavFmt.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <sys/types.h>
#include <vector>

class TSndfileReader;

// Bytes of the data chunk one read of the file fetches at least when it continues the reads
// before it, so that the small blocks of playback, saving and a lane take one read in many;
// about 1.5 s of 44,100 Hz 16-bit stereo.
constexpr uint32_t ReadAheadSize = 256 * 1024;
// How far past a window a read may start and still count as continuing it: a reader stepping
// over a little sound (a lane at a scale just above 0.01 s a pixel) still gains from reading
// ahead, one jumping further (an overview column of a long document) takes only its bytes.
constexpr uint32_t ContinuingGap = ReadAheadSize / 32;

// Where Open's refusals go, with the name of the file refused. The application sets it to
// show the toolkit's warning box; audio/ itself opens no window. Without a handler the text
// goes to standard error.
using TWarningHandler =
    std::function<void(const std::string& Message, const std::string& FileName)>;
void SetOpenWarningHandler(TWarningHandler Handler);
void ShowOpenWarning(const std::string& Message, const std::string& FileName = {});

// A read-only file descriptor that closes itself.
class TFileHandle {
public:
    TFileHandle() = default;
    explicit TFileHandle(int Handle) : Fd(Handle) {}
    TFileHandle(TFileHandle&& Other) noexcept : Fd(Other.Release()) {}
    TFileHandle& operator=(TFileHandle&& Other) noexcept;
    ~TFileHandle();
    int Get() const { return Fd; }
    // Reads up to Count bytes at Offset; fewer at the end of the file or on a read error.
    size_t ReadAt(uint64_t Offset, uint8_t* Dest, size_t Count) const;
    explicit operator bool() const { return Fd >= 0; }
    int Release() {
        int f = Fd;
        Fd = -1;
        return f;
    }

private:
    int Fd = -1;
};

// A mutex that spins a little before it sleeps: reads of one source hold it for about a
// microsecond, far less than a sleep and a wake-up cost, and two threads drawing one view
// meet on it thousands of times a redraw.
class TSpinningMutex {
public:
    TSpinningMutex();
    ~TSpinningMutex();
    TSpinningMutex(const TSpinningMutex&) = delete;
    TSpinningMutex& operator=(const TSpinningMutex&) = delete;
    void lock();
    void unlock();

private:
    pthread_mutex_t Handle;
};

// One sound file, opened read-only and kept open while the source lives. Never written. WAV,
// RF64 and BW64 files are read by our own reader; other formats are decoded by TSndfileReader
// and presented as the data chunk of a WAV file in their own width, so that every read below
// serves them alike.
class TWavStream {
public:
    TWavStream();
    ~TWavStream();
    TWavStream(const TWavStream&) = delete;
    TWavStream& operator=(const TWavStream&) = delete;

    TWavFmt Fmt;
    std::string FileName;
    // In 64 bits: the data chunk of an RF64 file is larger than 32 bits count. Of a decoded
    // source, the bytes its decoded sound takes in Fmt.
    uint64_t DataSize = 0;
    Extended Length = 0;
    TFileHandle FileStream;
    uint32_t DataOffset = 0;
    // Allocated at the first read and grown to what reads need, so a source that is never
    // read costs next to nothing.
    std::vector<uint8_t> ReadBuffer;
    uint32_t ReadBufferSize = 0;

    // Accepts and parses a WAV file, or another format the decoder takes; refusals are shown
    // through the warning handler and leave the source as it was. Throws EFOpenError when the file
    // exists but can't be read.
    void Open(const std::string& Name);

    uint32_t SecToByte(Extended s) const;
    Extended ByteToSec(uint32_t b) const;

    // Reads a span of the source converted into Target; returns the seconds read.
    // Thread: the GUI thread, the view's worker and the sound worker at once; reads of one
    // source take turns on ReadLock.
    Extended ReadSpan(uint8_t* Buffer, const TWavFmt& Target, Extended Start, Extended Len);
    // Writes Count frames in Target's format: frame i comes from source frame
    // First + ((Skip + i) x source rate) div target rate, so a span read in pieces gives the
    // frames it gives when read whole. Stops where the file's sound ends and returns the frames
    // written; nothing is written for a target of another width or channel count. Adds to
    // *Missing the frames the data chunk promised that the file no longer holds.
    // Thread: GUI, the view's worker and the sound worker at once; reads take turns on ReadLock.
    int64_t ReadFrames(uint8_t* Buffer, const TWavFmt& Target, int64_t First, int64_t Skip,
                       int64_t Count, int64_t* Missing = nullptr);

    // Whether Path names the very file this source holds (same device and inode), so that
    // nothing ever creates or truncates a source file under another name.
    bool IsSameFile(const std::string& Path) const;
    // Whether the sound is decoded from another format: the file's bytes are not its samples.
    bool IsDecoded() const { return Decoder != nullptr; }

private:
    // The raw bytes [S0, S0 + N) of the data chunk, Got of them (fewer where the file ends):
    // from a window that holds them all, else from one read of the file starting at S0, ahead
    // when the read continues a window, into that window or else the one that served longer
    // ago.
    // Caller holds ReadLock.
    const uint8_t* FetchRaw(uint64_t S0, uint64_t N, uint64_t& Got);
    // Up to Count bytes of the sound from byte Offset of the data chunk: read from the file,
    // or decoded. Caller holds ReadLock.
    size_t ReadSound(uint64_t Offset, uint8_t* Dest, size_t Count);

    // Protects ReadBuffer, ReadBufferSize and the two windows: one read of this source at a
    // time (the GUI thread, the view's worker and the sound worker).
    TSpinningMutex ReadLock;
    // ReadBuffer's first WindowLength bytes are the file's bytes from DataOffset + WindowStart.
    uint64_t WindowStart = 0;
    uint64_t WindowLength = 0;
    // A second window, filled when a read misses both and ReadBuffer's served last: two readers
    // walking this source at different places (the view's lanes and its overview, the sound
    // worker) would otherwise throw each other's bytes away at nearly every read. Allocated
    // at its first use and grown as ReadBuffer is.
    std::vector<uint8_t> SpareBuffer;
    uint64_t SpareStart = 0;
    uint64_t SpareLength = 0;
    bool SpareServedLast = false;
    dev_t FileDevice = 0;
    ino_t FileInode = 0;
    // The decoder of a source in another format than WAV; null for WAV. Reads of it take turns
    // on ReadLock too.
    std::unique_ptr<TSndfileReader> Decoder;
};

// The process-wide registry of sources. Owns them; lookups compare file names exactly.
class TSourceList {
public:
    size_t Count() const { return Items.size(); }
    TWavStream* operator[](size_t i) const { return Items[i].get(); }
    // The last entry whose FileName equals Name, or null.
    TWavStream* Find(const std::string& Name) const;
    TWavStream* Append(std::unique_ptr<TWavStream> Source);
    // Frees the entry and leaves its slot empty until Prune.
    void Free(size_t i) { Items[i].reset(); }
    // Removes the empty slots, keeping the order of the others.
    void Prune();
    // Frees every entry, first to last.
    void FreeAll();
    ~TSourceList() { FreeAll(); }

private:
    std::vector<std::unique_ptr<TWavStream>> Items;
};
