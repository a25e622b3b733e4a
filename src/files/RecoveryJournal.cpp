/*
 * Writes the journal of one open document so that its work can be read back after a crash, and
 * finds journals that earlier runs left behind. A journal is a magic line, an optional project
 * line, a snapshot of the project and then blocks, each made by WriteJournalBlock and parsed by
 * ReadBlock, whose record order must agree. TRecoveryJournal keeps its file open under a flock
 * lock while it appends. That lock is how TakeLeftJournals tells a live document's journal from an
 * abandoned one. SetJournalFolder has to come first, since with an empty folder no file is made
 * and none are found.
 */
#include "files/RecoveryJournal.h"
#include "audio/Grov.h"
#include "audio/RecordNumbers.h"
#include "edit/HistoryLine.h"
#include "files/FilesTexts.h"
#include "files/RegularFile.h"
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// ReadJournalText compares the whole first line with this, so any other version number is refused.
// The suffix below is what TakeLeftJournals selects files by, so changing it would hide journals
// already on disk.
constexpr std::string_view JournalMagic = "sorvane-journal 1";
constexpr std::string_view JournalSuffix = ".sorvane-journal";
// Times beyond this (about 30 years) come from no document.
constexpr Extended MaxJournalSeconds = 1e9L;
constexpr int64_t MaxTrackIndex = MaxTrackCount - 1;
// The lines of the project's options an options block holds after its "o" line.
constexpr size_t OptionLineCount = 3;

// The one folder string shared by every journal in the process. It stays empty until
// SetJournalFolder is called, and it has no lock of its own.
std::string& FolderSetting() {
    static std::string folder;
    return folder;
}

// write may take only part of the text or be interrupted by a signal, so it goes on from the bytes
// already done. False can leave a part of Text in the file; the callers treat that as a failed
// journal.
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

// The record of a selection: its letter, the mark's index for a group's, then its fields.
std::string SelectionRecord(char Letter, const TJournalSelection& Selection) {
    return std::string(1, Letter) + SelectionFields(Selection) + "\n";
}
// SelectionFields puts a space before each field, so none is added after the mark: mark 12 with
// mode 2 and current track 0 begins "b 12 2 0".
std::string SelectionRecord(char Letter, int32_t Mark, const TJournalSelection& Selection) {
    return std::string(1, Letter) + " " + std::to_string(Mark) + SelectionFields(Selection) + "\n";
}

// A block's record that does not read: the line and the reason.
struct EBlockError {
    // Counted from 1 in the journal's text, as EProjectLineError counts. Being a separate type
    // lets ReadJournalText keep the blocks read before it, while an error in the head or snapshot
    // goes on to the caller.
    int64_t Line;
    std::string Reason;
};

// The fields of one journal line, with the checks of the project reader.
class TRecordReader {
public:
    // The fields are views into the journal's text, not copies, so that text has to outlive the
    // reader.
    TRecordReader(std::string_view Line, int64_t Number)
        : Fields(SplitFields(Line)), LineNumber(Number) {}

    [[noreturn]] void Fail(const std::string& Reason) const {
        throw EBlockError{LineNumber, Reason};
    }
    size_t Count() const { return Fields.size(); }
    std::string_view operator[](size_t i) const { return Fields[i]; }
    void ExpectCount(size_t Low, size_t High) const {
        if (Fields.size() < Low || Fields.size() > High) Fail(FieldCountWrong);
    }
    // Both bounds are allowed values. A field that does not parse and one outside the bounds give
    // different reasons: with bounds 8 and 32, "x" is not a number and "40" is out of range.
    int64_t Int(size_t i, int64_t Low, int64_t High) const {
        const std::optional<int64_t> value = TryParseRecordInt(std::string(Fields.at(i)));
        if (!value) Fail(NotANumber + std::string(Fields[i]));
        if (*value < Low || *value > High) Fail(OutOfRange + std::string(Fields[i]));
        return *value;
    }
    Extended Real(size_t i, Extended Low, Extended High) const {
        const std::optional<Extended> value = TryParseRecordReal(std::string(Fields.at(i)));
        if (!value) Fail(NotANumber + std::string(Fields[i]));
        // The finite test is needed beside the bounds: a NaN compares false with both of them and
        // would pass.
        if (!std::isfinite(*value) || *value < Low || *value > High)
            Fail(OutOfRange + std::string(Fields[i]));
        return *value;
    }
    std::string Path(size_t i) const {
        std::string path;
        if (!DecodePath(Fields.at(i), path) || path.empty()) Fail(BadPath);
        return path;
    }

private:
    std::vector<std::string_view> Fields;
    int64_t LineNumber;
};

