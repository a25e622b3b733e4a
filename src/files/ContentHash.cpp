/*
 * Computes XXH64 over bytes given in pieces and keeps finished hashes in a table keyed by file
 * identity. A TContentHashJob starts one worker, which reads each descriptor in turn, feeds a
 * TContentHasher and hands over all results together under Lock. The job does not touch the table:
 * a result's Settled identity is what fits RememberContentHash, and KnownContentHash then answers
 * from fstat alone while that identity still matches.
 */
#include "files/ContentHash.h"
#include "files/SourceFingerprint.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Projects store hashes made with these constants, so a changed one would make every stored hash
// differ from the one computed now.
constexpr uint64_t Prime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t Prime3 = 0x165667B19E3779F9ull;
constexpr uint64_t Prime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t Prime5 = 0x27D4EB2F165667C5ull;
// Reads of this size keep the disk streaming and the buffer in the cache's reach.
constexpr size_t ReadSize = size_t{1} << 20;
// A file's time stamps are coarser than its changes: one changed this recently before its
// read may keep its identity with other bytes.
constexpr int64_t SettledSeconds = 2;
// More files than a session opens: the table is dropped whole past it.
constexpr size_t MaxKnownHashes = 100000;

// r must be 1 to 63: with 0 the right shift would be by 64, which is undefined for a 64-bit value.
constexpr uint64_t RotateLeft(uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// Copying instead of casting the pointer lets p have any alignment, as the tail in Value needs.
uint64_t Word64(const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, 8); // little-endian, as the hash is defined
    return x;
}

uint32_t Word32(const uint8_t* p) {
    uint32_t x;
    std::memcpy(&x, p, 4);
    return x;
}

constexpr uint64_t Round(uint64_t Lane, uint64_t Input) {
    return RotateLeft(Lane + Input * Prime2, 31) * Prime1;
}

constexpr uint64_t MergeRound(uint64_t Hash, uint64_t Lane) {
    return (Hash ^ Round(0, Lane)) * Prime1 + Prime4;
}

std::map<TFileIdentity, uint64_t>& KnownHashes() {
    static std::map<TFileIdentity, uint64_t> known;
    return known;
}

} // namespace

// The sums wrap as unsigned arithmetic. The third lane starts as the bare seed, 0, which Value
// relies on for short input.
TContentHasher::TContentHasher() : Lanes{Prime1 + Prime2, Prime2, 0, 0 - Prime1}, Pending{} {}

// Between calls Pending holds fewer than 32 bytes. With 20 pending, 50 more give 12 to complete
// that block, then one block of 32 straight from Data, and 6 are kept.
void TContentHasher::Add(const uint8_t* Data, size_t Size) {
    if (Size == 0) return;
    Total += Size;
    if (PendingSize > 0) {
        const size_t take = std::min(Size, sizeof Pending - PendingSize);
        std::memcpy(Pending + PendingSize, Data, take);
        PendingSize += take;
        Data += take;
        Size -= take;
        // Still short of a block, so Data is used up; going on would reach the copy below, which
        // restarts Pending from its first byte.
        if (PendingSize < sizeof Pending) return;
        for (int i = 0; i < 4; ++i)
            Lanes[i] = Round(Lanes[i], Word64(Pending + 8 * i));
        PendingSize = 0;
    }
    // Four independent lanes: the processor runs their multiplies side by side.
    uint64_t a = Lanes[0], b = Lanes[1], c = Lanes[2], d = Lanes[3];
    for (; Size >= 32; Data += 32, Size -= 32) {
        a = Round(a, Word64(Data));
        b = Round(b, Word64(Data + 8));
        c = Round(c, Word64(Data + 16));
        d = Round(d, Word64(Data + 24));
    }
    Lanes[0] = a;
    Lanes[1] = b;
    Lanes[2] = c;
    Lanes[3] = d;
    std::memcpy(Pending, Data, Size);
    PendingSize = Size;
}

