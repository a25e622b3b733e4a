/*
 * Redoes a journal's blocks on a document one after another, all within a single view change. Each
 * block changes the history and tracks, the options or the project name, then restores its
 * selection and compares the history's line count and cursor with those it recorded; a difference
 * stops the replay. A standard exception raised inside a block leaves as EJournalBlockError, with
 * that block's line and index.
 */
#include "document/JournalReplay.h"
#include "document/UEditForm.h"
#include "files/FilesTexts.h"
#include "files/ProjectFile.h"
#include <algorithm>

namespace {

[[noreturn]] void Refuse(const TJournalBlock& Block, size_t Index, const std::string& Reason) {
    throw EJournalBlockError(Block.Line, Index, Reason);
}

// Redoes one block on the document's tracks and history; Modified follows what it did.
void ApplyBlock(TEditForm& Doc, const TJournalBlock& Block, size_t Index, bool& Modified) {
    switch (Block.Kind) {
    case TJournalBlock::TKind::Recorded: {
        // Held between 0 and the present line count: with 9 lines in the history, a From of 12
        // becomes 9 and cuts nothing.
        const auto from = static_cast<size_t>(std::clamp(Block.From, 0, Doc.History.Count()));
        Doc.History.CutTo(from);
        for (const std::string& line : Block.Lines) {
            Doc.History.Lines.push_back(line);
            TEditHistory::RedoLine(line, Doc.Tracks);
        }
        Doc.History.SetHistoryCursor(Doc.History.Count());
        for (const auto& [mark, selections] : Block.GroupSelections)
            Doc.History.Selections[mark] = selections;
        // Times go in after all the lines, because a clip's index counts the clips as the whole
        // block leaves them.
        for (const TJournalClipTimes& clip : Block.Times) {
            if (clip.Track >= Doc.TrackCount()) Refuse(Block, Index, JournalTrackMissing);
            TPart& track = *Doc.Tracks[static_cast<size_t>(clip.Track)];
            if (clip.Index >= track.Count()) Refuse(Block, Index, JournalClipMissing);
            track.SetClipSpan(clip.Index, clip.Start, clip.Length);
        }
        Modified = true;
        break;
    }
    case TJournalBlock::TKind::Undone:
        Doc.History.UndoGroup(Doc.Tracks);
        Modified = true;
        break;
    case TJournalBlock::TKind::Redone:
        Doc.History.RedoGroup(Doc.Tracks);
        Modified = true;
        break;
    case TJournalBlock::TKind::Options:
        Doc.TakeOptions(ProjectOptionsOver(Doc.Options(), Block.Options));
        Modified = true;
        break;
    case TJournalBlock::TKind::ProjectSaved:
        Doc.ProjectFileName = Block.ProjectFileName;
        Modified = false;
        break;
    }
    Doc.TakeSelection(Block.Selection);
    if (Block.Count != Doc.History.Count() || Block.Cursor != Doc.History.Cursor)
        Refuse(Block, Index, JournalHistoryDiffers);
}

} // namespace

void ApplyJournal(TEditForm& Doc, const TJournalContent& Content, size_t Count) {
    bool modified = false;
    Doc.ChangeView(TEditForm::TViewChange::Stale(), [&] {
        const size_t n = std::min(Count, Content.Blocks.size());
        for (size_t i = 0; i < n; ++i) {
            const TJournalBlock& block = Content.Blocks[i];
            try {
                ApplyBlock(Doc, block, i, modified);
            } catch (const EJournalBlockError&) {
                // Caught first because it is a std::exception too, and the handler below would
                // build it a second time.
                throw;
            } catch (const std::exception& e) {
                // A history line or clip record that does not redo.
                Refuse(block, i, e.what());
            }
        }
    });
    Doc.UpdateLength();
    Doc.UpdateModified();
    // The replay can raise the flag but not lower it.
    Doc.Modified = modified || Doc.Modified;
}
