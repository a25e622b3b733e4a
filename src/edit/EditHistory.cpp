/*
 * Keeps the edit history as one flat list in which a mark opens each group and the track lines of
 * that command follow it. Recording cuts off the undone lines, appends a mark and lets the tracks
 * append theirs; undo and redo then walk the cursor from mark to mark and hand each line to its
 * track. After an undo the cursor rests on the mark of the undone group, which is where a redo
 * starts from.
 */
#include "edit/EditHistory.h"
#include "audio/Grov.h"
#include "audio/RecordNumbers.h"
#include "edit/HistoryLine.h"
#include <algorithm>
#include <limits>

void TEditHistory::TruncateHistory() {
    // With a save at 5 and an undo back to 3, a new command sets SavedCursor to -1, a position the
    // cursor can never hold, so AtSaved stays false until the next MarkSaved.
    const auto from = static_cast<size_t>(std::clamp<int64_t>(Cursor, 0, Count()));
    // The state last saved lay in the undone lines: no walk leads back to it any more.
    if (SavedCursor > static_cast<int64_t>(from)) SavedCursor = -1;
    CutTo(from);
    SetHistoryCursor(Count());
}

void TEditHistory::CutTo(size_t Count) {
    if (Lines.size() > Count) Lines.resize(Count);
    // Selections are keyed by mark index, so a cut at 3 drops those of mark 3 and later. The
    // minimum keeps a huge Count from wrapping in the cast.
    Selections.erase(Selections.lower_bound(static_cast<int32_t>(
                         std::min<size_t>(Count, std::numeric_limits<int32_t>::max()))),
                     Selections.end());
    SetHistoryCursor(Cursor);
}

const TGroupSelections* TEditHistory::SelectionsAt(int32_t Mark) const {
    const auto found = Selections.find(Mark);
    return found == Selections.end() ? nullptr : &found->second;
}

// Takes 64 bits so that a step past either end arrives intact and is clamped to 0 or Count().
void TEditHistory::SetHistoryCursor(int64_t Position) {
    Cursor = static_cast<int32_t>(std::clamp<int64_t>(Position, 0, Count()));
}

namespace {
// The track a line names, or null for one the document does not have.
TPart* TrackOf(const THistoryFields& Line, TTrackSpan Tracks) {
    const int64_t k = HistoryTrack(Line);
    return k >= 0 && k < static_cast<int64_t>(Tracks.size()) ? Tracks[static_cast<size_t>(k)].get()
                                                             : nullptr;
}
} // namespace

void TEditHistory::UndoGroup(TTrackSpan Tracks) {
    if (Cursor == 0) return;
    do {
        // The cursor moves before the line is undone: if UndoLine throws, the cursor stands on
        // that line. For a mark at 3 and one line at 4, the walk goes from 5 to 4, undoes it, and
        // stops at 3.
        SetHistoryCursor(int64_t(Cursor) - 1);
        const THistoryFields line = SplitHistoryLine(Lines[static_cast<size_t>(Cursor)]);
        if (line.Kind == THistoryKind::Mark) return;
        if (TPart* track = TrackOf(line, Tracks)) track->UndoLine(line);
    } while (Cursor != 0);
}

void TEditHistory::RedoGroup(TTrackSpan Tracks) {
    for (;;) {
        // Stepping first skips the mark the cursor rests on. From a mark at 0 with lines at 1 and
        // 2, both are redone and the walk stops at the next mark, 3, or at the end of the list.
        SetHistoryCursor(int64_t(Cursor) + 1);
        if (Cursor < Count()) {
            const THistoryFields line = SplitHistoryLine(Lines[static_cast<size_t>(Cursor)]);
            if (line.Kind == THistoryKind::Mark) return;
            if (TPart* track = TrackOf(line, Tracks)) track->RedoLine(line);
        }
        if (Cursor >= Count()) return;
    }
}

void TEditHistory::RedoLine(const std::string& Line, TTrackSpan Tracks) {
    const THistoryFields line = SplitHistoryLine(Line);
    if (line.Kind == THistoryKind::Mark) return;
    if (TPart* track = TrackOf(line, Tracks)) track->RedoLine(line);
}

std::map<int64_t, std::vector<int32_t>> TEditHistory::InsertedSince(size_t From) const {
    std::map<int64_t, std::vector<int32_t>> inserted;
    for (size_t i = From; i < Lines.size(); ++i) {
        const THistoryFields line = SplitHistoryLine(Lines[i]);
        if (line.Kind != THistoryKind::Insert && line.Kind != THistoryKind::Remove) continue;
        const std::optional<int64_t> k = TryParseRecordInt(line.Track);
        const std::optional<int64_t> j = TryParseRecordInt(line.Index);
        if (!k || !j || *j < 0 || *j > std::numeric_limits<int32_t>::max()) continue;
        const auto index = static_cast<int32_t>(*j);
        // This creates the track's entry even for a removal, so a track can appear in the result
        // with an empty list.
        std::vector<int32_t>& at = inserted[*k];
        // Each later line moves the clips after its index, as it moved them on the track.
        if (line.Kind == THistoryKind::Insert) {
            // For inserts at 2 and 1 and then a removal at 0, the list goes from 2 to 3, 1 and
            // ends as 2, 0: in the order of insertion, not sorted.
            for (int32_t& x : at)
                if (x >= index) ++x;
            at.push_back(index);
        } else {
            at.erase(std::remove(at.begin(), at.end(), index), at.end());
            for (int32_t& x : at)
                if (x > index) --x;
        }
    }
    return inserted;
}

void TEditHistory::BeginGroup(std::string_view Mark) {
    // The undone lines go here, even if the command then records nothing.
    TruncateHistory();
    Lines.emplace_back(Mark);
    LastGroup = Count() - 1;
}

void TEditHistory::EndGroup(std::string_view Mark) {
    // The mark still being last means that no track appended a line, so the empty group is taken
    // out again and leaves no undo step.
    if (!Lines.empty() && Lines.back() == Mark) {
        Lines.pop_back();
        LastGroup = -1;
    }
    SetHistoryCursor(Count());
}
