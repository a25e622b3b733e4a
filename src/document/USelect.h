#pragma once
// The selection dialog: a time range typed in seconds and the tracks that take part in it.
// It does not touch the document; the select command fills it and reads it back.
#include "audio/Extended.h"
#include <QDialog>
#include <cstdint>

class QListWidget;
class QLineEdit;
class QPushButton;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* Parent = nullptr);

    // Upper bound of both ends; the caller sets it to the document's length.
    Extended RangeLimit = 0;
    Extended RangeStart() const { return Start; }
    Extended RangeEnd() const { return End; }
    void SetRangeStart(Extended Seconds);
    void SetRangeEnd(Extended Seconds);
    void SetTrackSelected(uint8_t Index, bool Selected);
    bool IsTrackSelected(uint8_t Index) const;
    // Shows the dialog modally; true when confirmed, with the range normalised.
    bool EditSelection();

    QListWidget* ListBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

private:
    Extended Start = 0;
    Extended End = 0;
};
