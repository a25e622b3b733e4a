#pragma once
// A document's linear edit history: the INS and DEL lines its tracks write, the group marks
// of its commands, and the cursor that separates what is in effect from what was undone.
#include "edit/EditTexts.h"
#include "edit/SelectionRecord.h"
#include "edit/UPart.h"
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The document's tracks, indexed by their TrackIndex.
using TTrackSpan = std::span<const std::unique_ptr<TPart>>;

class TEditHistory {
public:
    // Given to every track of the document at its creation. The tracks must go before it.
    THistoryList Lines;
    // Lines before it are in effect; 0 to Lines.size().
    int32_t Cursor = 0;
    // The selections of the groups, by the index of each group's mark. Lines are never
    // changed, only added and dropped: a group's selections go with its mark.
    std::map<int32_t, TGroupSelections> Selections;
    // The mark of the group the last RecordGroup kept; -1 when it recorded nothing.
    int32_t LastGroup = -1;

    int32_t Count() const { return static_cast<int32_t>(Lines.size()); }

    // Drops the undone lines, last first, and puts the cursor at the end.
    void TruncateHistory();
    // Drops the lines from Count on and the selections of their groups; the cursor stays
    // within the lines.
    void CutTo(size_t Count);
    // The selections of the group whose mark is line Mark; null when none are kept.
    const TGroupSelections* SelectionsAt(int32_t Mark) const;
    void SetHistoryCursor(int64_t Position);

    // Walk back to the previous mark / forward to the next one, replaying on Tracks; lines
    // of tracks that do not exist are skipped. Errors of a line stop the walk there.
    void UndoGroup(TTrackSpan Tracks);
    void RedoGroup(TTrackSpan Tracks);
    // Redoes one line on its track, as the command that wrote it did; a mark or a line of a
    // track that does not exist does nothing. Throws as a walk would.
    static void RedoLine(const std::string& Line, TTrackSpan Tracks);
    // The clips that the lines from From on inserted and that are still there, by track: their
    // indices once all those lines are in effect.
    std::map<int64_t, std::vector<int32_t>> InsertedSince(size_t From) const;

    // Marks what is in effect now as what was last saved or opened.
    void MarkSaved() { SavedCursor = Cursor; }
    // What is in effect is what was last saved or opened: the cursor stands where it did then
    // and the lines before it are still those. False once those lines were dropped.
    bool AtSaved() const { return Cursor == SavedCursor; }

    bool CanUndo() const { return Cursor > 0; }
    bool CanRedo() const { return Cursor < Count() - 1; }

    // The recording frame of one command: truncate, append the mark, run Work (the tracks
    // append their lines), drop the mark if nothing was recorded, cursor to the end.
    template <class F> void RecordGroup(std::string_view Mark, F&& Work) {
        BeginGroup(Mark);
        try {
            Work();
        } catch (...) {
            // What the command did before failing is in effect: keep it undoable.
            EndGroup(Mark);
            throw;
        }
        EndGroup(Mark);
    }
    void BeginGroup(std::string_view Mark);
    void EndGroup(std::string_view Mark);

private:
    // The cursor at the last save or open; -1 once lines in effect then were dropped.
    int32_t SavedCursor = 0;
};
