/*
 * Keeps a journal on disk for an open document and rebuilds the document from it after a crash.
 * Begin locks a new file and writes a snapshot; each later change appends one block of records,
 * closed by the selection and the history's count and cursor. LeftJournals finds the files no
 * program holds, ReadJournal splits one into snapshot and finished blocks, and ApplyJournal redoes
 * the blocks on a document made from that snapshot. Writer and reader agree only through each
 * record's first letter and the positions of its fields, so the two must change together.
 */
#include "document/RecoveryJournal.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "document/DocumentSettings.h"
#include "document/ProjectFile.h"
#include "document/UEditForm.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

// ReadJournal compares the whole first line with this text, number included, so changing it makes
// journals already on disk unreadable.
constexpr std::string_view JournalMagic = "sorvane-journal 1";
constexpr std::string_view JournalSuffix = ".sorvane-journal";

// Kept inside a function so that it exists whenever it is first asked for. While it is empty no
// journal is begun and none is looked for.
std::string& FolderSetting() {
    static std::string folder;
    return folder;
}

// Without a precision, to_chars writes the shortest text that reads back as the same value,
// whatever the locale, so times survive the journal to the last bit.
std::string Real(Extended x) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    return {buf, res.ptr};
}

Extended ReadReal(const std::string& Text) {
    const std::optional<Extended> value = TryParseRecordReal(Text);
    if (!value) throw std::runtime_error("journal: not a number: " + Text);
    return *value;
}

int64_t ReadInt(const std::string& Text) {
    const std::optional<int64_t> value = TryParseRecordInt(Text);
    if (!value) throw std::runtime_error("journal: not a number: " + Text);
    return *value;
}

// For example "s 1 0 2.5 4 0 2": mode 1, current track 0, a selection from 2.5 to 4, and tracks 0
// and 2 selected. The list of tracks comes last because its length varies.
std::string SelectionRecord(const TEditForm& Doc) {
    std::string s = "s " + std::to_string(Doc.SelectionMode) + " " +
                    std::to_string(Doc.CurrentTrack) + " " + Real(Doc.SelStart) + " " +
                    Real(Doc.SelEnd);
    for (const auto& track : Doc.Tracks)
        if (track->Selected) s += " " + std::to_string(track->TrackIndex);
    return s + "\n";
}

