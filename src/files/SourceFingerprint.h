#pragma once
// What tells a source file from another of the same name: its size and a hash of its first
// and last 64 KiB (the header with the format chunk, the start and the end of the sound).
// Cheap at any size, and enough to notice a file replaced, re-recorded or cut.
#include <cstdint>
#include <optional>
#include <string>

struct TFileFingerprint {
    int64_t Size = 0;
    uint64_t Hash = 0;
    bool operator==(const TFileFingerprint&) const = default;
};

constexpr int64_t FingerprintSpan = 64 * 1024;

// Of the open file Fd; nothing when it cannot be read.
std::optional<TFileFingerprint> FingerprintOfDescriptor(int Fd);
// A descriptor of its own of the source open under Name in the registry (the bytes the program
// plays), or else of the file at Name, opened so that a pipe cannot block; -1 when there is
// none. The caller closes it.
int OpenSourceDescriptor(const std::string& Name);
// Of the source open under Name, or else of the file at Name; nothing when it is missing, not
// a regular file or unreadable.
std::optional<TFileFingerprint> FingerprintOfSource(const std::string& Name);
