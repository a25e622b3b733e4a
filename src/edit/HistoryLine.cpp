/*
 * Splits history lines from the left, one field per cut, and joins fields back with commas. Both
 * splitting functions end in SplitBody, one after taking off the track field, the other directly.
 * Numbers stay text until HistoryTrack or HistoryIndex reads them, so a malformed number surfaces
 * there and not while splitting.
 */
#include "edit/HistoryLine.h"
#include "audio/Grov.h"
#include "audio/RecordNumbers.h"
#include <algorithm>
#include <limits>

namespace {

constexpr std::string_view InsertText = "INS";
constexpr std::string_view RemoveText = "DEL";

THistoryKind KindOf(const std::string& Text) {
    if (Text == InsertText) return THistoryKind::Insert;
    if (Text == RemoveText) return THistoryKind::Remove;
    return THistoryKind::Unknown;
}

// Kind, index and the record from Rest, the line after its track field.
void SplitBody(std::string Rest, THistoryFields& Fields) {
    // The cuts follow the line's order; what is left after the second is the record, its own
    // commas included.
    CutToken(Rest, Fields.KindText);
    CutToken(Rest, Fields.Index);
    Fields.Kind = KindOf(Fields.KindText);
    Fields.Record = std::move(Rest);
}

} // namespace

THistoryFields SplitHistoryLine(const std::string& Line) {
    THistoryFields fields;
    std::string rest = Line;
    CutToken(rest, fields.Track);
    if (fields.Track == "-") {
        fields.Kind = THistoryKind::Mark;
        fields.Record = Line;
        return fields;
    }
    SplitBody(std::move(rest), fields);
    return fields;
}

THistoryFields SplitTrackLine(const std::string& Line) {
    THistoryFields fields;
    SplitBody(Line, fields);
    return fields;
}

int64_t HistoryTrack(const THistoryFields& Fields) {
    return ParseRecordInt(Fields.Track);
}

// An index of 5000000000 becomes 2147483647, and -7 becomes -1.
int32_t HistoryIndex(const THistoryFields& Fields) {
    // Beyond 32 bits it is outside every list: removing ignores it, inserting refuses it.
    return static_cast<int32_t>(
        std::clamp<int64_t>(ParseRecordInt(Fields.Index), -1, std::numeric_limits<int32_t>::max()));
}

std::string FormatHistoryLine(int32_t Track, THistoryKind Kind, int32_t Index,
                              std::string_view Record) {
    std::string line = std::to_string(Track);
    line += ',';
    // Every kind but Insert is written as DEL, so callers pass only Insert or Remove.
    line += Kind == THistoryKind::Insert ? InsertText : RemoveText;
    line += ',';
    line += std::to_string(Index);
    line += ',';
    line += Record;
    return line;
}

// KindText is repeated as read, so a line of unknown kind keeps its own word.
std::string HistoryLineHead(const THistoryFields& Fields) {
    return Fields.Track + "," + Fields.KindText + "," + Fields.Index + ",";
}
