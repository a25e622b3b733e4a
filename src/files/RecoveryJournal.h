#pragma once
// The recovery journal: what a document has done since it was made, written after every
// command and flushed to the disk, so that a crash or a power cut loses at most the command
// that was running. One file per document in the user's data folder, begun with the whole
// document in the project form and followed by one block per command: only the history lines
// that command added, the walks of undo and redo, the options it applied (docs/project-file.md).
// A clean close of the document removes its file; a file left behind is offered back at the
// next start.
//
// A journal's file is held under an exclusive flock while its document lives, and a left
// journal while it is offered or taken back, so that two running programs never take the same
// work. Plain records in, plain records out: the document gathers and applies them. GUI
// thread only.
#include "audio/Extended.h"
#include "edit/SelectionRecord.h"
#include "files/DocumentSettings.h"
#include "files/ProjectFile.h"
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder journals go to; empty (the default) writes none. The program sets it at start.
void SetJournalFolder(const std::string& Folder);
const std::string& JournalFolder();

// The selection as a block leaves it.
using TJournalSelection = TSelectionRecord;

// The exact times of a clip a recording command inserted: a history line keeps 15 digits.
struct TJournalClipTimes {
    int32_t Track = 0;
    int32_t Index = 0;
    Extended Start = 0;
    Extended Length = 0;
};

// One command's block.
struct TJournalBlock {
    enum class TKind { Recorded, Undone, Redone, Options, ProjectSaved };
    TKind Kind = TKind::Recorded;
    int32_t From = 0;               // Recorded: the history cut back to this many lines
    std::vector<std::string> Lines; // Recorded: the lines it added
    std::vector<TJournalClipTimes> Times;
    // Recorded: the selections of the groups whose marks are among its lines, by the marks'
    // indices in the history.
    std::map<int32_t, TGroupSelections> GroupSelections;
    DocumentSettings Options;    // Options: read over the document's own
    bool OptionsGiven = false;   // Options: read back, the lines were there
    std::string ProjectFileName; // ProjectSaved
    TJournalSelection Selection;
    int32_t Count = 0;  // the history's line count after the block
    int32_t Cursor = 0; // and its cursor
    int64_t Line = 0;   // read back: the line the block begins on, from 1
};

// The text of a block, its end line included.
std::string WriteJournalBlock(const TJournalBlock& Block);

struct TJournalContent {
    std::string ProjectFileName;
    TProjectData Snapshot;
    // Complete blocks that read, in order; reading stops at the first that does not.
    std::vector<TJournalBlock> Blocks;
    // Where reading stopped before the end, and why; 0 when every block read (one cut short
    // by the crash is left out without a word).
    int64_t StopLine = 0;
    std::string StopReason;
};

// Reads a journal's text; throws EProjectLineError for one whose beginning does not read.
TJournalContent ReadJournalText(std::string_view Text);
// Reads the journal at Path, a regular file; throws EProjectLineError (line 0 for a file
// that cannot be read at all).
TJournalContent ReadJournal(const std::string& Path);
// Journals larger than this are not ones of ours: a document's project form and a day's blocks
// take a few megabytes.
constexpr int64_t MaxJournalFileSize = MaxProjectFileSize * 2;

class TRecoveryJournal {
public:
    TRecoveryJournal() = default;
    // Removes the file: the document closed cleanly.
    ~TRecoveryJournal();
    TRecoveryJournal(const TRecoveryJournal&) = delete;
    TRecoveryJournal& operator=(const TRecoveryJournal&) = delete;

    // Starts the journal afresh in a new file: Snapshot is the document's project form as it
    // is now, Cursor its history's cursor. The file it had before goes once the new one is
    // written. False when the folder is not set or the file cannot be made or written (Reason
    // says why, and the journal stays broken until a Begin succeeds).
    bool Begin(const std::string& ProjectFileName, const std::string& Snapshot, int32_t Cursor);
    // Starts the journal afresh as Begin does, but in memory: a document with nothing to lose
    // leaves no file behind. WriteHeld makes the file, with all the journal holds by then.
    void Hold(const std::string& ProjectFileName, const std::string& Snapshot, int32_t Cursor);
    // The file of a held journal, as Begin makes it; true when there is one now.
    bool WriteHeld();
    bool Held() const { return Fd < 0 && !Broken && !HeldText.empty(); }
    // Appends a block in one write, then to the disk (to memory while held). False when it
    // could not be written: the journal is broken from then on, and the next Begin starts it
    // afresh.
    bool Append(const TJournalBlock& Block);
    // Closes the file and leaves it where it is, for the next start to offer: the program ends
    // with the document's work unsaved and nobody to ask.
    void Leave() noexcept;

    bool Healthy() const { return (Fd >= 0 || Held()) && !Broken; }
    // Empty while held.
    const std::string& Path() const { return FilePath; }
    // The history cursor as the last block left it.
    int32_t KnownCursor() const { return Cursor; }
    // The blocks written since the journal last began.
    int64_t Blocks() const { return BlockCount; }
    // Why the last Begin or Append failed: the step and the system's words.
    const std::string& Reason() const { return FailureReason; }

private:
    bool Fail(const std::string& Step, int Error);
    // A new file holding Text, in place of the one before; false (broken) when it cannot be.
    bool MakeFile(const std::string& Text);
    void Close() noexcept;

    std::string FilePath;
    int Fd = -1;
    bool Broken = false;
    std::string HeldText; // the journal's text while it has no file
    int32_t Cursor = 0;
    int64_t BlockCount = 0;
    std::string FailureReason;
};

// A journal no running program holds, locked by this one while it is offered and taken back.
class TLeftJournal {
public:
    TLeftJournal(std::string Path, int Descriptor);
    ~TLeftJournal();
    TLeftJournal(TLeftJournal&& Other) noexcept;
    TLeftJournal& operator=(TLeftJournal&&) = delete;
    TLeftJournal(const TLeftJournal&) = delete;

    const std::string& Path() const { return FilePath; }
    // When its last block was written.
    std::time_t LastWritten() const;
    // Reads it; throws EProjectLineError for one whose beginning does not read.
    TJournalContent Read() const;
    // Removes the file (taken back or discarded); the lock goes with it.
    void Remove();

private:
    std::string FilePath;
    int Fd = -1;
};

// The journals in the folder that no running program holds, each now locked by this one.
std::vector<TLeftJournal> TakeLeftJournals();
