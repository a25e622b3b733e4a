#pragma once
// A file written under a temporary name of ours beside its target and renamed over the target
// once complete, so that a failed or interrupted save leaves any earlier file whole.
//
// The temporary name is ".sorvane-save-" followed by twelve letters or digits and ".tmp".
// The writer holds an exclusive flock on its temporary file from the moment it exists until
// it is renamed or removed, and the lock goes with the process: a file of that name that
// nobody holds locked was left by a save that was killed, and the next save into the folder
// removes it. Where the file system has no locks, nothing is taken for stale.
#include <cstdint>
#include <string>

class TReplacingFile {
public:
    // Target: the file to replace or create. A symbolic link is written through to the file
    // it names.
    explicit TReplacingFile(std::string Target);
    ~TReplacingFile();
    TReplacingFile(const TReplacingFile&) = delete;
    TReplacingFile& operator=(const TReplacingFile&) = delete;

    // Whether Name may be replaced: it does not exist, or it is a regular file or a symbolic
    // link to one. A pipe, a device, a folder or a dangling link is refused.
    static bool IsReplaceable(const std::string& Name);

    // Removes the stale temporary files of ours in Folder; the number removed.
    static int RemoveStaleTemporaries(const std::string& Folder);
    // Whether Name (without a folder) is a temporary file name of ours.
    static bool IsTemporaryName(const std::string& Name);

    // Creates the temporary file, after removing stale ones in its folder; false when the
    // target may not be replaced or the file cannot be made.
    bool Open();
    // Writes all Count bytes at the current position; false when not all could be written.
    bool Write(const uint8_t* Data, uint64_t Count);
    bool Seek(uint64_t Position);
    // Flushes the file to the disk and renames it over the target. False (and the target
    // left as it was) on any failure before.
    bool Commit();
    // The temporary file's path while it exists; empty before Open and after Commit.
    const std::string& TemporaryPath() const { return TempPath; }

    // What the first failure was, for the user's detail text: the step, and the system's error
    // number (0 when the target was refused by a rule of ours rather than by the system).
    enum class TStep { None, Create, Write, Replace };
    TStep FailedStep() const { return Step; }
    int FailedError() const { return Error; }

private:
    void Discard() noexcept;
    bool Fail(TStep At, int Number);

    std::string Target;
    std::string FinalPath; // Target with a symbolic link followed
    std::string TempPath;
    int Fd = -1;
    bool Failed = false; // a write or seek failed: nothing may be committed
    TStep Step = TStep::None;
    int Error = 0;
};
