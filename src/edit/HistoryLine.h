#pragma once
// The grammar of a history line, parsed and written here only. A line is a group mark ("-,"
// and a command's name) or one clip inserted into or removed from a track:
// "track,INS,index,record" / "track,DEL,index,record", the clip record as TOnsetu::ToText
// writes it. The tracks' undo and redo, the history's walks, the project file and the recovery
// journal all read lines through this.
#include <cstdint>
#include <string>
#include <string_view>

enum class THistoryKind { Mark, Insert, Remove, Unknown };

// A line split into its fields, each as written (a field's surrounding blanks dropped); no
// number is read yet. A mark keeps its whole line in Record.
struct THistoryFields {
    THistoryKind Kind = THistoryKind::Mark;
    std::string Track;
    std::string KindText;
    std::string Index;
    std::string Record;
};

// A whole line, the track field first. Never throws.
THistoryFields SplitHistoryLine(const std::string& Line);
// A line without its track field ("INS,index,record"), as a track replays it.
THistoryFields SplitTrackLine(const std::string& Line);

// The track a line names; throws EConvertError when the field is not a number.
int64_t HistoryTrack(const THistoryFields& Fields);
// The clip index a line names, held within -1 (outside every list) and the largest 32-bit
// index; throws EConvertError when the field is not a number.
int32_t HistoryIndex(const THistoryFields& Fields);

// The line of Track's insertion (or removal) of the clip Record at Index.
std::string FormatHistoryLine(int32_t Track, THistoryKind Kind, int32_t Index,
                              std::string_view Record);
// The line's fields before its clip record, each followed by its comma: "track,INS,index,".
std::string HistoryLineHead(const THistoryFields& Fields);
