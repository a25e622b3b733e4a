// The mouse over the view: cursor, selections, header and corner clicks, volume and balance
// drags, edge scrolling.
#include "document/UEditForm.h"

// Placeholders until the mouse handling lands.
void TEditForm::ConnectMouse() {}
void TEditForm::Image4MouseDown(TImageView*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t,
                                int32_t) {}
void TEditForm::Image4MouseMove(TImageView*, Qt::MouseButtons, Qt::KeyboardModifiers, int32_t,
                                int32_t) {}
void TEditForm::Image4MouseUp(TImageView*, Qt::MouseButton, Qt::KeyboardModifiers, int32_t,
                              int32_t) {}
void TEditForm::Image2MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}
void TEditForm::Image1MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int32_t, int32_t) {}
void TEditForm::YToTrack(int32_t, int32_t& Track, int32_t& Row) const {
    Track = 0;
    Row = 0;
}
Extended TEditForm::SnapToGrid(Extended Time) const {
    return Time;
}
void TEditForm::SetSelectionMode(uint8_t Mode) {
    SelectionMode = Mode;
}