// A selection's fields from the record's field First on.
TJournalSelection ReadSelection(const TRecordReader& In, size_t First = 1) {
    In.ExpectCount(First + 4, First + 4 + MaxTrackCount);
    TJournalSelection selection;
    selection.Mode = static_cast<uint8_t>(In.Int(First, 0, 5));
    // -1 is accepted here, but not among the selected tracks below.
    selection.CurrentTrack = static_cast<int32_t>(In.Int(First + 1, -1, MaxTrackIndex));
    selection.Start = In.Real(First + 2, -MaxJournalSeconds, MaxJournalSeconds);
    selection.End = In.Real(First + 3, -MaxJournalSeconds, MaxJournalSeconds);
    for (size_t i = First + 4; i < In.Count(); ++i) {
        // The selected tracks must rise strictly, which also rules out duplicates: "0 2 5" reads,
        // "0 2 2" and "2 0" do not.
        const auto track = static_cast<int32_t>(In.Int(i, 0, MaxTrackIndex));
        if (!selection.SelectedTracks.empty() && track <= selection.SelectedTracks.back())
            In.Fail(TracksOutOfOrder);
        selection.SelectedTracks.push_back(track);
    }
    return selection;
}

// A history line of a recording block: a mark, or a clip inserted or removed with its numbers
// in range. Its clip record is checked further when it is redone.
void CheckHistoryLine(const TRecordReader& In, const std::string& Line) {
    const THistoryFields fields = SplitHistoryLine(Line);
    if (fields.Kind == THistoryKind::Mark) return;
    if (fields.Kind == THistoryKind::Unknown) In.Fail(HistoryLineKindWrong);
    const std::optional<int64_t> track = TryParseRecordInt(fields.Track);
    const std::optional<int64_t> index = TryParseRecordInt(fields.Index);
    if (!track || !index) In.Fail(NotANumber + Line);
    // The index is bounded by int32_t although it is parsed as 64 bits, as the history's indexes
    // are held in 32.
    if (*track < 0 || *track > MaxTrackIndex || *index < 0 ||
        *index > std::numeric_limits<int32_t>::max())
        In.Fail(OutOfRange + Line);
}

// The old options record, one line of eight values, as journals before the project's lines
// were kept in it wrote it.
void ReadOneLineOptions(const TRecordReader& In, DocumentSettings& Options) {
    // Nine fields: the "o" letter and its eight values.
    In.ExpectCount(9, 9);
    // The range and the multiple-of-8 test together leave 8, 16, 24 and 32.
    const auto bits = static_cast<uint16_t>(In.Int(3, 8, 32));
    if (bits % 8 != 0) In.Fail(OutOfRange + std::string(In[3]));
    Options.OutputFormat =
        MakeWavFmt(static_cast<uint16_t>(In.Int(1, 1, 2)),
                   static_cast<uint32_t>(In.Int(2, 1000, MaxSampleRate)), bits, bits == 32);
    Options.TrackCount = static_cast<int32_t>(In.Int(4, MinTrackCount, MaxTrackCount));
    // The lower bounds here and on the grid interval keep both above zero; the grid offset may be
    // negative.
    Options.SecPerPixel = In.Real(5, 1e-9L, 1e6L);
    Options.GridInterval = In.Real(6, 1e-9L, MaxJournalSeconds);
    Options.GridOffset = In.Real(7, -MaxJournalSeconds, MaxJournalSeconds);
    Options.ShowGrid = In.Int(8, 0, 1) == 1;
}

