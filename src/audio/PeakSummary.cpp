// Peak summaries of sources and the thread that builds them.
//
// Shared state of TPeakSummaries (all under Lock unless atomic):
//   field          written by                               read by
//   Entries        builder (Keep), Find, Clear, the bound   Find, ResidentBytes
//   Queue          Find (push), builder (pop)               builder, WaitIdle, Find (Known)
//   Refused        Find, builder, Clear                     Find (Known)
//   Building(Key)  builder                                  WaitIdle, Find (Known)
//   ReadyHandler   SetReadyHandler                          builder (copied before calling)
//   Stopping       destructor (atomic)                      builder, BuildPeakSummary
//   Ready          builder (atomic, release)                Generation (acquire)
// A summary is never changed once kept, so its users read it without the lock.
#include "audio/PeakSummary.h"
#include "audio/SampleConvert.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

TPeakSummaries* PeakSummaries = nullptr;

namespace {
constexpr uint64_t B = TPeakSummary::BlockFrames;

uint64_t BlocksOf(uint64_t Frames) {
    return Frames / B + (Frames % B != 0);
}

bool KeyOfFile(int Fd, const TWavFmt& Fmt, uint64_t DataOffset, uint64_t DataSize,
               TSummaryKey& Key) {
    struct stat st {};
    if (Fd < 0 || fstat(Fd, &st) != 0) return false;
    Key.Device = st.st_dev;
    Key.Inode = st.st_ino;
    Key.Size = st.st_size;
    Key.ModifiedSeconds = st.st_mtim.tv_sec;
    Key.ModifiedNanoseconds = st.st_mtim.tv_nsec;
    Key.DataOffset = DataOffset;
    Key.DataSize = DataSize;
    Key.Rate = Fmt.nSamplesPerSec();
    Key.Channels = Fmt.nChannels();
    Key.Bits = Fmt.wBitsPerSample();
    Key.Float = Fmt.IsFloat();
    return true;
}
} // namespace

bool SummaryKeyOf(const TWavStream& Source, TSummaryKey& Key) {
    // A summary is built from the file's bytes as samples: a decoded source's are not.
    return Source.FileStream && !Source.IsDecoded() &&
           KeyOfFile(Source.FileStream.Get(), Source.Fmt, Source.DataOffset, Source.DataSize, Key);
}

TWavFmt PeakFormatAt(uint32_t Rate) {
    return MakeWavFmt(1, Rate, 8);
}

void TPeakSummary::Extremes(uint64_t First, uint64_t End, uint8_t& Least, uint8_t& Greatest) const {
    End = std::min<uint64_t>(End, Low.size());
    uint8_t least = Least, greatest = Greatest; // of their own, so the loop takes vectors
    for (uint64_t b = First; b < End; ++b) {
        least = Low[b] < least ? Low[b] : least;
        greatest = High[b] > greatest ? High[b] : greatest;
    }
    Least = least;
    Greatest = greatest;
    if (End > First) Served.fetch_add(End - First, std::memory_order_relaxed);
}

std::shared_ptr<TPeakSummary> BuildPeakSummary(const TFileHandle& File, const TWavFmt& Fmt,
                                               uint64_t DataOffset, uint64_t DataSize,
                                               const std::atomic<bool>& Cancel) {
    const uint64_t align = Fmt.nBlockAlign();
    const TWavFmt peaks = PeakFormatAt(Fmt.nSamplesPerSec());
    if (align == 0 || !File || SampleKindOf(Fmt) == TSampleKind::None ||
        Fmt.nSamplesPerSec() == 0 || Fmt.nChannels() < 1 || Fmt.nChannels() > 2)
        return nullptr;
    const uint64_t frames = DataSize / align;
    auto summary = std::make_shared<TPeakSummary>();
    summary->Low.assign(BlocksOf(frames), 255);
    summary->High.assign(BlocksOf(frames), 0);
    // A whole number of blocks a read: about 256 kB of 16-bit stereo.
    constexpr uint64_t Chunk = 256 * B;
    std::vector<uint8_t> raw(Chunk * align), values(Chunk);
    uint64_t done = 0;
    while (done < frames) {
        if (Cancel.load(std::memory_order_relaxed)) return nullptr;
        const uint64_t want = std::min(Chunk, frames - done);
        const uint64_t got =
            File.ReadAt(DataOffset + done * align, raw.data(), want * align) / align;
        ConvertSamples(Fmt, peaks, raw.data(), values.data(), got);
        for (uint64_t at = 0; at < got; at += B) {
            uint8_t least = 255, greatest = 0;
            for (uint64_t k = at; k < std::min(at + B, got); ++k) {
                least = std::min(least, values[k]);
                greatest = std::max(greatest, values[k]);
            }
            summary->Low[(done + at) / B] = least;
            summary->High[(done + at) / B] = greatest;
        }
        done += got;
        if (got < want) break; // the file is shorter than its header says
    }
    summary->Frames = done;
    summary->Low.resize(BlocksOf(done));
    summary->High.resize(BlocksOf(done));
    return summary;
}

