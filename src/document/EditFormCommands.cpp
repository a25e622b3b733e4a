// The edit commands: each acts on the selection and records one group in the history.
#include "document/UEditForm.h"

// Placeholders until the commands land.
void TEditForm::UndoGroup() {}
void TEditForm::RedoGroup() {}
void TEditForm::CopySelection() {}
void TEditForm::PasteOverwrite() {}
void TEditForm::PasteInsert() {}
void TEditForm::CutSelection() {}
void TEditForm::DeleteSelection() {}
void TEditForm::ClearSelection() {}
void TEditForm::SelectByDialog() {}
void TEditForm::ApplyOptions() {}
void TEditForm::SplitAtCursor() {}
void TEditForm::ApplyVolume() {}
void TEditForm::ApplyBalance() {}

void TEditForm::U1Click() {
    UndoGroup();
}
void TEditForm::Repeat1Click() {
    RedoGroup();
}
void TEditForm::Copy1Click() {
    CopySelection();
}
void TEditForm::O1Click() {
    PasteOverwrite();
}
void TEditForm::Insert1Click() {
    PasteInsert();
}
void TEditForm::Cut1Click() {
    CutSelection();
}
void TEditForm::Delete1Click() {
    DeleteSelection();
}
void TEditForm::U2Click() {
    ClearSelection();
}
void TEditForm::S1Click() {
    SelectByDialog();
}
void TEditForm::O2Click() {
    ApplyOptions();
}
void TEditForm::N1Click() {
    SplitAtCursor();
}