// Reads the block that begins at Lines[At]; At moves past it. False at the end of the text or
// at a block cut short there.
bool ReadBlock(const std::vector<std::string_view>& Lines, size_t& At, TJournalBlock& Block) {
    // Cleared first because ReadJournalText moves the block out after each success and passes the
    // same object again.
    Block = TJournalBlock();
    Block.Line = static_cast<int64_t>(At) + 1;
    bool kindSeen = false;
    // Takes a block's one kind record. A second one before the closing "." line is refused, so a
    // block left unfinished in the middle of the journal cannot run into the next one.
    const auto kind = [&](TJournalBlock::TKind Kind, const TRecordReader& In) {
        if (kindSeen) In.Fail(JournalRecordOutOfPlace);
        kindSeen = true;
        Block.Kind = Kind;
    };
    bool selectionSeen = false;
    // A group's selections come in pairs, "b" then "a", after the lines they belong to.
    int64_t openGroup = -1;
    // Accepts "b" only when no pair is open and the mark has no selections yet, and "a" only for
    // the mark just opened. Since openGroup is -1 between pairs and marks start at 0, an "a"
    // without its "b" is refused.
    const auto groupSelection = [&](const TRecordReader& In) {
        if (!kindSeen || Block.Kind != TJournalBlock::TKind::Recorded || selectionSeen)
            In.Fail(JournalRecordOutOfPlace);
        // The mark is an index in the whole history, and the block holds only the lines from From
        // on. With From 10 and three lines, marks 10 to 12 are in range, and mark 11 is Lines[1].
        // A block without lines leaves an empty range, so no mark fits.
        const auto mark = static_cast<int32_t>(
            In.Int(1, Block.From, int64_t{Block.From} + std::ssize(Block.Lines) - 1));
        if (SplitHistoryLine(Block.Lines[static_cast<size_t>(mark - Block.From)]).Kind !=
            THistoryKind::Mark)
            In.Fail(NotAMark);
        const bool before = In[0] == "b";
        if (before ? openGroup >= 0 || Block.GroupSelections.contains(mark) : openGroup != mark)
            In.Fail(JournalRecordOutOfPlace);
        openGroup = before ? mark : -1;
        TGroupSelections& selections = Block.GroupSelections[mark];
        (before ? selections.Before : selections.After) = ReadSelection(In, 2);
    };
    while (At < Lines.size()) {
        const std::string_view line = Lines[At];
        const auto number = static_cast<int64_t>(At) + 1;
        ++At;
        if (line.empty()) continue;
        const TRecordReader in(line, number);
        // The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would otherwise
        // be negative and be taken for control characters.
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) in.Fail(ControlCharacter);
        // Record names are one character, so "gx 5" is unknown rather than read as a "g" record.
        if (line.size() > 1 && line[1] != ' ') in.Fail(JournalUnknownRecord);
        switch (line[0]) {
        case 'g':
            kind(TJournalBlock::TKind::Recorded, in);
            in.ExpectCount(2, 2);
            Block.From = static_cast<int32_t>(in.Int(1, 0, std::numeric_limits<int32_t>::max()));
            break;
        case 'l': {
            // The order in a recorded block is "g", the "l" lines, the "x" lines, the "b" and "a"
            // pairs, then "s" and ".". History lines must be complete before the pairs, whose
            // marks are looked up among them.
            if (!kindSeen || Block.Kind != TJournalBlock::TKind::Recorded || selectionSeen ||
                !Block.Times.empty() || !Block.GroupSelections.empty())
                in.Fail(JournalRecordOutOfPlace);
            in.ExpectCount(2, 2);
            std::string decoded;
            // A history line contains spaces, so it is written with EncodePath to stay a single
            // field; that is why a count of exactly two holds.
            if (!DecodePath(in[1], decoded)) in.Fail(BadPath);
            CheckHistoryLine(in, decoded);
            Block.Lines.push_back(std::move(decoded));
            break;
        }
        case 'x':
            if (!kindSeen || Block.Kind != TJournalBlock::TKind::Recorded || selectionSeen ||
                !Block.GroupSelections.empty())
                in.Fail(JournalRecordOutOfPlace);
            in.ExpectCount(5, 5);
            Block.Times.push_back(
                {static_cast<int32_t>(in.Int(1, 0, MaxTrackIndex)),
                 static_cast<int32_t>(in.Int(2, 0, std::numeric_limits<int32_t>::max())),
                 in.Real(3, 0, MaxJournalSeconds), in.Real(4, 0, MaxJournalSeconds)});
            break;
        case 'u':
        case 'r':
            kind(line[0] == 'u' ? TJournalBlock::TKind::Undone : TJournalBlock::TKind::Redone, in);
            in.ExpectCount(1, 1);
            break;
        case 'o':
            kind(TJournalBlock::TKind::Options, in);
            Block.OptionsGiven = true;
            // A bare "o" is the present form, with the option lines after it; an "o" with values
            // on its own line is the old form.
            if (in.Count() == 1) {
                // The project's option lines follow, unless the crash cut them off.
                if (At + OptionLineCount > Lines.size()) return false;
                size_t next = 0;
                // ReadOptionLines reports errors with the project reader's type. Unless turned
                // into an EBlockError here, one bad options block would escape ReadJournalText and
                // lose the blocks before it.
                try {
                    ReadOptionLines(Lines, At, next, Block.Options);
                } catch (const EProjectLineError& e) {
                    throw EBlockError{e.Line, e.what()};
                }
                At = next;
            } else {
                ReadOneLineOptions(in, Block.Options);
            }
            break;
        case 'p':
            kind(TJournalBlock::TKind::ProjectSaved, in);
            in.ExpectCount(2, 2);
            Block.ProjectFileName = in.Path(1);
            break;
        case 'b':
        case 'a':
            groupSelection(in);
            break;
        case 's':
            // Every kind of block needs one "s" record, after its kind and not between a "b" and
            // its "a".
            if (!kindSeen || selectionSeen || openGroup >= 0) in.Fail(JournalRecordOutOfPlace);
            selectionSeen = true;
            Block.Selection = ReadSelection(in);
            break;
        case '.':
            // Only this line completes a block. The cursor may be anything from 0 to the count, so
            // ". 12 9" gives Count 12 and Cursor 9, while ". 9 12" is out of range.
            if (!selectionSeen) in.Fail(JournalRecordOutOfPlace);
            in.ExpectCount(3, 3);
            Block.Count = static_cast<int32_t>(in.Int(1, 0, std::numeric_limits<int32_t>::max()));
            Block.Cursor = static_cast<int32_t>(in.Int(2, 0, Block.Count));
            return true;
        default:
            in.Fail(JournalUnknownRecord);
        }
    }
    // The text ran out before a "." line. The caller drops what is in Block, and no stop reason is
    // recorded, as this is how a crash during a write looks.
    return false;
}

} // namespace

