#pragma once
// Writes past a size, failing as on a full disk.
#include <csignal>
#include <sys/resource.h>

// Holds the size a file of this process may grow to, and ignores the signal that passing
// it raises, so that writes beyond it fail as on a full disk (root ignores permissions).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Bytes) {
        getrlimit(RLIMIT_FSIZE, &Saved);
        SavedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = Saved;
        limited.rlim_cur = Bytes;
        Active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &Saved);
        std::signal(SIGXFSZ, SavedHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active = false;

private:
    rlimit Saved{};
    void (*SavedHandler)(int) = nullptr;
};
