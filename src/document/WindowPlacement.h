#pragma once
// Where a window of the program first appears.
#include <QWidget>

// Moves the window, frame and all, to the middle of the primary screen's available area (the
// desktop less panels and docks). Call last in the window's constructor, before it is shown:
// the move also keeps a dialog from centring itself over its owner.
void CentreOnScreen(QWidget& Window);
