/*
 * Loads a whole file into memory and reports system errors through a status and an error number.
 * The path version opens a descriptor that closes itself and passes it on; type and size are then
 * checked on that descriptor, so the checks and the bytes concern one file even if its name is
 * replaced meanwhile. Bytes are handed back only with the status Read.
 */
#include "files/RegularFile.h"
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor at the end of its scope.
class TDescriptor {
public:
    explicit TDescriptor(int Handle) : Fd(Handle) {}
    ~TDescriptor() {
        if (Fd >= 0) ::close(Fd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

} // namespace

TFileRead ReadRegularFile(const std::string& Path, int64_t MaxSize) {
    const TDescriptor file(::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Get() < 0) {
        TFileRead result;
        result.Error = errno;
        result.Status = result.Error == ENOENT ? TFileReadStatus::Missing : TFileReadStatus::Failed;
        return result;
    }
    return ReadOpenFile(file.Get(), MaxSize);
}

TFileRead ReadOpenFile(int Fd, int64_t MaxSize) {
    TFileRead result;
    struct stat st {};
    if (::fstat(Fd, &st) != 0) {
        result.Error = errno;
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.Status = TFileReadStatus::NotRegular;
        return result;
    }
    if (st.st_size > MaxSize) {
        result.Status = TFileReadStatus::TooLarge;
        return result;
    }
    // The file may grow while it is read: the cap holds for what is read.
    constexpr size_t Chunk = 1 << 16;
    for (;;) {
        const size_t have = result.Bytes.size();
        // Exactly MaxSize bytes still pass: with a cap of 100, a file grown to 101 is refused on
        // the next turn.
        if (static_cast<int64_t>(have) > MaxSize) {
            result.Bytes.clear();
            result.Status = TFileReadStatus::TooLarge;
            return result;
        }
        result.Bytes.resize(have + Chunk);
        // Reads at an explicit offset, so the descriptor's own position neither matters nor moves.
        const ssize_t got =
            ::pread(Fd, result.Bytes.data() + have, Chunk, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) {
            // Drops the unfilled chunk, or the next turn would count it as read.
            result.Bytes.resize(have);
            continue;
        }
        if (got < 0) {
            result.Error = errno;
            result.Bytes.clear();
            return result;
        }
        result.Bytes.resize(have + static_cast<size_t>(got));
        // A short read goes round again; only zero bytes mean the end.
        if (got == 0) break;
    }
    result.Status = TFileReadStatus::Read;
    return result;
}

bool IsRegularFile(const std::string& Path) {
    struct stat st {};
    return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
