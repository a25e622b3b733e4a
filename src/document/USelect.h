#pragma once
// The selection dialog: a time range typed in seconds and the tracks that take part in it.
// It does not touch the document; the select command fills it and reads it back. GUI thread
// only.
#include "audio/Extended.h"
#include <QDialog>
#include <cstdint>

class QGroupBox;
class QLabel;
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
    // Store that end of the range and show it in its box with up to 15 significant digits.
    void SetRangeStart(Extended Seconds);
    void SetRangeEnd(Extended Seconds);
    // Adds items up to Index first (the n-th item reads "トラックn").
    void SetTrackSelected(uint8_t Index, bool Selected);
    // False for an index the list has no item for.
    bool IsTrackSelected(uint8_t Index) const;
    // Shows the dialog modally; true when confirmed, the range then read from the boxes, held
    // within 0..RangeLimit and in order. Text that is not a number keeps that end's value.
    bool EditSelection();

    // "全トラック": selects every item.
    void Button1Click();
    // "全体": the range 0 to RangeLimit.
    void Button2Click();

    QGroupBox* GroupBox1 = nullptr; // the tracks
    QListWidget* ListBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QGroupBox* GroupBox2 = nullptr; // the range
    QLineEdit* Edit1 = nullptr;
    QLabel* Label4 = nullptr; // between the two boxes
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

private:
    Extended Start = 0;
    Extended End = 0;
};
