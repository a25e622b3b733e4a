/*
 * Computes a file's size and a 64-bit FNV-1a hash over its two ends. FingerprintOfSource gets a
 * descriptor from OpenSourceDescriptor, has FingerprintOfDescriptor read it, and closes it
 * whatever the outcome. One hash value runs through both spans, so their order counts.
 */
#include "files/SourceFingerprint.h"
#include "audio/UOnsetu.h"
#include "audio/WaveStreem.h"
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint64_t FnvOffset = 14695981039346656037ull;
constexpr uint64_t FnvPrime = 1099511628211ull;

bool HashSpan(int Fd, int64_t Offset, int64_t Count, uint64_t& Hash) {
    std::vector<uint8_t> buffer(static_cast<size_t>(Count));
    int64_t done = 0;
    while (done < Count) {
        // pread leaves the file offset alone; a duplicated descriptor shares that offset with the
        // stream it came from.
        const ssize_t got = ::pread(Fd, buffer.data() + done, static_cast<size_t>(Count - done),
                                    static_cast<off_t>(Offset + done));
        // Zero means the file ended before Count bytes, as when it shrank after fstat; without
        // this the loop would never end.
        if (got <= 0) return false;
        done += got;
    }
    for (uint8_t b : buffer)
        Hash = (Hash ^ b) * FnvPrime;
    return true;
}

} // namespace

std::optional<TFileFingerprint> FingerprintOfDescriptor(int Fd) {
    struct stat st {};
    if (::fstat(Fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    TFileFingerprint print;
    print.Size = st.st_size;
    print.Hash = FnvOffset;
    const int64_t head = std::min(print.Size, FingerprintSpan);
    // Spans overlap below 128 KiB: at 100 KiB the head covers 0-64 and the tail 36-100. An empty
    // file keeps FnvOffset.
    const int64_t tail = std::min(print.Size, FingerprintSpan);
    if (!HashSpan(Fd, 0, head, print.Hash) || !HashSpan(Fd, print.Size - tail, tail, print.Hash))
        return std::nullopt;
    return print;
}

int OpenSourceDescriptor(const std::string& Name) {
    // Duplicated, so that the caller's close leaves the stream's own descriptor open.
    if (SourceList != nullptr)
        if (const TWavStream* source = SourceList->Find(Name);
            source != nullptr && source->FileStream)
            return ::fcntl(source->FileStream.Get(), F_DUPFD_CLOEXEC, 0);
    // Without blocking: a pipe or device under the name must not hold the program up.
    return ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

std::optional<TFileFingerprint> FingerprintOfSource(const std::string& Name) {
    const int fd = OpenSourceDescriptor(Name);
    if (fd < 0) return std::nullopt;
    const std::optional<TFileFingerprint> print = FingerprintOfDescriptor(fd);
    ::close(fd);
    return print;
}
