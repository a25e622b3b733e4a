#pragma once
// The recovery journal: what a document has done since it was made, written after every
// command and flushed to the disk, so that a crash or a power cut loses at most the command
// that was running. One file per document in the user's data folder, begun with the whole
// document in the project form and followed by one block per command: only the history lines
// that command added, the walks of undo and redo, the options it applied. A clean close of the
// document removes its file; a file left behind is offered back at the next start.
//
// A journal's file is held under an exclusive flock while its document lives, so that a second
// running program never offers the work of the first. GUI thread only.
#include "document/ProjectFile.h"
#include <memory>
#include <string>
#include <vector>

class TEditForm;

// The folder journals go to; empty (the default) writes none. The program sets it at start.
void SetJournalFolder(const std::string& Folder);
const std::string& JournalFolder();

class TRecoveryJournal {
public:
    // Begins a journal for Document as it is now; nothing when the folder is not set or the
    // file cannot be made (the document then works on without one).
    static std::unique_ptr<TRecoveryJournal> Begin(const TEditForm& Document);
    // Removes the file: the document closed cleanly.
    ~TRecoveryJournal();
    TRecoveryJournal(const TRecoveryJournal&) = delete;
    TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

    // After a recording command: the lines it added since the last block.
    void Recorded(const TEditForm& Document);
    // After an undo or a redo walk.
    void Undone(const TEditForm& Document);
    void Redone(const TEditForm& Document);
    // After the options were applied (format, tracks, scale, grid).
    void OptionsApplied(const TEditForm& Document);
    // After the document was kept in its project file.
    void ProjectSaved(const TEditForm& Document);

    const std::string& Path() const { return FilePath; }
    // The blocks written since the journal began.
    int64_t Blocks() const { return BlockCount; }

private:
    TRecoveryJournal(std::string Path, int Descriptor);
    // Appends the block (with the selection and the closing check) and flushes it.
    void Append(std::string Block, const TEditForm& Document);

    std::string FilePath;
    int Fd = -1;
    bool Broken = false; // a write failed: later blocks would not follow on
    int32_t KnownCursor = 0;
    int64_t BlockCount = 0;
};

// One command's block as read back.
struct TJournalRecord {
    char Kind = 0;
    std::vector<std::string> Fields;
    std::vector<std::string> Lines; // of a recording block
};

struct TJournalContent {
    std::string ProjectFileName;
    TProjectData Snapshot;
    // Complete blocks only; one cut short by the crash is left out.
    std::vector<std::vector<TJournalRecord>> Blocks;
};

// The journals in the folder that no running program holds.
std::vector<std::string> LeftJournals();
// Reads a journal; throws EProjectLineError for one whose beginning does not read.
TJournalContent ReadJournal(const std::string& Path);
// Applies the blocks to a document made from the snapshot, in order. Stops with an error at
// a block that does not apply as it did.
void ApplyJournal(TEditForm& Document, const TJournalContent& Content);
