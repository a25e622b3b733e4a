#include "files/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char TempPrefix[] = ".sorvane-save-";
constexpr const char TempSuffix[] = ".tmp";
constexpr size_t TempRandomLength = 12;
constexpr const char TempAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return Path.substr(0, slash);
}

std::string RandomTemporaryName() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof TempAlphabet - 2);
    std::string name = TempPrefix;
    for (size_t i = 0; i < TempRandomLength; ++i)
        name += TempAlphabet[pick(random)];
    return name + TempSuffix;
}

bool SameFile(const struct stat& A, const struct stat& B) {
    return A.st_dev == B.st_dev && A.st_ino == B.st_ino;
}

// Removes Path when it is a regular file that no process holds locked. The lock is taken
// first, and the name checked to still be that file, so a writer that has just made it and
// not yet locked it loses nothing: it finds its name gone and makes another.
bool RemoveIfUnheld(const std::string& Path) {
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool removed = false;
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(Path.c_str(), &named) == 0 &&
        SameFile(opened, named))
        removed = ::unlink(Path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

TReplacingFile::TReplacingFile(std::string TargetName) : Target(std::move(TargetName)) {}

TReplacingFile::~TReplacingFile() {
    Discard();
}

bool TReplacingFile::IsReplaceable(const std::string& Name) {
    struct stat link {};
    if (::lstat(Name.c_str(), &link) != 0) return errno == ENOENT;
    if (S_ISREG(link.st_mode)) return true;
    struct stat named {};
    return S_ISLNK(link.st_mode) && ::stat(Name.c_str(), &named) == 0 && S_ISREG(named.st_mode);
}

bool TReplacingFile::IsTemporaryName(const std::string& Name) {
    const std::string_view name(Name);
    const size_t prefix = sizeof TempPrefix - 1;
    const size_t suffix = sizeof TempSuffix - 1;
    if (name.size() != prefix + TempRandomLength + suffix || !name.starts_with(TempPrefix) ||
        !name.ends_with(TempSuffix))
        return false;
    return name.substr(prefix, TempRandomLength).find_first_not_of(TempAlphabet) ==
           std::string_view::npos;
}

int TReplacingFile::RemoveStaleTemporaries(const std::string& Folder) {
    DIR* dir = ::opendir(Folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (IsTemporaryName(name) && RemoveIfUnheld(Folder + "/" + name)) ++removed;
    }
    ::closedir(dir);
    return removed;
}

bool TReplacingFile::Open() {
    Discard();
    Failed = false;
    Step = TStep::None;
    Error = 0;
    if (Target.empty() || !IsReplaceable(Target)) return Fail(TStep::Create, 0);
    FinalPath = Target;
    struct stat existing {};
    const bool exists = ::stat(Target.c_str(), &existing) == 0;
    if (exists) {
        // Through a symbolic link to the file it names, as an editor saving in place does.
        char* resolved = ::realpath(Target.c_str(), nullptr);
        if (resolved == nullptr) return Fail(TStep::Create, errno);
        FinalPath = resolved;
        std::free(resolved);
        // A file the user may not write is not replaced behind the permission's back.
        if (::access(FinalPath.c_str(), W_OK) != 0) return Fail(TStep::Create, errno);
    }
    const std::string folder = FolderOf(FinalPath);
    RemoveStaleTemporaries(folder);

    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + "/" + RandomTemporaryName();
        // Made with the mode a new file gets, the umask applied; an existing file's mode is
        // taken over below.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return Fail(TStep::Create, errno);
        }
        struct stat opened {};
        struct stat named {};
        // Another save's clean-up may have taken the name before the lock: then try another.
        // A file system without locks saves as well, only without that protection.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) || ::fstat(fd, &opened) != 0 ||
            ::lstat(path.c_str(), &named) != 0 || !SameFile(opened, named)) {
            ::close(fd);
            continue;
        }
        Fd = fd;
        TempPath = path;
        if (exists && ::fchmod(Fd, existing.st_mode & 07777) != 0) {
            const int number = errno;
            Discard();
            return Fail(TStep::Create, number);
        }
        return true;
    }
    return Fail(TStep::Create, EEXIST);
}

bool TReplacingFile::Write(const uint8_t* Data, uint64_t Count) {
    if (Fd < 0 || Failed) return false;
    while (Count > 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(Count, SSIZE_MAX));
        const ssize_t written = ::write(Fd, Data, piece);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            Failed = true;
            return Fail(TStep::Write, written < 0 ? errno : ENOSPC);
        }
        Data += written;
        Count -= static_cast<uint64_t>(written);
    }
    return true;
}

bool TReplacingFile::Seek(uint64_t Position) {
    if (Fd < 0 || Failed) return false;
    if (::lseek(Fd, static_cast<off_t>(Position), SEEK_SET) < 0) {
        Failed = true;
        return Fail(TStep::Write, errno);
    }
    return true;
}

bool TReplacingFile::Commit() {
    if (Fd < 0 || Failed) {
        Discard();
        return false;
    }
    // On the disk before it takes the target's name, so a crash leaves the old file or the
    // whole new one; a file system that cannot sync (EINVAL) is taken as it is.
    const bool synced = ::fsync(Fd) == 0 || errno == EINVAL;
    if (!synced || ::rename(TempPath.c_str(), FinalPath.c_str()) != 0) {
        const int number = errno;
        Discard();
        return Fail(synced ? TStep::Replace : TStep::Write, number);
    }
    TempPath.clear();
    ::close(Fd); // releases the lock, now on the target
    Fd = -1;
    return true;
}

bool TReplacingFile::Fail(TStep At, int Number) {
    // The first failure is the one that says why; later ones follow from it.
    if (Step == TStep::None) {
        Step = At;
        Error = Number;
    }
    return false;
}

void TReplacingFile::Discard() noexcept {
    if (Fd < 0) return;
    // Removed while still locked, so no other instance can take it meanwhile.
    if (!TempPath.empty()) ::unlink(TempPath.c_str());
    ::close(Fd);
    Fd = -1;
    TempPath.clear();
}