void SetJournalFolder(const std::string& Folder) {
    FolderSetting() = Folder;
}

const std::string& JournalFolder() {
    return FolderSetting();
}

// The records go out in the order ReadBlock demands. An undo with Count 12 and Cursor 9 is "u", an
// "s" line and ". 12 9". The "." line has to stay last, as the reader takes it as proof that the
// block is whole.
std::string WriteJournalBlock(const TJournalBlock& Block) {
    std::string text;
    switch (Block.Kind) {
    case TJournalBlock::TKind::Recorded:
        text = "g " + std::to_string(Block.From) + "\n";
        for (const std::string& line : Block.Lines)
            text += "l " + EncodePath(line) + "\n";
        for (const TJournalClipTimes& clip : Block.Times)
            text += "x " + std::to_string(clip.Track) + " " + std::to_string(clip.Index) + " " +
                    FormatExactReal(clip.Start) + " " + FormatExactReal(clip.Length) + "\n";
        for (const auto& [mark, selections] : Block.GroupSelections)
            text += SelectionRecord('b', mark, selections.Before) +
                    SelectionRecord('a', mark, selections.After);
        break;
    case TJournalBlock::TKind::Undone:
        text = "u\n";
        break;
    case TJournalBlock::TKind::Redone:
        text = "r\n";
        break;
    case TJournalBlock::TKind::Options:
        text = "o\n" + WriteOptionLines(Block.Options);
        break;
    case TJournalBlock::TKind::ProjectSaved:
        text = "p " + EncodePath(Block.ProjectFileName) + "\n";
        break;
    }
    text += SelectionRecord('s', Block.Selection);
    text += ". " + std::to_string(Block.Count) + " " + std::to_string(Block.Cursor) + "\n";
    return text;
}

