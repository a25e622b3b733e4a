#pragma once
// Summaries of sources for drawing each column's peaks over all of its time: per block of
// frames, the least and greatest sample as a clip renders them in the peaks' format (8 bits,
// mono) at the source's own rate and full volume. Built once per source on a thread of their
// own, at low priority, and kept in memory within a bound.
#include "audio/UWavFmt.h"
#include "audio/WaveStreem.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>
#include <vector>

// What a summary was made from: the file a source has open (device, inode) as its size and
// time of change were, and where and how its sound lies in it. A file changed since gives
// another key, so its summary is no longer found and is made again.
struct TSummaryKey {
    dev_t Device = 0;
    ino_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    uint64_t DataOffset = 0;
    uint64_t DataSize = 0;
    uint32_t Rate = 0;
    uint16_t Channels = 0;
    uint16_t Bits = 0;
    bool Float = false;
    bool operator==(const TSummaryKey&) const = default;
    // The same file changed since: a summary of it as it was no longer tells what it holds.
    bool ChangedFrom(const TSummaryKey& Other) const {
        return Device == Other.Device && Inode == Other.Inode &&
               (Size != Other.Size || ModifiedSeconds != Other.ModifiedSeconds ||
                ModifiedNanoseconds != Other.ModifiedNanoseconds);
    }
};

// The key of what Source reads now; false for a source without an open file, or decoded from
// another format (drawn by reading it).
bool SummaryKeyOf(const TWavStream& Source, TSummaryKey& Key);

// The peaks' format at a rate: what a clip renders each column's peaks in.
TWavFmt PeakFormatAt(uint32_t Rate);

class TPeakSummary {
public:
    // 2 bytes a block of 256 frames: 1/512 of a 16-bit stereo source, 1/128 of 8-bit mono.
    static constexpr uint32_t BlockFrames = 256;

    TSummaryKey Key;
    // The frames summarised: those the file held when it was read.
    uint64_t Frames = 0;
    // Of block b, frames [b x BlockFrames, (b + 1) x BlockFrames) below Frames.
    std::vector<uint8_t> Low, High;

    size_t Bytes() const { return Low.size() + High.size(); }
    // The least and greatest sample of blocks [First, End), taken into Low and High.
    // Thread: any.
    void Extremes(uint64_t First, uint64_t End, uint8_t& Least, uint8_t& Greatest) const;
    // Blocks given by Extremes so far, for tests and benchmarks.
    uint64_t BlocksServed() const { return Served.load(std::memory_order_relaxed); }

private:
    mutable std::atomic<uint64_t> Served{0};
};

// Reads the DataSize bytes at DataOffset of File, samples of Fmt, into a summary; stops early
// (returning null) once Cancel is set. Thread: any; File is read with pread only.
std::shared_ptr<TPeakSummary> BuildPeakSummary(const TFileHandle& File, const TWavFmt& Fmt,
                                               uint64_t DataOffset, uint64_t DataSize,
                                               const std::atomic<bool>& Cancel);

// The summaries of the process: found by the drawing threads, built by a thread of their own.
class TPeakSummaries {
public:
    static constexpr size_t DefaultMemoryBound = size_t{64} << 20;

    explicit TPeakSummaries(size_t MemoryBound = DefaultMemoryBound);
    // Stops a build under way and waits for its thread.
    ~TPeakSummaries();
    TPeakSummaries(const TPeakSummaries&) = delete;
    TPeakSummaries& operator=(const TPeakSummaries&) = delete;

    // The summary of what Source reads now, or null while there is none: then one is asked
    // for (once per key), and drawing reads the sound as it would without.
    // Thread: any (the view's worker and the GUI thread draw).
    std::shared_ptr<const TPeakSummary> Find(const TWavStream& Source);

    // Counts the summaries made ready: a view polls it to redraw, faster, what it drew
    // without. Thread: any.
    uint64_t Generation() const { return Ready.load(std::memory_order_acquire); }
    // Called on the builder's thread each time a summary is ready (after Generation counts
    // it); the handler hands it to its own thread. Thread: any.
    void SetReadyHandler(std::function<void()> Handler);
    // Waits until no summary is waiting or being built. Thread: any but the builder's.
    void WaitIdle();
    // Forgets every summary (those in use stay with their users). Thread: any.
    void Clear();
    // Bytes the summaries hold, and their bound: the least recently found go first; a source
    // whose summary alone would pass it gets none (until the bound changes).
    size_t ResidentBytes() const;
    void SetMemoryBound(size_t Bytes);

private:
    struct TEntry {
        std::shared_ptr<const TPeakSummary> Summary;
        uint64_t LastFound = 0;
    };
    struct TJob {
        TSummaryKey Key;
        TFileHandle File; // a duplicate: the source may go while its summary is built
        TWavFmt Fmt;
    };

    void Run();
    void Keep(std::shared_ptr<const TPeakSummary> Summary); // Lock held
    void FitTheBound();                                     // Lock held
    bool Known(const TSummaryKey& Key) const;               // Lock held

    // Protects everything below it but the atomics: the drawing threads and the builder.
    mutable std::mutex Lock;
    std::condition_variable Wake; // the builder waits for a job or the end
    std::condition_variable Idle; // WaitIdle waits for the queue to empty
    std::vector<TEntry> Entries;
    std::deque<TJob> Queue;
    std::vector<TSummaryKey> Refused; // too large for the bound, or changed while read
    bool Building = false;
    TSummaryKey BuildingKey;
    size_t Bound;
    uint64_t FoundClock = 0;
    std::function<void()> ReadyHandler;
    std::thread Builder; // started at the first job
    std::atomic<bool> Stopping{false};
    std::atomic<uint64_t> Ready{0};
};

// The process's summaries, made and freed with the clip unit (UOnsetu).
extern TPeakSummaries* PeakSummaries;
