/*
 * Turns a TProjectData into lines of text and back, and holds the path and line helpers this
 * needs. WriteProjectText and ReadProjectLines keep the same fixed order: magic and version,
 * options, selection, file name, sources, clips, history, group selections, end. The order matters
 * to the reader, since the track count bounds later track numbers and the source list bounds the
 * references in clips and history lines. Reading goes through TLineReader, which checks each
 * value's range and throws EProjectLineError with the line's number at the first mismatch.
 */
#include "files/ProjectFile.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include "edit/HistoryLine.h"
#include "files/FilesTexts.h"
#include <charconv>
#include <cmath>
#include <limits>
#include <unistd.h>

namespace {

constexpr std::string_view Magic = "sorvane-project";
// Times beyond this (about 30 years) come from no document: refused as out of range.
constexpr Extended MaxProjectSeconds = 1e9L;
// Equal to MaxTrackCount in DocumentSettings.h: raising only that one would let documents be
// written that ReadOptionLines refuses.
constexpr int32_t MaxProjectTracks = 255;
constexpr size_t SelectionFieldCount = 4; // before the selected tracks

// Reals kept exactly: the shortest text that reads back to the same extended value.
std::string Hex64(uint64_t Value) {
    // A 64-bit value has at most 16 hexadecimal digits, and the length comes from res.ptr, not
    // from a terminator. Leading zeros are not written: 255 gives "ff".
    char buf[17];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, 16);
    return {buf, res.ptr};
}

// The written form of a source reference, read back by TLineReader::Ref: source 3 is "@3", silence
// is "Nil", and an empty name is nothing at all before the comma.
std::string RefText(int32_t Source) {
    if (Source == SilenceRef) return "Nil";
    if (Source == EmptyNameRef) return "";
    return "@" + std::to_string(Source);
}

