#pragma once
// The one image list of the program's commands, shared by the frame's buttons and menus and
// the documents' menus.
#include <QIcon>

// Positions in the image list.
enum TCommandImage : int {
    NoImage = -1, // a command without a picture
    NewImage = 0,
    OpenImage = 1,
    SaveAsImage = 2,
    UndoImage = 3,
    RedoImage = 4,
    CopyImage = 5,
    PasteOverwriteImage = 6,
    PasteInsertImage = 7,
    CutImage = 8,
    DeleteImage = 9,
    ClearImage = 10,
    PlayImage = 11,
    StopImage = 12,
    PlaySelectionImage = 13,
    OptionsImage = 14,
    SelectRangeImage = 15,
    ToStartImage = 16,
    ToEndImage = 17,
    // The four intro plays, in the toolbar's order.
    IntroToSelectionImage = 18,
    IntroFromSelectionStartImage = 19,
    IntroToSelectionEndImage = 20,
    IntroFromSelectionImage = 21,
    SaveProjectImage = 22,
    CommandImageCount = 23
};

// The desktop theme's icon for the command, or the one drawn here where the theme has none;
// a null icon for an index outside the list. GUI thread only.
QIcon CommandIcon(int ImageIndex);

// The picture drawn here for the command, whatever the theme holds.
QIcon DrawnCommandIcon(int ImageIndex);
