#pragma once
// Which commands apply to a document, as it reports them to the frame.
struct TCommandStates {
    bool CanNew = false;
    bool CanOpen = false;
    bool CanSaveAs = false;
    bool CanSelectDialog = false;
    bool CanOptions = false;
    bool CanUndo = false;
    bool CanRedo = false;
    bool CanCopy = false;
    bool CanPasteOverwrite = false;
    bool CanPasteInsert = false;
    bool CanCut = false;
    bool CanDelete = false;
    bool CanClear = false;
    bool CanPlay = false;
    bool CanStop = false;
    bool CanPlaySelection = false;
    bool CanSpare = false;
    // Beyond the record the frame reads: the split command needs a cursor on one track.
    bool CanSplit = false;
    // The output is open and paused: the play button shows it.
    bool Paused = false;
    // The view's peaks span whole columns: its menu item is checked.
    bool WholeColumnPeaks = false;
};
