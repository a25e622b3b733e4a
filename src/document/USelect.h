#pragma once
// The selection dialog: a time range typed in seconds (or in the document's time format) and
// the tracks that take part in it. It does not touch the document; the select command fills
// it and reads it back. GUI thread only.
#include "audio/Extended.h"
#include "audio/TimeFormat.h"
#include <QDialog>
#include <QString>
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
    // The format the boxes show and read times in, and the rate samples count at; before the
    // range is set. Seconds unless given.
    void SetTimeFormat(TTimeFormat Format, uint32_t Rate);
    // Store that end of the range and show it in its box: seconds with up to 15 significant
    // digits, or in the time format.
    void SetRangeStart(Extended Seconds);
    void SetRangeEnd(Extended Seconds);
    // Adds items up to Index first (the n-th item reads "トラックn").
    void SetTrackSelected(uint8_t Index, bool Selected);
    // False for an index the list has no item for.
    bool IsTrackSelected(uint8_t Index) const;
    // Shows the dialog modally; true when confirmed, the range then read from the boxes, held
    // within 0..RangeLimit and in order. Text that is not a number keeps that end's value, and
    // so does a box left as it was shown in another format than seconds (which rounds).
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
    QLabel* StartUnit = nullptr; // the unit beside each box
    QLabel* EndUnit = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* BitBtn1 = nullptr; // OK
    QPushButton* BitBtn2 = nullptr; // Cancel

private:
    // A time as the boxes show it; the box's number read back, or false.
    QString Shown(Extended Seconds) const;
    bool Read(const QLineEdit& Edit, const QString& AsShown, Extended& Value) const;

    Extended Start = 0;
    Extended End = 0;
    TTimeFormat Format = TTimeFormat::Seconds;
    uint32_t Rate = 0;
    // The texts the boxes were last given.
    QString StartShown;
    QString EndShown;
};
