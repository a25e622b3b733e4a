#pragma once
// The whole content of a source file, hashed: what a project keeps beside the quick
// fingerprint, so that a file changed anywhere, not only in its first and last 64 KiB, is never
// taken for the original. The hash is XXH64, the published 64-bit xxHash (four lanes of
// multiply and rotate over 8-byte words: several times faster than a disk reads, and every
// bit of the file reaches every bit of the result). It runs on a thread of its own; files
// already hashed keep their hash while the system reports them unchanged, so saving a project
// again reads nothing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// XXH64 with seed 0 of bytes given piece by piece.
class TContentHasher {
public:
    TContentHasher();
    void Add(const uint8_t* Data, size_t Size);
    uint64_t Value() const;

private:
    uint64_t Lanes[4];
    uint8_t Pending[32];
    size_t PendingSize = 0;
    uint64_t Total = 0;
};

// A file as the system knows it: one changed in place has another modification time.
struct TFileIdentity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t Seconds = 0;
    int64_t Nanoseconds = 0;
    auto operator<=>(const TFileIdentity&) const = default;
};
std::optional<TFileIdentity> IdentityOf(int Fd);

// The hashes of files hashed before, by identity. GUI thread only.
std::optional<uint64_t> KnownContentHash(int Fd);
void RememberContentHash(const TFileIdentity& Identity, uint64_t Hash);
// The known hash of the source open under Name, or else of the file at Name.
std::optional<uint64_t> KnownContentHashOfSource(const std::string& Name);

// Hashes whole files on a thread of its own, so that the GUI thread can show how far it has
// come. Shared between the two threads:
//
// | field              | written by                  | read by                              |
// |--------------------|-----------------------------|--------------------------------------|
// | Files, BytesTotal  | the GUI thread, before start | the worker                          |
// | Done               | the worker (atomic)         | the GUI thread                       |
// | Stopping           | the GUI thread (atomic)     | the worker, between reads            |
// | Results, Finished  | the worker, under Lock      | the GUI thread, under Lock or after  |
// |                    |                             | Wait returned true                   |
class TContentHashJob {
public:
    struct TResult {
        std::optional<uint64_t> Hash; // nothing for a file that could not be read whole
        // The file as it was before and after the read, when it had not changed for a while
        // before: a change within the system's coarse time stamps of the read could leave the
        // same identity to other bytes, so such a hash is not kept for later.
        std::optional<TFileIdentity> Settled;
    };

    // Takes the descriptors (negative ones give no hash) and closes them when it goes.
    explicit TContentHashJob(std::vector<int> Descriptors);
    // Stops the reading where it is and waits for the thread.
    ~TContentHashJob();
    TContentHashJob(const TContentHashJob&) = delete;
    TContentHashJob& operator=(const TContentHashJob&) = delete;

    // Waits up to Timeout; true once every file is hashed.
    bool Wait(std::chrono::milliseconds Timeout);
    int64_t BytesDone() const { return Done.load(std::memory_order_relaxed); }
    int64_t BytesTotal() const { return Total; }
    // One per descriptor, in order; once Wait has returned true.
    const std::vector<TResult>& Results() const { return Hashes; }

private:
    // Thread: the job's worker.
    void Run();
    std::optional<uint64_t> HashFile(int Fd);

    std::vector<int> Files;
    int64_t Total = 0;
    std::atomic<int64_t> Done{0};
    std::atomic<bool> Stopping{false};
    std::mutex Lock;
    std::condition_variable Changed;
    bool Finished = false;
    std::vector<TResult> Hashes;
    std::thread Worker;
};