TPeakSummaries::TPeakSummaries(size_t MemoryBound) : Bound(MemoryBound) {}

TPeakSummaries::~TPeakSummaries() {
    {
        std::lock_guard guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    Idle.notify_all();
    if (Builder.joinable()) Builder.join();
}

bool TPeakSummaries::Known(const TSummaryKey& Key) const {
    const auto is = [&Key](const TSummaryKey& Other) { return Other == Key; };
    return (Building && BuildingKey == Key) || std::any_of(Refused.begin(), Refused.end(), is) ||
           std::any_of(Queue.begin(), Queue.end(), [&is](const TJob& j) { return is(j.Key); });
}

std::shared_ptr<const TPeakSummary> TPeakSummaries::Find(const TWavStream& Source) {
    TSummaryKey key;
    if (!SummaryKeyOf(Source, key)) return nullptr;
    std::lock_guard guard(Lock);
    for (TEntry& entry : Entries) {
        if (entry.Summary->Key == key) {
            entry.LastFound = ++FoundClock;
            return entry.Summary;
        }
    }
    std::erase_if(Entries, [&key](const TEntry& e) { return key.ChangedFrom(e.Summary->Key); });
    if (Known(key) || Stopping) return nullptr;
    const uint64_t align = Source.Fmt.nBlockAlign();
    if (align == 0 || 2 * BlocksOf(Source.DataSize / align) > Bound) {
        Refused.push_back(key);
        return nullptr;
    }
    TFileHandle file(fcntl(Source.FileStream.Get(), F_DUPFD_CLOEXEC, 0));
    if (!file) return nullptr;
    Queue.push_back({key, std::move(file), Source.Fmt});
    if (!Builder.joinable()) Builder = std::thread([this] { Run(); });
    Wake.notify_one();
    return nullptr;
}

void TPeakSummaries::Run() {
    // A thread's own niceness on Linux: drawing, playing and the rest of the program first.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    std::unique_lock lock(Lock);
    for (;;) {
        Wake.wait(lock, [this] { return Stopping || !Queue.empty(); });
        if (Stopping) return;
        TJob job = std::move(Queue.front());
        Queue.pop_front();
        Building = true;
        BuildingKey = job.Key;
        lock.unlock();
        std::shared_ptr<TPeakSummary> summary =
            BuildPeakSummary(job.File, job.Fmt, job.Key.DataOffset, job.Key.DataSize, Stopping);
        // A file changed while it was read gives a summary of neither its old sound nor its
        // new one.
        TSummaryKey after;
        const bool unchanged =
            KeyOfFile(job.File.Get(), job.Fmt, job.Key.DataOffset, job.Key.DataSize, after) &&
            after == job.Key;
        lock.lock();
        const bool ready = summary && unchanged;
        if (ready) {
            summary->Key = job.Key;
            Keep(std::move(summary));
            Ready.fetch_add(1, std::memory_order_release);
        } else if (summary) {
            Refused.push_back(job.Key);
        }
        if (ready && ReadyHandler) {
            const std::function<void()> handler = ReadyHandler;
            lock.unlock();
            handler();
            lock.lock();
        }
        // Idle once the handler has run too.
        Building = false;
        if (Queue.empty()) Idle.notify_all();
    }
}

void TPeakSummaries::Keep(std::shared_ptr<const TPeakSummary> Summary) {
    Entries.push_back({std::move(Summary), ++FoundClock});
    FitTheBound();
}

void TPeakSummaries::FitTheBound() {
    for (;;) {
        size_t total = 0;
        for (const TEntry& entry : Entries)
            total += entry.Summary->Bytes();
        if (total <= Bound || Entries.empty()) return;
        Entries.erase(
            std::min_element(Entries.begin(), Entries.end(), [](const TEntry& a, const TEntry& b) {
                return a.LastFound < b.LastFound;
            }));
    }
}

void TPeakSummaries::SetReadyHandler(std::function<void()> Handler) {
    std::lock_guard guard(Lock);
    ReadyHandler = std::move(Handler);
}

void TPeakSummaries::WaitIdle() {
    std::unique_lock lock(Lock);
    Idle.wait(lock, [this] { return Stopping || (Queue.empty() && !Building); });
}

void TPeakSummaries::Clear() {
    std::lock_guard guard(Lock);
    Entries.clear();
    Refused.clear();
}

size_t TPeakSummaries::ResidentBytes() const {
    std::lock_guard guard(Lock);
    size_t total = 0;
    for (const TEntry& entry : Entries)
        total += entry.Summary->Bytes();
    return total;
}

void TPeakSummaries::SetMemoryBound(size_t Bytes) {
    std::lock_guard guard(Lock);
    Bound = Bytes;
    Refused.clear(); // what was too large may fit now
    FitTheBound();
}
