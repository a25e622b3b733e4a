#pragma once
// The project file: one document kept whole between runs, its undo history included. A
// versioned UTF-8 text of keyword lines (docs/project-file.md). Sources are kept by absolute
// path and by path relative to the project's folder, with their size, a fingerprint and the
// hash of their whole content, and
// the clip records refer to them by number, so that a project whose sources moved reads back
// with the names found. The reader checks every line before anything is made from it.
#include "audio/Extended.h"
#include "edit/SelectionRecord.h"
#include "files/DocumentSettings.h"
#include <cstdint>
#include <optional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Version 2 keeps each source's whole-content hash and the selections of the history's groups
// ("undoselection" and "redoselection" lines); version 1 files still read, their sources checked
// by the quick fingerprint alone.
constexpr int ProjectFormatVersion = 2;
// A larger file is refused before it is read: it could not come from a document the program
// can hold (8 tracks of 10,000 clips and their history take a few megabytes).
constexpr int64_t MaxProjectFileSize = int64_t{512} * 1024 * 1024;

// A line that does not read: its number (from 1) and what is wrong with it.
class EProjectLineError : public std::runtime_error {
public:
    EProjectLineError(int64_t LineNumber, const std::string& Reason)
        : std::runtime_error(Reason), Line(LineNumber) {}
    int64_t Line;
};

struct TProjectSource {
    std::string AbsolutePath;
    std::string RelativePath; // to the project's folder
    int64_t Size = -1;        // -1: the file was missing when the project was saved
    uint64_t Fingerprint = 0;
    // The hash of the whole file (files/ContentHash.h); nothing when it is not known (a
    // version-1 file, a journal's snapshot of a source not hashed yet, a missing file).
    std::optional<uint64_t> ContentHash;
};

// What a clip record names: a source of the table, silence, or a source whose file was
// refused when it was opened (an empty name, which reads back as nothing).
constexpr int32_t SilenceRef = -1;
constexpr int32_t EmptyNameRef = -2;

struct TProjectClip {
    int32_t Track = 0;
    int32_t Source = SilenceRef;
    Extended Start = 0;
    Extended Length = 0;
    uint8_t VolumeStart = 255;
    uint8_t VolumeEnd = 255;
    int8_t BalanceStart = 0;
    int8_t BalanceEnd = 0;
};

// A history line with its clip record's name taken out: Head + name + Tail is the line. A
// group mark has the whole line in Head and no source.
struct TProjectLine {
    std::string Head;
    int32_t Source = SilenceRef;
    std::string Tail;
    bool IsMark = false;
};

struct TProjectData {
    // The format, track count, scale and grid are the project's; the other options are the
    // user's, from the settings file.
    DocumentSettings Options;
    uint8_t SelectionMode = 0;
    int32_t CurrentTrack = 0;
    Extended SelStart = 0;
    Extended SelEnd = 0;
    Extended Position = 0;
    std::vector<int32_t> SelectedTracks;
    std::string FileName; // the document's own (the mix's) file name; empty for none
    std::vector<TProjectSource> Sources;
    std::vector<TProjectClip> Clips; // in track order, each track's clips in order
    std::vector<TProjectLine> History;
    int32_t Cursor = 0;
    // The selections of the history's groups, by the index of each group's mark.
    std::map<int32_t, TGroupSelections> GroupSelections;
};

// A selection's fields as the project and the journal write them after their keyword (and
// the mark's index): mode, current track, start, end and the selected tracks, one space
// before each.
std::string SelectionFields(const TSelectionRecord& Selection);

// The options a project keeps (the format, the track count, the scale and the grid) as its
// "format", "tracks" and "view" lines; the recovery journal keeps them in the same lines.
std::string WriteOptionLines(const DocumentSettings& Options);
// Reads those three lines from Lines[First...] into Options, leaving its other values; Next
// receives the index of the line after them. Throws EProjectLineError (numbered from 1 at
// Lines[0]).
void ReadOptionLines(const std::vector<std::string_view>& Lines, size_t First, size_t& Next,
                     DocumentSettings& Options);

// Base with the options a project keeps taken from Project: a project opens with the user's
// other options.
DocumentSettings ProjectOptionsOver(const DocumentSettings& Base, const DocumentSettings& Project);

// The text of a project, ending with its "end" line.
std::string WriteProjectText(const TProjectData& Data);

// Reads a project from Lines[First...] up to its "end" line; Next receives the index of the
// line after it. Throws EProjectLineError (line numbers counted from 1 at Lines[0]).
TProjectData ReadProjectLines(const std::vector<std::string_view>& Lines, size_t First,
                              size_t& Next);
// The whole of a project file's bytes: the project and nothing after its end line.
TProjectData ReadProjectText(std::string_view Text);

// Splits Text into lines at "\n" (a "\r" before it dropped); a last line without an ending
// counts as a line.
std::vector<std::string_view> SplitLines(std::string_view Text);
// Splits Line into its fields at each single space; n spaces give n + 1 fields, empty ones too.
std::vector<std::string_view> SplitFields(std::string_view Line);

// A history line of a track (as TPart writes it) in the project's form; Source receives the
// name its record gives, and the line refers to Index for it. False for a line that is not an
// INS or DEL line or a group mark.
bool ProjectLineOf(const std::string& Line, TProjectLine& Out, std::string& SourceName);

// Paths in the file: bytes that would end a field or a line, and "%", as "%" and two hex
// digits; the rest as it is (bytes that are not UTF-8 escaped too, so the file stays UTF-8).
std::string EncodePath(const std::string& Path);
// Nothing (false) for a bad escape, a NUL byte, or a byte that would have been escaped.
bool DecodePath(std::string_view Text, std::string& Path);

// Path relative to the folder Base (both absolute, "/"-separated).
std::string RelativePath(const std::string& Path, const std::string& Base);
// Path joined onto Base when it is relative; made plain ("." and ".." taken out).
std::string ResolvePath(const std::string& Path, const std::string& Base);
// The folder part of an absolute path.
std::string FolderOf(const std::string& Path);
// Path made absolute against the working folder.
std::string AbsolutePath(const std::string& Path);