bool IsDigits(std::string_view Text) {
    // 18 digits always fit an int64_t, which is why Int can convert without checking for overflow.
    if (Text.empty() || Text.size() > 18) return false;
    for (char c : Text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool ValidUtf8(std::string_view Text) {
    size_t i = 0;
    while (i < Text.size()) {
        const auto c = static_cast<unsigned char>(Text[i]);
        size_t extra = 0;
        if (c < 0x80)
            extra = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            extra = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            extra = 3;
        else
            return false;
        // The sequence runs past the end of the text: a lead byte at 0 that needs two more bytes
        // fails in a text of 2.
        if (i + extra >= Text.size() && extra > 0) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(Text[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// The reader: one line at a time, each a keyword and fields separated by single spaces.
class TLineReader {
public:
    // First is an index from 0. The reader keeps a reference to Lines, so the list must outlive
    // it.
    TLineReader(const std::vector<std::string_view>& Lines, size_t First) : All(Lines), At(First) {}

    [[noreturn]] void Fail(const std::string& Reason) const {
        // At already stands past the line last taken, and so equals that line's number counted
        // from 1.
        throw EProjectLineError(static_cast<int64_t>(At), Reason);
    }
    // The next line's fields; the keyword must be Keyword.
    std::vector<std::string_view> Expect(std::string_view Keyword, size_t MinFields,
                                         size_t MaxFields) {
        const std::vector<std::string_view> fields = Next();
        if (fields[0] != Keyword) Fail(WithValue(KeywordExpected, std::string(Keyword)));
        // The limits count the fields after the keyword, which is itself fields[0].
        if (fields.size() - 1 < MinFields || fields.size() - 1 > MaxFields) Fail(FieldCountWrong);
        return fields;
    }
    // The keyword of the next line, without taking it; empty at the end of the text.
    std::string_view PeekKeyword() const {
        // An empty line also gives an empty keyword, which matches none, so the loops over
        // optional lines simply stop there.
        if (At >= All.size()) return {};
        const std::string_view line = All[At];
        return line.substr(0, line.find(' '));
    }
    std::vector<std::string_view> Next() {
        if (At >= All.size()) {
            At = All.size() + 1;
            Fail(FileEndsEarly);
        }
        const std::string_view line = All[At++];
        // The cast keeps bytes from 0x80 up, the parts of UTF-8 characters, from counting as
        // negative and failing the test.
        for (char c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail(ControlCharacter);
        const std::vector<std::string_view> fields = SplitFields(line);
        // SplitFields gives at least one field, so fields[0] exists; it is empty for an empty line
        // or one that starts with a space.
        if (fields[0].empty()) Fail(LineShapeWrong);
        return fields;
    }
    size_t Position() const { return At; }
    void MoveTo(size_t Position) { At = Position; }

    // Takes decimal digits with an optional minus; a plus sign, a blank or an empty text is
    // refused. Low and High are both allowed values.
    int64_t Int(std::string_view Text, int64_t Low, int64_t High) const {
        const bool negative = !Text.empty() && Text[0] == '-';
        const std::string_view digits = negative ? Text.substr(1) : Text;
        if (!IsDigits(digits)) Fail(NotANumber + std::string(Text));
        int64_t value = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (negative) value = -value;
        if (value < Low || value > High) Fail(OutOfRange + std::string(Text));
        return value;
    }
    Extended Real(std::string_view Text, Extended Low, Extended High) const {
        const std::optional<Extended> value = TryParseRecordReal(std::string(Text));
        if (!value) Fail(NotANumber + std::string(Text));
        // The finite test is needed beside the range: a NaN compares false with both bounds and
        // would pass them.
        if (!std::isfinite(*value) || *value < Low || *value > High)
            Fail(OutOfRange + std::string(Text));
        return *value;
    }
    std::string Path(std::string_view Text) const {
        std::string path;
        if (!DecodePath(Text, path) || path.empty()) Fail(BadPath);
        return path;
    }
    // A hash: 1 to 16 hexadecimal digits.
    uint64_t Hex(std::string_view Text) const {
        uint64_t value = 0;
        const auto res = std::from_chars(Text.data(), Text.data() + Text.size(), value, 16);
        // Comparing res.ptr with the end refuses text that only begins with hexadecimal digits.
        if (Text.empty() || Text.size() > 16 || res.ec != std::errc() ||
            res.ptr != Text.data() + Text.size())
            Fail(BadFingerprint);
        return value;
    }
    int32_t Ref(std::string_view Text, size_t SourceCount) const {
        if (Text == "Nil") return SilenceRef;
        if (Text.empty()) return EmptyNameRef;
        if (Text[0] != '@') Fail(BadSourceNumber + std::string(Text));
        // With two sources "@1" passes and "@2" is out of range; with none the upper bound is -1
        // and every number fails.
        return static_cast<int32_t>(Int(Text.substr(1), 0, static_cast<int64_t>(SourceCount) - 1));
    }

private:
    const std::vector<std::string_view>& All;
    size_t At;
};

// The comma fields of a record form: each followed by a comma, nothing after the last one.
std::vector<std::string_view> CommaFields(const TLineReader& Reader, std::string_view Text,
                                          size_t Count) {
    std::vector<std::string_view> fields;
    size_t from = 0;
    // "a,b," gives two fields, "a,b" fails for the missing last comma, and an empty field counts
    // as one.
    while (from < Text.size()) {
        const size_t comma = Text.find(',', from);
        if (comma == std::string_view::npos) Reader.Fail(RecordWithoutComma);
        fields.push_back(Text.substr(from, comma - from));
        from = comma + 1;
    }
    if (fields.size() != Count) Reader.Fail(RecordFieldCountWrong);
    return fields;
}

// The six number fields after a record's name: start, length, two volumes, two balances.
void CheckRecordNumbers(const TLineReader& Reader, const std::vector<std::string_view>& Fields,
                        size_t From) {
    // Called for the checks alone: the values are dropped, and the record keeps its own text. The
    // caller has made sure that six fields follow From.
    Reader.Real(Fields[From], 0, MaxProjectSeconds);
    Reader.Real(Fields[From + 1], 0, MaxProjectSeconds);
    for (size_t i = From + 2; i < From + 6; ++i)
        Reader.Int(Fields[i], 0, 255);
}

// Splits a line into the part before the source, the source's number and the part after it, so
// that the reference can change without the rest being parsed again. A mark has no source and
// stays whole in Head.
TProjectLine ReadHistoryLine(const TLineReader& Reader, std::string_view Text, size_t SourceCount) {
    const THistoryFields fields = SplitHistoryLine(std::string(Text));
    TProjectLine line;
    if (fields.Kind == THistoryKind::Mark) {
        line.IsMark = true;
        line.Head = std::string(Text);
        return line;
    }
    if (fields.Kind == THistoryKind::Unknown) Reader.Fail(HistoryLineKindWrong);
    Reader.Int(fields.Track, 0, std::numeric_limits<int32_t>::max());
    Reader.Int(fields.Index, 0, std::numeric_limits<int32_t>::max());
    const std::vector<std::string_view> f = CommaFields(Reader, fields.Record, 7);
    line.Source = Reader.Ref(f[0], SourceCount);
    // Field 0 is the reference just read, so the numbers start at 1.
    CheckRecordNumbers(Reader, f, 1);
    line.Head = HistoryLineHead(fields);
    // Skips the reference and its comma, then puts the comma back: a record "@2,0,1.5,..." leaves
    // the tail ",0,1.5,...". WriteProjectText joins Head, reference and Tail again without adding
    // anything.
    line.Tail = "," + fields.Record.substr(f[0].size() + 1);
    return line;
}

// A selection's fields from Fields[First...]. Its tracks may be ones the document no longer
// has: the group ran while it had them.
TSelectionRecord ReadSelectionFields(const TLineReader& Reader,
                                     const std::vector<std::string_view>& Fields, size_t First) {
    TSelectionRecord selection;
    selection.Mode = static_cast<uint8_t>(Reader.Int(Fields[First], 0, 5));
    selection.CurrentTrack =
        static_cast<int32_t>(Reader.Int(Fields[First + 1], -1, MaxProjectTracks - 1));
    selection.Start = Reader.Real(Fields[First + 2], -MaxProjectSeconds, MaxProjectSeconds);
    selection.End = Reader.Real(Fields[First + 3], -MaxProjectSeconds, MaxProjectSeconds);
    for (size_t i = First + SelectionFieldCount; i < Fields.size(); ++i) {
        const auto track = static_cast<int32_t>(Reader.Int(Fields[i], 0, MaxProjectTracks - 1));
        // Strictly increasing numbers also rule out the same track twice.
        if (!selection.SelectedTracks.empty() && track <= selection.SelectedTracks.back())
            Reader.Fail(TracksOutOfOrder);
        selection.SelectedTracks.push_back(track);
    }
    return selection;
}

// The selections of the history's groups: an "undoselection" and a "redoselection" line for
// each group that has them, by its mark's index, in increasing order.
void ReadGroupSelections(TLineReader& In, TProjectData& Data) {
    int32_t last = -1;
    while (In.PeekKeyword() == "undoselection") {
        // One field for the mark's index comes before the selection's own, which is why its fields
        // start at 2 below.
        const auto before = In.Expect("undoselection", 1 + SelectionFieldCount,
                                      1 + SelectionFieldCount + MaxProjectTracks);
        const auto mark = static_cast<int32_t>(
            In.Int(before[1], 0, static_cast<int64_t>(Data.History.size()) - 1));
        if (mark <= last) In.Fail(MarksOutOfOrder);
        // The index was checked against the history above, so the history must be read before
        // these lines; with an empty history every index is refused.
        if (!Data.History[static_cast<size_t>(mark)].IsMark) In.Fail(NotAMark);
        TGroupSelections& selections = Data.GroupSelections[mark];
        selections.Before = ReadSelectionFields(In, before, 2);
        const auto after = In.Expect("redoselection", 1 + SelectionFieldCount,
                                     1 + SelectionFieldCount + MaxProjectTracks);
        // The two lines form a pair: the second must name the same mark as the first.
        if (In.Int(after[1], 0, std::numeric_limits<int32_t>::max()) != mark) In.Fail(NotAMark);
        selections.After = ReadSelectionFields(In, after, 2);
        last = mark;
    }
}

} // namespace

// Begins with a space because it is appended right after a mark's index. ReadSelectionFields reads
// the same order back.
std::string SelectionFields(const TSelectionRecord& Selection) {
    std::string s = " " + std::to_string(Selection.Mode) + " " +
                    std::to_string(Selection.CurrentTrack) + " " +
                    FormatExactReal(Selection.Start) + " " + FormatExactReal(Selection.End);
    for (const int32_t track : Selection.SelectedTracks)
        s += " " + std::to_string(track);
    return s;
}

// Makes a path fit one field of a line: "/a b%" becomes "/a%20b%25". Spaces would split the field
// and line breaks the line, so both are escaped, as is the percent sign itself.
std::string EncodePath(const std::string& Path) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // Decided for the whole path: once it fails the UTF-8 check, each byte from 0x80 up is
    // escaped, so the exact bytes come back on reading.
    const bool utf8 = ValidUtf8(Path);
    std::string out;
    for (char c : Path) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '%' || (b >= 0x80 && !utf8)) {
            out += '%';
            out += Digits[b >> 4];
            out += Digits[b & 15];
        } else {
            out += c;
        }
    }
    return out;
}

// Undoes EncodePath, with hexadecimal digits in either case. On false, Path holds whatever was
// decoded before the failure.
bool DecodePath(std::string_view Text, std::string& Path) {
    const auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    Path.clear();
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] != '%') {
            // EncodePath writes these escaped: a raw one is no path of ours.
            if (static_cast<unsigned char>(Text[i]) <= 0x20 || Text[i] == 0x7F) return false;
            Path += Text[i];
            continue;
        }
        // Two digits must follow: "%4" fails here, while "%41" goes on and gives "A".
        if (i + 2 >= Text.size()) return false;
        const int hi = hex(Text[i + 1]), lo = hex(Text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        const char c = static_cast<char>(hi * 16 + lo);
        // A path ends at its first zero byte when passed to the system, so an escaped one would
        // name a different file than the text shows.
        if (c == '\0') return false;
        Path += c;
        i += 2;
    }
    return true;
}

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".".
std::string FolderOf(const std::string& Path) {
    const size_t slash = Path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : Path.substr(0, slash);
}

// An absolute path is tidied too, since ResolvePath drops its "." and ".." parts. When the working
// directory can't be read, the path comes back as it was, still relative.
std::string AbsolutePath(const std::string& Path) {
    if (!Path.empty() && Path[0] == '/') return ResolvePath(Path, "/");
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return Path;
    // getcwd ends its text with a zero byte; the rest of the buffer is cut off so that it does not
    // become part of the path.
    cwd.resize(cwd.find('\0'));
    return ResolvePath(Path, cwd);
}

// Works on the text alone and does not ask the file system, so symbolic links are not followed:
// "../c/./d" on "/a/b" gives "/a/c/d". The result starts with a slash whatever Base is, so Base
// should be absolute.
std::string ResolvePath(const std::string& Path, const std::string& Base) {
    const std::string joined = !Path.empty() && Path[0] == '/' ? Path : Base + "/" + Path;
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= joined.size()) {
        size_t slash = joined.find('/', from);
        if (slash == std::string::npos) slash = joined.size();
        const std::string part = joined.substr(from, slash - from);
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" is "/a".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        from = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts)
        out += "/" + part;
    return out.empty() ? "/" : out;
}

// "/a/b/c.wav" seen from "/a/d/e" is "../../b/c.wav". Both should be absolute and resolved,
// because the parts are compared as plain names and a ".." would count as one of them.
std::string RelativePath(const std::string& Path, const std::string& Base) {
    const auto split = [](const std::string& Text) {
        std::vector<std::string> parts;
        size_t from = 0;
        while (from <= Text.size()) {
            size_t slash = Text.find('/', from);
            if (slash == std::string::npos) slash = Text.size();
            if (slash > from) parts.push_back(Text.substr(from, slash - from));
            from = slash + 1;
        }
        return parts;
    };
    const std::vector<std::string> path = split(Path), base = split(Base);
    size_t common = 0;
    // Whole parts are compared, so "/ab" and "/a" share nothing.
    while (common < path.size() && common < base.size() && path[common] == base[common])
        ++common;
    std::string out;
    for (size_t i = common; i < base.size(); ++i)
        out += "../";
    for (size_t i = common; i < path.size(); ++i)
        out += path[i] + (i + 1 < path.size() ? "/" : "");
    return out.empty() ? "." : out;
}

// The lines are views into Text, which must outlive them. "a\r\n\nb" gives "a", an empty line and
// "b"; a line break at the very end adds no further line, so the numbers match what an editor
// shows.
std::vector<std::string_view> SplitLines(std::string_view Text) {
    std::vector<std::string_view> lines;
    size_t from = 0;
    while (from < Text.size()) {
        size_t end = Text.find('\n', from);
        const size_t next = end == std::string_view::npos ? Text.size() : end + 1;
        if (end == std::string_view::npos) end = Text.size();
        if (end > from && Text[end - 1] == '\r') --end;
        lines.push_back(Text.substr(from, end - from));
        from = next;
    }
    return lines;
}

// Two spaces in a row give an empty field between them, and an empty line gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view Line) {
    std::vector<std::string_view> fields;
    size_t from = 0;
    for (;;) {
        const size_t space = Line.find(' ', from);
        // Without a further space the count is huge, and substr stops at the end of the line.
        fields.push_back(Line.substr(from, space - from));
        if (space == std::string_view::npos) break;
        from = space + 1;
    }
    return fields;
}