// Throws for a wrong first line, a bad project path or a snapshot that does not read, as blocks
// mean nothing without their starting point. An EBlockError later only ends the reading: the
// earlier blocks are returned, with StopLine and StopReason telling where and why.
TJournalContent ReadJournalText(std::string_view Text) {
    const std::vector<std::string_view> lines = SplitLines(Text);
    if (lines.empty() || lines[0] != JournalMagic) throw EProjectLineError(1, JournalNotOurs);
    TJournalContent content;
    size_t at = 1;
    if (at < lines.size() && lines[at].substr(0, 8) == "project ") {
        if (!DecodePath(lines[at].substr(8), content.ProjectFileName) ||
            content.ProjectFileName.empty())
            throw EProjectLineError(static_cast<int64_t>(at) + 1, BadPath);
        ++at;
    }
    content.Snapshot = ReadProjectLines(lines, at, at);
    // The last line may be cut short by the crash: only lines that end are read.
    const bool lastEnds = !Text.empty() && Text.back() == '\n';
    std::vector<std::string_view> complete(lines.begin(), lines.end());
    // A line cut short can still look valid: ". 12 10" that lost its last digit reads as cursor 1.
    // When the snapshot's own last line is the one dropped, at lies past the end and ReadBlock
    // returns false at once.
    if (!lastEnds && !complete.empty()) complete.pop_back();
    TJournalBlock block;
    try {
        while (ReadBlock(complete, at, block))
            content.Blocks.push_back(std::move(block));
    } catch (const EBlockError& e) {
        content.StopLine = e.Line;
        content.StopReason = e.Reason;
    }
    return content;
}

TRecoveryJournal::~TRecoveryJournal() {
    Close();
}

// Ends the journal and deletes its file, for work that no longer needs recovery. The unlink comes
// before the close because closing gives up the lock, and another program could then take the file
// as a left journal.
void TRecoveryJournal::Close() noexcept {
    if (Fd < 0) return;
    ::unlink(FilePath.c_str());
    ::close(Fd);
    Fd = -1;
}

// Always returns false, so that callers can return its result directly. Broken stays set until
// MakeFile succeeds or Hold starts afresh.
bool TRecoveryJournal::Fail(const std::string& Step, int Error) {
    Broken = true;
    FailureReason = Step + ": " + std::strerror(Error);
    return false;
}

namespace {

std::string JournalHead(const std::string& ProjectFileName, const std::string& Snapshot) {
    std::string head(JournalMagic);
    head += "\n";
    if (!ProjectFileName.empty()) head += "project " + EncodePath(ProjectFileName) + "\n";
    head += Snapshot;
    return head;
}

} // namespace

// Puts Text in a new locked file and switches to it only once it is on disk. On failure the former
// file and descriptor are left as they were.
bool TRecoveryJournal::MakeFile(const std::string& Text) {
    const std::string& folder = JournalFolder();
    // No folder means no journal: false, but without marking this one broken.
    if (folder.empty()) return false;
    // Made with its parents, as the user's data folder may not exist yet.
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        // Makes each level in turn: for "/home/u/data" that is "/home", "/home/u" and the whole
        // path. The search starts at 1 to skip the root slash, and a level that exists already is
        // no error.
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Fail(part, errno);
        if (slash == std::string::npos) break;
    }
    static std::atomic<int> serial{0};
    const std::string path = folder + "/" + std::to_string(::getpid()) + "-" +
                             std::to_string(++serial) + "-" + std::to_string(::time(nullptr)) +
                             std::string(JournalSuffix);
    // O_EXCL refuses a name already in use rather than writing into another journal, and the mode
    // keeps the file to its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0) return Fail(folder, errno);
    // The lock is taken before the text is written, so once the file has content, a program
    // scanning the folder finds it held.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !WriteAll(fd, Text) || ::fdatasync(fd) != 0) {
        // Kept at once, as close and unlink may change errno.
        const int error = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return Fail(path, error);
    }
    // The work is in the new file: the old one, begun before a failure, can go.
    Close();
    FilePath = path;
    Fd = fd;
    Broken = false;
    FailureReason.clear();
    HeldText.clear();
    return true;
}

bool TRecoveryJournal::Begin(const std::string& ProjectFileName, const std::string& Snapshot,
                             int32_t KnownCursor) {
    // The cursor and count are reset only after the new file exists; after a failure they still
    // describe the former journal.
    if (!MakeFile(JournalHead(ProjectFileName, Snapshot))) return false;
    Cursor = KnownCursor;
    BlockCount = 0;
    return true;
}

// Starts a journal in memory only. Any former file is deleted at once, and nothing is on disk
// until WriteHeld.
void TRecoveryJournal::Hold(const std::string& ProjectFileName, const std::string& Snapshot,
                            int32_t KnownCursor) {
    Close();
    FilePath.clear();
    Broken = false;
    FailureReason.clear();
    HeldText = JournalHead(ProjectFileName, Snapshot);
    Cursor = KnownCursor;
    BlockCount = 0;
}