// Works on copies and leaves the state alone, so more bytes may be added afterwards.
uint64_t TContentHasher::Value() const {
    uint64_t h = 0;
    if (Total >= 32) {
        h = RotateLeft(Lanes[0], 1) + RotateLeft(Lanes[1], 7) + RotateLeft(Lanes[2], 12) +
            RotateLeft(Lanes[3], 18);
        for (const uint64_t lane : Lanes)
            h = MergeRound(h, lane);
    } else {
        // Below 32 bytes no round has run, so this lane still has its starting value.
        h = Lanes[2] + Prime5; // the seed
    }
    h += Total;
    const uint8_t* p = Pending;
    size_t left = PendingSize;
    // The tail is 0 to 31 bytes: 15 of them take one step of 8, one of 4 and three single ones.
    for (; left >= 8; p += 8, left -= 8)
        h = RotateLeft(h ^ Round(0, Word64(p)), 27) * Prime1 + Prime4;
    if (left >= 4) {
        h = RotateLeft(h ^ (uint64_t{Word32(p)} * Prime1), 23) * Prime2 + Prime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left)
        h = RotateLeft(h ^ (uint64_t{*p} * Prime5), 11) * Prime1;
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    h *= Prime3;
    h ^= h >> 32;
    return h;
}

std::optional<TFileIdentity> IdentityOf(int Fd) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return TFileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                         st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

std::optional<uint64_t> KnownContentHash(int Fd) {
    const std::optional<TFileIdentity> identity = IdentityOf(Fd);
    if (!identity) return std::nullopt;
    const auto found = KnownHashes().find(*identity);
    if (found == KnownHashes().end()) return std::nullopt;
    return found->second;
}

void RememberContentHash(const TFileIdentity& Identity, uint64_t Hash) {
    if (KnownHashes().size() >= MaxKnownHashes) KnownHashes().clear();
    KnownHashes()[Identity] = Hash;
}

std::optional<uint64_t> KnownContentHashOfSource(const std::string& Name) {
    const int fd = OpenSourceDescriptor(Name);
    if (fd < 0) return std::nullopt;
    const std::optional<uint64_t> hash = KnownContentHash(fd);
    ::close(fd);
    return hash;
}

// The thread starts last, once Files, Hashes and Total are set, because Run reads Files without a
// lock.
TContentHashJob::TContentHashJob(std::vector<int> Descriptors) : Files(std::move(Descriptors)) {
    Hashes.resize(Files.size());
    for (const int fd : Files)
        if (const auto identity = fd >= 0 ? IdentityOf(fd) : std::nullopt) Total += identity->Size;
    Worker = std::thread([this] { Run(); });
}

TContentHashJob::~TContentHashJob() {
    // The join must come before the closing: the worker may still be reading from these
    // descriptors.
    Stopping = true;
    Worker.join();
    for (const int fd : Files)
        if (fd >= 0) ::close(fd);
}

bool TContentHashJob::Wait(std::chrono::milliseconds Timeout) {
    std::unique_lock<std::mutex> lock(Lock);
    return Changed.wait_for(lock, Timeout, [this] { return Finished; });
}

void TContentHashJob::Run() {
    // Filled without the lock and moved over whole at the end; a file skipped below keeps an empty
    // result, so the indexes still match the descriptors.
    std::vector<TResult> results(Files.size());
    for (size_t i = 0; i < Files.size() && !Stopping; ++i) {
        const int fd = Files[i];
        if (fd < 0) continue;
        const std::optional<TFileIdentity> before = IdentityOf(fd);
        if (!before) continue;
        const int64_t start = static_cast<int64_t>(std::time(nullptr));
        const std::optional<uint64_t> hash = HashFile(fd);
        // A file written to while it was read has no hash of one content.
        if (!hash || IdentityOf(fd) != before) continue;
        results[i].Hash = hash;
        // Compared with the time before the read: a file stamped 100 is not settled when the read
        // starts at 102, but is at 103.
        if (before->Seconds + SettledSeconds < start) results[i].Settled = before;
    }
    const std::lock_guard<std::mutex> lock(Lock);
    Hashes = std::move(results);
    Finished = true;
    Changed.notify_all();
}

std::optional<uint64_t> TContentHashJob::HashFile(int Fd) {
    ::posix_fadvise(Fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<uint8_t> buffer(ReadSize);
    TContentHasher hasher;
    for (off_t at = 0;;) {
        if (Stopping) return std::nullopt;
        // Reads at its own offset, so the hash covers the file from byte 0 wherever the
        // descriptor's position stands; a short read only moves the offset less.
        const ssize_t got = ::pread(Fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        hasher.Add(buffer.data(), static_cast<size_t>(got));
        at += got;
        Done.fetch_add(got, std::memory_order_relaxed);
    }
    return hasher.Value();
}