// Splits a line of the live history, which holds a file name where the project text holds a
// reference. The name goes to SourceName and Out.Source keeps its default, so the caller has to
// fill it in. A mark gives no name, and a line of unknown kind returns false.
bool ProjectLineOf(const std::string& Line, TProjectLine& Out, std::string& SourceName) {
    Out = TProjectLine();
    SourceName.clear();
    const THistoryFields fields = SplitHistoryLine(Line);
    if (fields.Kind == THistoryKind::Mark) {
        Out.IsMark = true;
        Out.Head = Line;
        return true;
    }
    if (fields.Kind == THistoryKind::Unknown) return false;
    Out.Head = HistoryLineHead(fields);
    std::string rest = fields.Record;
    CutRecordFileName(rest, SourceName);
    // The name is cut from the record, and the leading comma is put back so that Tail has the same
    // shape as in ReadHistoryLine.
    Out.Tail = "," + rest;
    return true;
}

// The order of lines and fields is the one ReadOptionLines expects. Whether the format is float is
// not written, because 32 bits imply it on reading.
std::string WriteOptionLines(const DocumentSettings& Options) {
    const TWavFmt& f = Options.OutputFormat;
    return "format " + std::to_string(f.nChannels()) + " " + std::to_string(f.nSamplesPerSec()) +
           " " + std::to_string(f.wBitsPerSample()) + "\ntracks " +
           std::to_string(Options.TrackCount) + "\nview " + FormatExactReal(Options.SecPerPixel) +
           " " + FormatExactReal(Options.GridInterval) + " " + FormatExactReal(Options.GridOffset) +
           " " + (Options.ShowGrid ? "1" : "0") + "\n";
}

