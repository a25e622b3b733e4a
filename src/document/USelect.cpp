#include "document/USelect.h"

// Placeholder until the dialog lands.
TForm5::TForm5(QWidget* Parent) : QDialog(Parent) {}
void TForm5::SetRangeStart(Extended Seconds) {
    Start = Seconds;
}
void TForm5::SetRangeEnd(Extended Seconds) {
    End = Seconds;
}
void TForm5::SetTrackSelected(uint8_t, bool) {}
bool TForm5::IsTrackSelected(uint8_t) const {
    return false;
}
bool TForm5::EditSelection() {
    return false;
}