// A write may take only part of the text, so the loop goes on from where it stopped. A signal's
// interruption is tried again; a result of 0 counts as failure, or the loop could run forever.
bool WriteAll(int Fd, const std::string& Text) {
    size_t done = 0;
    while (done < Text.size()) {
        const ssize_t n = ::write(Fd, Text.data() + done, Text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Copies the fields out of the line, since the records outlive the file's bytes, which ReadJournal
// drops when it returns.
std::vector<std::string> Fields(std::string_view Line) {
    const std::vector<std::string_view> fields = SplitFields(Line);
    return {fields.begin(), fields.end()};
}

// One history line redone on its track, as the command that wrote it did.
void ApplyLine(TEditForm& Doc, const std::string& Line) {
    std::string rest = Line, field;
    CutToken(rest, field);
    // Such a line belongs to no track: it stays in the history but has nothing to redo.
    if (field == "-") return;
    const int64_t k = ParseRecordInt(field);
    if (k >= 0 && k < Doc.TrackCount()) Doc.Tracks[static_cast<size_t>(k)]->RedoLine(rest);
}

// Where the clips a block inserted lie once its lines are applied: track to clip indices.
// A history line keeps its times to 15 digits; these clips' exact times go beside it, so that
// the rebuilt clips are the document's to the last bit, as a project's are.
std::map<int64_t, std::vector<int64_t>> InsertedClips(const THistoryList& Lines, size_t From) {
    std::map<int64_t, std::vector<int64_t>> inserted;
    for (size_t i = From; i < Lines.size(); ++i) {
        std::string rest = Lines[i], track, kind, index;
        CutToken(rest, track);
        if (track == "-") continue;
        CutToken(rest, kind);
        CutToken(rest, index);
        const std::optional<int64_t> k = TryParseRecordInt(track), j = TryParseRecordInt(index);
        if (!k || !j) continue;
        std::vector<int64_t>& at = inserted[*k];
        // Indices already noted move with each line, as the clips themselves do. INS at 2 and then
        // INS at 1 gives 3 and 1; a DEL at 1 after that leaves 2, the first clip's final place.
        if (kind == "INS") {
            for (int64_t& x : at)
                if (x >= *j) ++x;
            at.push_back(*j);
        } else if (kind == "DEL") {
            at.erase(std::remove(at.begin(), at.end(), *j), at.end());
            for (int64_t& x : at)
                if (x > *j) --x;
        }
    }
    return inserted;
}

} // namespace

void SetJournalFolder(const std::string& Folder) {
    FolderSetting() = Folder;
}

const std::string& JournalFolder() {
    return FolderSetting();
}

std::unique_ptr<TRecoveryJournal> TRecoveryJournal::Begin(const TEditForm& Document) {
    const std::string& folder = JournalFolder();
    if (folder.empty()) return nullptr;
    QDir().mkpath(QString::fromStdString(folder));
    static std::atomic<int> serial{0};
    // The process number separates running programs, the serial the documents within one, and the
    // time a later program that is given the same process number. Should the name exist all the
    // same, O_EXCL makes the open fail.
    const std::string path = folder + "/" + std::to_string(::getpid()) + "-" +
                             std::to_string(++serial) + "-" + std::to_string(::time(nullptr)) +
                             std::string(JournalSuffix);
    // O_CLOEXEC keeps the descriptor out of programs started from this one, which would otherwise
    // hold the lock on after a crash.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0) return nullptr;
    // Held as long as the descriptor is open, this lock tells LeftJournals that the document is
    // alive. The system releases it when the program dies, and the file can then be found.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    // From here on the object owns file and descriptor, so the failure return below closes and
    // deletes both through its destructor.
    std::unique_ptr<TRecoveryJournal> journal(new TRecoveryJournal(path, fd));
    std::string head(JournalMagic);
    head += "\n";
    if (!Document.ProjectFileName.empty())
        head += "project " + EncodePath(Document.ProjectFileName) + "\n";
    const std::string base = Document.ProjectFileName.empty() ? path : Document.ProjectFileName;
    head += WriteProjectText(Document.ProjectData(base));
    if (!WriteAll(fd, head) || ::fdatasync(fd) != 0) return nullptr;
    // The snapshot stands at this cursor, and the first Recorded counts its lines from it.
    journal->KnownCursor = Document.History.Cursor;
    return journal;
}

TRecoveryJournal::TRecoveryJournal(std::string Path, int Descriptor)
    : FilePath(std::move(Path)), Fd(Descriptor) {}

// An ordinary end deletes the file, so only a program that died leaves one. The name goes before
// the lock does; the other way round, another program could find the file unlocked and take it for
// a crashed one.
TRecoveryJournal::~TRecoveryJournal() {
    ::unlink(FilePath.c_str());
    ::close(Fd);
}

// Completes the block and writes it. Once a write has failed nothing more is appended, since the
// file may end in half a block and whatever followed would be read as part of it.
void TRecoveryJournal::Append(std::string Block, const TEditForm& Document) {
    if (Broken) return;
    Block += SelectionRecord(Document);
    Block += ". " + std::to_string(Document.History.Count()) + " " +
             std::to_string(Document.History.Cursor) + "\n";
    // One write, then to the disk: a block is there whole or not at all.
    if (!WriteAll(Fd, Block) || ::fdatasync(Fd) != 0) Broken = true;
    // Recorded needs the cursor from before its command, by which time the document holds the new
    // one, so it is kept here after each block.
    KnownCursor = Document.History.Cursor;
    ++BlockCount;
}

void TRecoveryJournal::Recorded(const TEditForm& Document) {
    // The command's frame dropped every line from the cursor on before it added its own.
    const int32_t from = std::min(KnownCursor, Document.History.Count());
    std::string block = "g " + std::to_string(from) + "\n";
    for (size_t i = static_cast<size_t>(from); i < Document.History.Lines.size(); ++i)
        block += "l " + EncodePath(Document.History.Lines[i]) + "\n";
    // These records follow the lines because their indices hold only once all the lines have been
    // redone.
    for (const auto& [track, indices] :
         InsertedClips(Document.History.Lines, static_cast<size_t>(from))) {
        if (track < 0 || track >= Document.TrackCount()) continue;
        const TPart& part = *Document.Tracks[static_cast<size_t>(track)];
        for (const int64_t index : indices)
            if (index >= 0 && index < part.Count()) {
                const TOnsetu& clip = *part.Clips[static_cast<size_t>(index)];
                block += "x " + std::to_string(track) + " " + std::to_string(index) + " " +
                         Real(clip.Start) + " " + Real(clip.Length) + "\n";
            }
    }
    Append(std::move(block), Document);
}

// To be called after the undo: the block names only the step, and its closing record must carry
// the count and cursor the undo left, which the replay compares.
void TRecoveryJournal::Undone(const TEditForm& Document) {
    Append("u\n", Document);
}

void TRecoveryJournal::Redone(const TEditForm& Document) {
    Append("r\n", Document);
}

// ApplyJournal reads these fields by position, from channels at 1 to the grid's visibility at 8,
// so a field put in between would shift those after it.
void TRecoveryJournal::OptionsApplied(const TEditForm& Document) {
    const TWavFmt& f = Document.OutputFormat;
    Append("o " + std::to_string(f.nChannels()) + " " + std::to_string(f.nSamplesPerSec()) + " " +
               std::to_string(f.wBitsPerSample()) + " " + std::to_string(Document.TrackCount()) +
               " " + Real(Document.SecPerPixel) + " " + Real(Document.GridInterval) + " " +
               Real(Document.GridOffset) + " " + (Document.ShowGrid ? "1" : "0") + "\n",
           Document);
}

void TRecoveryJournal::ProjectSaved(const TEditForm& Document) {
    Append("p " + EncodePath(Document.ProjectFileName) + "\n", Document);
}

std::vector<std::string> LeftJournals() {
    std::vector<std::string> found;
    const std::string& folder = JournalFolder();
    if (folder.empty()) return found;
    const QDir dir(QString::fromStdString(folder));
    const QStringList names = dir.entryList(
        {QStringLiteral("*") + QString::fromLatin1(JournalSuffix.data(), JournalSuffix.size())},
        QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const std::string path = folder + "/" + name.toStdString();
        // Each open has a lock of its own, so the test below is refused even for this program's
        // own journals. A shared lock lets two programs look at the same time, and closing gives
        // it back.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        // Held by a running program: its document is alive, not left behind.
        const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
        ::close(fd);
        if (free) found.push_back(path);
    }
    return found;
}

TJournalContent ReadJournal(const std::string& Path) {
    QFile file(QString::fromStdString(Path));
    if (!file.open(QIODevice::ReadOnly)) throw EProjectLineError(0, "読めません");
    // Twice a project's limit leaves room for the blocks beside the snapshot. The size is checked
    // before the file is read into memory.
    if (file.size() > MaxProjectFileSize * 2) throw EProjectLineError(0, "大きすぎます");
    const QByteArray bytes = file.readAll();
    const std::string_view text(bytes.constData(), static_cast<size_t>(bytes.size()));
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty() || lines[0] != JournalMagic)
        throw EProjectLineError(1, "Sorvane の復元用ファイルではありません");
    TJournalContent content;
    size_t at = 1;
    if (at < lines.size() && lines[at].substr(0, 8) == "project ") {
        if (!DecodePath(lines[at].substr(8), content.ProjectFileName))
            throw EProjectLineError(static_cast<int64_t>(at) + 1, "パスが正しくありません");
        ++at;
    }
    content.Snapshot = ReadProjectLines(lines, at, at);
    // Records gather here until a "." closes the block. What is left at the end belongs to a block
    // that was never finished and is dropped.
    std::vector<TJournalRecord> block;
    // The last line may be cut short by the crash: only lines that end are read.
    const bool lastEnds = !text.empty() && text.back() == '\n';
    for (size_t i = at; i < lines.size(); ++i) {
        if (i + 1 == lines.size() && !lastEnds) break;
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        // A history line joins the record before it instead of making its own. The length test
        // keeps substr(2) within the line.
        if (line[0] == 'l' && line.size() > 1) {
            std::string decoded;
            // A line with no record to join, or one that does not decode, ends the reading; the
            // blocks finished before it are kept.
            if (block.empty() || !DecodePath(line.substr(2), decoded)) break;
            block.back().Lines.push_back(std::move(decoded));
            continue;
        }
        TJournalRecord record;
        record.Kind = line[0];
        record.Fields = Fields(line);
        block.push_back(std::move(record));
        if (line[0] == '.') {
            content.Blocks.push_back(std::move(block));
            block.clear();
        }
    }
    return content;
}

// The order of records within a block matters: the lines make the clips, the times then correct
// them, and the count and cursor are compared last. A missing field throws through at(), and any
// throw leaves the document partly changed.
void ApplyJournal(TEditForm& Doc, const TJournalContent& Content) {
    bool modified = false;
    for (const std::vector<TJournalRecord>& block : Content.Blocks) {
        for (const TJournalRecord& record : block) {
            const std::vector<std::string>& f = record.Fields;
            switch (record.Kind) {
            case 'g': {
                const auto from = static_cast<size_t>(
                    std::clamp<int64_t>(ReadInt(f.at(1)), 0, Doc.History.Count()));
                // The lines cut off lay past the cursor and were undone already, so the tracks
                // need no change here.
                Doc.History.Lines.resize(from);
                for (const std::string& line : record.Lines) {
                    Doc.History.Lines.push_back(line);
                    ApplyLine(Doc, line);
                }
                Doc.History.SetHistoryCursor(Doc.History.Count());
                modified = true;
                break;
            }
            case 'x': {
                const int64_t k = ReadInt(f.at(1)), j = ReadInt(f.at(2));
                // Leaves only the switch: a time for a track or clip that is not there is passed
                // over, and the replay goes on.
                if (k < 0 || k >= Doc.TrackCount()) break;
                TPart& track = *Doc.Tracks[static_cast<size_t>(k)];
                if (j < 0 || j >= track.Count()) break;
                TOnsetu& clip = *track.Clips[static_cast<size_t>(j)];
                clip.Start = ReadReal(f.at(3));
                clip.Length = ReadReal(f.at(4));
                track.UpdateLength();
                break;
            }
            case 'u':
                Doc.History.UndoGroup(Doc.Tracks);
                modified = true;
                break;
            case 'r':
                Doc.History.RedoGroup(Doc.Tracks);
                modified = true;
                break;
            case 'o':
                Doc.OutputFormat.Assign(MakeWavFmt(static_cast<uint16_t>(ReadInt(f.at(1))),
                                                   static_cast<uint32_t>(ReadInt(f.at(2))),
                                                   static_cast<uint16_t>(ReadInt(f.at(3)))));
                Doc.GridInterval = ReadReal(f.at(6));
                Doc.GridOffset = ReadReal(f.at(7));
                // The selection record later in the same block is measured against this new count,
                // so the tracks must be set by then.
                Doc.SetTrackCount(static_cast<int32_t>(
                    std::clamp<int64_t>(ReadInt(f.at(4)), MinTrackCount, MaxTrackCount)));
                Doc.SetScale(ReadReal(f.at(5)));
                Doc.ShowGrid = f.at(8) == "1";
                modified = true;
                break;
            case 'p': {
                std::string path;
                // A path that does not decode leaves the former project name in place.
                if (DecodePath(f.at(1), path)) Doc.ProjectFileName = path;
                modified = false;
                break;
            }
            case 's':
                Doc.SelectionMode =
                    static_cast<uint8_t>(std::clamp<int64_t>(ReadInt(f.at(1)), 0, 5));
                // -1 is let through as no current track. With 4 tracks, 7 becomes 3 and -5 becomes
                // -1.
                Doc.CurrentTrack = static_cast<int32_t>(
                    std::clamp<int64_t>(ReadInt(f.at(2)), -1, Doc.TrackCount() - 1));
                Doc.SelStart = ReadReal(f.at(3));
                Doc.SelEnd = ReadReal(f.at(4));
                // The record names only the selected tracks, so the others have to be cleared
                // first.
                for (const auto& track : Doc.Tracks)
                    track->Selected = false;
                for (size_t i = 5; i < f.size(); ++i) {
                    const int64_t k = ReadInt(f[i]);
                    if (k >= 0 && k < Doc.TrackCount())
                        Doc.Tracks[static_cast<size_t>(k)]->Selected = true;
                }
                break;
            case '.':
                // Stops the replay at the first block whose outcome differs, before later blocks
                // build on a history they were not written for.
                if (ReadInt(f.at(1)) != Doc.History.Count() ||
                    ReadInt(f.at(2)) != Doc.History.Cursor)
                    throw std::runtime_error("journal: the history does not follow");
                break;
            default:
                throw std::runtime_error("journal: unknown record");
            }
        }
    }
    Doc.UpdateLength();
    Doc.UpdateModified();
    // A save record clears only the local flag; a document that is already marked modified at this
    // point stays so.
    Doc.Modified = modified || Doc.Modified;
}