// Takes from Project just what WriteOptionLines writes; the rest, such as the buffers and the
// output device, stays as in Base. An option added to those lines has to be added here too, or it
// would be read and then lost.
DocumentSettings ProjectOptionsOver(const DocumentSettings& Base, const DocumentSettings& Project) {
    DocumentSettings options = Base;
    options.OutputFormat.Assign(Project.OutputFormat);
    options.TrackCount = Project.TrackCount;
    options.SecPerPixel = Project.SecPerPixel;
    options.GridInterval = Project.GridInterval;
    options.GridOffset = Project.GridOffset;
    options.ShowGrid = Project.ShowGrid;
    return options;
}

void ReadOptionLines(const std::vector<std::string_view>& Lines, size_t First, size_t& Next,
                     DocumentSettings& Options) {
    // Sets only the options these three lines hold. They are assigned as they are read, so a
    // failure further down leaves the earlier ones changed.
    TLineReader in(Lines, First);
    {
        const auto f = in.Expect("format", 3, 3);
        const auto channels = static_cast<uint16_t>(in.Int(f[1], 1, 2));
        const auto rate = static_cast<uint32_t>(in.Int(f[2], 1000, MaxSampleRate));
        const auto bits = static_cast<uint16_t>(in.Int(f[3], 8, 32));
        // Leaves 8, 16, 24 and 32; a value such as 12 is inside the range above but fails here.
        if (bits % 8 != 0) in.Fail(OutOfRange + std::string(f[3]));
        // A document of 32 bits mixes in float: it has no 32-bit integer form.
        Options.OutputFormat = MakeWavFmt(channels, rate, bits, bits == 32);
    }
    Options.TrackCount =
        static_cast<int32_t>(in.Int(in.Expect("tracks", 1, 1)[1], 1, MaxProjectTracks));
    {
        const auto f = in.Expect("view", 4, 4);
        Options.SecPerPixel = in.Real(f[1], 1e-9L, 1e6L);
        Options.GridInterval = in.Real(f[2], 1e-9L, MaxProjectSeconds);
        Options.GridOffset = in.Real(f[3], -MaxProjectSeconds, MaxProjectSeconds);
        Options.ShowGrid = in.Int(f[4], 0, 1) == 1;
    }
    // Tells the caller where to go on, as this function reads with a cursor of its own.
    Next = in.Position();
}