// Writes the head together with the blocks appended while held, so Cursor and BlockCount already
// fit and are not reset. With nothing held it only tells whether a file is open. If the file
// cannot be made, the held text is dropped.
bool TRecoveryJournal::WriteHeld() {
    if (!Held()) return Fd >= 0;
    const std::string text = std::move(HeldText);
    if (MakeFile(text)) return true;
    HeldText.clear();
    return false;
}

// Unlike Close, keeps the file: closing gives up the lock, so a later TakeLeftJournals can find
// it.
void TRecoveryJournal::Leave() noexcept {
    if (Fd < 0) return;
    ::close(Fd);
    Fd = -1;
}

bool TRecoveryJournal::Append(const TJournalBlock& Block) {
    if (!Healthy()) return false;
    // Held blocks join the text in memory and count as appended, though they reach the disk only
    // with WriteHeld.
    if (Held()) {
        HeldText += WriteJournalBlock(Block);
        Cursor = Block.Cursor;
        ++BlockCount;
        return true;
    }
    // One write, then to the disk: a block is there whole or not at all.
    if (!WriteAll(Fd, WriteJournalBlock(Block)) || ::fdatasync(Fd) != 0)
        return Fail(FilePath, errno);
    // Moved only after the sync, so Cursor and BlockCount cover just the blocks that were stored.
    Cursor = Block.Cursor;
    ++BlockCount;
    return true;
}

TLeftJournal::TLeftJournal(std::string Path, int Descriptor)
    : FilePath(std::move(Path)), Fd(Descriptor) {}

// Closing also releases the lock taken in TakeLeftJournals. The file stays unless Remove was
// called, so it can be offered again.
TLeftJournal::~TLeftJournal() {
    if (Fd >= 0) ::close(Fd);
}

// The source's descriptor becomes -1 so that its destructor does not close the one moved here,
// which happens when the vector in TakeLeftJournals grows.
TLeftJournal::TLeftJournal(TLeftJournal&& Other) noexcept
    : FilePath(std::move(Other.FilePath)), Fd(std::exchange(Other.Fd, -1)) {}

std::time_t TLeftJournal::LastWritten() const {
    struct stat st {};
    // Asks the open descriptor, not the path; 0 stands for a time that could not be read.
    return ::fstat(Fd, &st) == 0 ? st.st_mtime : 0;
}

namespace {

TJournalContent ContentOf(const TFileRead& Read) {
    switch (Read.Status) {
    case TFileReadStatus::Read:
        return ReadJournalText(Read.Bytes);
    case TFileReadStatus::TooLarge:
        throw EProjectLineError(0, JournalTooLarge);
    case TFileReadStatus::NotRegular:
        throw EProjectLineError(0, JournalNotRegular);
    default:
        throw EProjectLineError(0, JournalUnreadable + std::string(std::strerror(Read.Error)));
    }
}

} // namespace

TJournalContent ReadJournal(const std::string& Path) {
    return ContentOf(ReadRegularFile(Path, MaxJournalFileSize));
}

// Reads through the locked descriptor, so it gets the file that was taken even if its path now
// names another.
TJournalContent TLeftJournal::Read() const {
    return ContentOf(ReadOpenFile(Fd, MaxJournalFileSize));
}

void TLeftJournal::Remove() {
    ::unlink(FilePath.c_str());
}

// Returns each journal that no one holds, already locked. The lock lasts as long as its
// TLeftJournal, which keeps a second program from offering the same work. A missing or unreadable
// folder gives an empty list.
std::vector<TLeftJournal> TakeLeftJournals() {
    std::vector<TLeftJournal> found;
    const std::string& folder = JournalFolder();
    if (folder.empty()) return found;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return found;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Strictly longer, so a file named by the suffix alone is passed over.
        if (name.size() > JournalSuffix.size() &&
            name.compare(name.size() - JournalSuffix.size(), JournalSuffix.size(), JournalSuffix) ==
                0)
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no set order. This one is by text, not by age: "10-" comes before "9-".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        // Without blocking: a pipe under the name must not hold the program up.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        // Held by a running program (its document is alive) or by one offering it: not ours.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        // The descriptor passes to the TLeftJournal here and must not be closed in this loop.
        found.emplace_back(path, fd);
    }
    return found;
}
