#include "edit/EditHistory.h"
#include "audio/Grov.h"
#include "audio/UOnsetu.h"
#include <algorithm>

void TEditHistory::TruncateHistory() {
    const auto from = static_cast<size_t>(std::clamp<int64_t>(Cursor, 0, Count()));
    // The state last saved lay in the undone lines: no walk leads back to it any more.
    if (SavedCursor > static_cast<int64_t>(from)) SavedCursor = -1;
    if (Lines.size() > from) Lines.resize(from);
    SetHistoryCursor(Count());
}

void TEditHistory::SetHistoryCursor(int64_t Position) {
    Cursor = static_cast<int32_t>(std::clamp<int64_t>(Position, 0, Count()));
}

namespace {
// Splits the track field off a line: true for a group mark, otherwise the track, if any.
bool IsMark(std::string& Rest, TPart*& Track, TTrackSpan Tracks) {
    std::string field;
    CutToken(Rest, field);
    Track = nullptr;
    if (field == "-") return true;
    const int64_t k = ParseRecordInt(field);
    if (k >= 0 && k < static_cast<int64_t>(Tracks.size())) Track = Tracks[k].get();
    return false;
}
} // namespace

void TEditHistory::UndoGroup(TTrackSpan Tracks) {
    if (Cursor == 0) return;
    do {
        SetHistoryCursor(int64_t(Cursor) - 1);
        std::string rest = Lines[Cursor];
        TPart* track;
        if (IsMark(rest, track, Tracks)) return;
        if (track) track->UndoLine(rest);
    } while (Cursor != 0);
}

void TEditHistory::RedoGroup(TTrackSpan Tracks) {
    for (;;) {
        SetHistoryCursor(int64_t(Cursor) + 1);
        if (Cursor < Count()) {
            std::string rest = Lines[Cursor];
            TPart* track;
            if (IsMark(rest, track, Tracks)) return;
            if (track) track->RedoLine(rest);
        }
        if (Cursor >= Count()) return;
    }
}

void TEditHistory::BeginGroup(std::string_view Mark) {
    TruncateHistory();
    Lines.emplace_back(Mark);
}

void TEditHistory::EndGroup(std::string_view Mark) {
    if (!Lines.empty() && Lines.back() == Mark) Lines.pop_back();
    SetHistoryCursor(Count());
}