std::string WriteProjectText(const TProjectData& Data) {
    std::string out;
    // Only an estimate to save regrowing; longer text still fits.
    out.reserve(64 * (Data.Clips.size() + Data.History.size()) + 4096);
    const auto line = [&out](std::initializer_list<std::string> Fields) {
        bool first = true;
        for (const std::string& field : Fields) {
            if (!first) out += ' ';
            out += field;
            first = false;
        }
        out += '\n';
    };
    // The version written is the current one, so the source lines below must have the fields that
    // version calls for.
    line({std::string(Magic), std::to_string(ProjectFormatVersion)});
    out += WriteOptionLines(Data.Options);
    line({"selection", std::to_string(Data.SelectionMode), std::to_string(Data.CurrentTrack),
          FormatExactReal(Data.SelStart), FormatExactReal(Data.SelEnd),
          FormatExactReal(Data.Position)});
    // Written even when no track is selected, since the reader expects the line; it then has no
    // fields.
    out += "selected";
    for (int32_t track : Data.SelectedTracks)
        out += " " + std::to_string(track);
    out += '\n';
    if (!Data.FileName.empty()) line({"file", EncodePath(Data.FileName)});
    for (size_t i = 0; i < Data.Sources.size(); ++i) {
        const TProjectSource& source = Data.Sources[i];
        // The number repeats the position in the list, which is what references count by. A
        // missing content hash is written as "-" to keep the number of fields the same.
        line({"source", std::to_string(i), std::to_string(source.Size), Hex64(source.Fingerprint),
              source.ContentHash ? Hex64(*source.ContentHash) : "-",
              EncodePath(source.AbsolutePath), EncodePath(source.RelativePath)});
    }
    // The clips must already be in track order: the reader refuses a track number lower than the
    // one before.
    for (const TProjectClip& clip : Data.Clips) {
        out += "clip " + std::to_string(clip.Track) + ",";
        out += RefText(clip.Source) + ",";
        out += FormatExactReal(clip.Start) + "," + FormatExactReal(clip.Length) + ",";
        out += std::to_string(clip.VolumeStart) + "," + std::to_string(clip.VolumeEnd) + ",";
        // Moves the signed balance from -128 to 127 into the 0 to 255 of a record: -28 is written
        // as 100, and the reader takes 128 off again.
        out += std::to_string(clip.BalanceStart + 128) + "," +
               std::to_string(clip.BalanceEnd + 128) + ",\n";
    }
    line({"history", std::to_string(Data.Cursor), std::to_string(Data.History.size())});
    for (const TProjectLine& entry : Data.History) {
        out += "line ";
        out += entry.Head;
        // A mark's Head is its whole line; a reference after it would change the text.
        if (!entry.IsMark) {
            out += RefText(entry.Source);
            out += entry.Tail;
        }
        out += '\n';
    }
    for (const auto& [mark, selections] : Data.GroupSelections) {
        out += "undoselection " + std::to_string(mark) + SelectionFields(selections.Before) + "\n";
        out += "redoselection " + std::to_string(mark) + SelectionFields(selections.After) + "\n";
    }
    // Shows that the text is whole: a file cut short at a line's end still fails for want of this
    // line.
    out += "end\n";
    return out;
}

