#pragma once
// Reading a file of our own (a project, a journal) whole, safely: only a regular file (after
// following links) is read, it is opened so that a named pipe cannot block, and its size is
// held to a cap while it is read, not only before (a device reports a size of 0).
#include <cstdint>
#include <string>

enum class TFileReadStatus { Read, Missing, NotRegular, TooLarge, Failed };

struct TFileRead {
    TFileReadStatus Status = TFileReadStatus::Failed;
    std::string Bytes;
    int Error = 0; // the system's error number of Missing and Failed
};

TFileRead ReadRegularFile(const std::string& Path, int64_t MaxSize);
// The same for a file already open as Fd, from its first byte.
TFileRead ReadOpenFile(int Fd, int64_t MaxSize);

// Whether Path names a regular file, links followed.
bool IsRegularFile(const std::string& Path);
