#pragma once
// Running the program's open and save dialogs. GUI thread only.
class QFileDialog;

// Runs Dialog modally and returns its result, as exec does, the name in its name box selected.
// The completion list of its name box is closed with it: a list left open would stay on
// screen over the frame.
int RunFileDialog(QFileDialog& Dialog);