TProjectData ReadProjectLines(const std::vector<std::string_view>& Lines, size_t First,
                              size_t& Next) {
    TLineReader in(Lines, First);
    TProjectData data;
    int64_t version = 0;
    {
        // Taken with Next instead of Expect, so that a foreign file is reported as no project and
        // not as a missing keyword.
        const auto f = in.Next();
        if (f[0] != Magic || f.size() != 2) in.Fail(NotAProject);
        version = in.Int(f[1], 1, std::numeric_limits<int32_t>::max());
        if (version > ProjectFormatVersion)
            in.Fail(WithValue(NewerProjectVersion, std::to_string(version)));
    }
    {
        size_t next = 0;
        // The options come before everything that names a track, because their track count is the
        // bound for those numbers.
        ReadOptionLines(Lines, in.Position(), next, data.Options);
        in.MoveTo(next);
    }
    {
        const auto f = in.Expect("selection", 5, 5);
        data.SelectionMode = static_cast<uint8_t>(in.Int(f[1], 0, 5));
        data.CurrentTrack = static_cast<int32_t>(in.Int(f[2], -1, data.Options.TrackCount - 1));
        data.SelStart = in.Real(f[3], -MaxProjectSeconds, MaxProjectSeconds);
        data.SelEnd = in.Real(f[4], -MaxProjectSeconds, MaxProjectSeconds);
        data.Position = in.Real(f[5], 0, MaxProjectSeconds);
    }
    {
        const auto f = in.Expect("selected", 0, static_cast<size_t>(data.Options.TrackCount));
        for (size_t i = 1; i < f.size(); ++i) {
            const auto track = static_cast<int32_t>(in.Int(f[i], 0, data.Options.TrackCount - 1));
            // Strictly increasing, so a track can't be listed twice.
            if (!data.SelectedTracks.empty() && track <= data.SelectedTracks.back())
                in.Fail(TracksOutOfOrder);
            data.SelectedTracks.push_back(track);
        }
    }
    if (in.PeekKeyword() == "file") data.FileName = in.Path(in.Expect("file", 1, 1)[1]);
    // Version 2 has the whole-content hash after the fingerprint.
    const size_t hashFields = version >= 2 ? 1 : 0;
    while (in.PeekKeyword() == "source") {
        const auto f = in.Expect("source", 5 + hashFields, 5 + hashFields);
        // A source's number must be its place in the list, since references are used as indexes
        // into it.
        if (in.Int(f[1], 0, std::numeric_limits<int32_t>::max()) !=
            static_cast<int64_t>(data.Sources.size()))
            in.Fail(SourcesOutOfOrder);
        TProjectSource source;
        source.Size = in.Int(f[2], -1, std::numeric_limits<int64_t>::max() / 2);
        source.Fingerprint = in.Hex(f[3]);
        if (hashFields > 0 && f[4] != "-") source.ContentHash = in.Hex(f[4]);
        // The paths move with the hash: fields 5 and 6 with it, 4 and 5 without.
        source.AbsolutePath = in.Path(f[4 + hashFields]);
        if (source.AbsolutePath[0] != '/') in.Fail(NotAbsolute);
        source.RelativePath = in.Path(f[5 + hashFields]);
        data.Sources.push_back(std::move(source));
    }
    int32_t lastTrack = 0;
    while (in.PeekKeyword() == "clip") {
        const auto f = in.Expect("clip", 1, 1);
        const std::vector<std::string_view> r = CommaFields(in, f[1], 8);
        TProjectClip clip;
        clip.Track = static_cast<int32_t>(in.Int(r[0], 0, data.Options.TrackCount - 1));
        // Equal numbers are fine: a track's clips follow one another in the order of the text.
        if (clip.Track < lastTrack) in.Fail(TracksOutOfOrder);
        lastTrack = clip.Track;
        clip.Source = in.Ref(r[1], data.Sources.size());
        clip.Start = in.Real(r[2], 0, MaxProjectSeconds);
        clip.Length = in.Real(r[3], 0, MaxProjectSeconds);
        clip.VolumeStart = static_cast<uint8_t>(in.Int(r[4], 0, 255));
        clip.VolumeEnd = static_cast<uint8_t>(in.Int(r[5], 0, 255));
        clip.BalanceStart = static_cast<int8_t>(in.Int(r[6], 0, 255) - 128);
        clip.BalanceEnd = static_cast<int8_t>(in.Int(r[7], 0, 255) - 128);
        data.Clips.push_back(clip);
    }
    {
        const auto f = in.Expect("history", 2, 2);
        const int64_t count = in.Int(f[2], 0, std::numeric_limits<int32_t>::max());
        // The cursor may equal the count, which puts it after the last line.
        data.Cursor = static_cast<int32_t>(in.Int(f[1], 0, count));
        // Each line is checked as it comes: a count no text backs fails at the end of the
        // text, not by reserving memory for it.
        for (int64_t i = 0; i < count; ++i) {
            const size_t at = in.Position();
            // Expect can't succeed here, since a line that passes it starts with "line "; it is
            // called for its error, and it keeps the access below inside the list.
            if (at >= Lines.size() || Lines[at].substr(0, 5) != "line ") in.Expect("line", 1, 1);
            // Taken as one piece and not by fields, so that spaces inside a history line stay as
            // they are.
            const std::string_view text = Lines[at].substr(5);
            in.Next();                                   // checks the line's bytes
            const TLineReader lineReader(Lines, at + 1); // its failures name this line
            data.History.push_back(ReadHistoryLine(lineReader, text, data.Sources.size()));
        }
    }
    ReadGroupSelections(in, data);
    in.Expect("end", 0, 0);
    // Reading stops after the end line, so a caller may have this block inside a longer text and
    // go on from Next.
    Next = in.Position();
    return data;
}

TProjectData ReadProjectText(std::string_view Text) {
    const std::vector<std::string_view> lines = SplitLines(Text);
    size_t next = 0;
    TProjectData data = ReadProjectLines(lines, 0, next);
    // Only empty lines may follow the end line. The index counts from 0 and the reported line from
    // 1.
    for (size_t i = next; i < lines.size(); ++i)
        if (!lines[i].empty()) throw EProjectLineError(static_cast<int64_t>(i) + 1, LinesAfterEnd);
    return data;
}
