/*
 * Runs a modal dialog that yields a time range and a set of selected tracks. The exact range lives
 * in Start and End; the boxes only show a rendering of it, made by Shown. SetRangeStart and
 * SetRangeEnd write the value, the remembered text and the box together, which lets Read tell an
 * untouched box from an edited one. The time format, RangeLimit and the range are to be set before
 * EditSelection, which reads the boxes back once confirmed and then bounds and orders the range.
 */
#include "document/USelect.h"
#include "document/DialogParts.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/WindowPlacement.h"
#include "view/NumberFormat.h"
#include "view/TimeText.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace {
constexpr QSize ClientSize(345, 226);
constexpr int ShownDigits = 15;
} // namespace

TForm5::TForm5(QWidget* Parent) : QDialog(Parent) {
    SetUpFixedDialog(*this, SelectRangeCaption, ClientSize);

    GroupBox1 = MakeGroupBox(this, SelectTracksCaption, {8, 8, 153, 209});
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setGeometry(10, 20, 133, 148);
    // In this mode a plain click toggles one track and leaves the others alone; selectAll in
    // Button1Click also needs a mode that allows several items.
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    Button1 = new QPushButton(AllTracksCaption, GroupBox1);
    Button1->setGeometry(10, 174, 133, 25);

    GroupBox2 = MakeGroupBox(this, SelectRangeCaption, {168, 8, 169, 137});
    // Room beside the boxes for the longest unit ("サンプル").
    Edit1 = MakeEdit(GroupBox2, {12, 22, 100, 21});
    StartUnit = MakeLabel(GroupBox2, SecondsUnit, {116, 25});
    Label4 = MakeLabel(GroupBox2, RangeFromCaption, {12, 50});
    Edit2 = MakeEdit(GroupBox2, {12, 70, 100, 21});
    EndUnit = MakeLabel(GroupBox2, SecondsUnit, {116, 73});
    Button2 = new QPushButton(WholeRangeCaption, GroupBox2);
    Button2->setGeometry(12, 101, 75, 25);

    BitBtn1 = MakeOkButton(*this, {176, 192, 75, 25});
    BitBtn2 = MakeCancelButton(*this, {262, 192, 75, 25});

    connect(Button1, &QPushButton::clicked, this, SlotShowingErrors([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, SlotShowingErrors([this] { Button2Click(); }));

    SetRangeStart(0);
    SetRangeEnd(0);
    CentreOnScreen(*this);
}

void TForm5::SetTimeFormat(TTimeFormat NewFormat, uint32_t NewRate) {
    Format = NewFormat;
    Rate = NewRate;
    const QString unit = Format == TTimeFormat::Seconds   ? SecondsUnit
                         : Format == TTimeFormat::Samples ? SamplesUnit
                                                          : QString();
    // The clamp keeps the index inside the table whatever value Format holds.
    const QString hint =
        TimeFormatNames[std::clamp(static_cast<int>(Format), 0, TimeFormatCount - 1)];
    for (QLabel* label : {StartUnit, EndUnit}) {
        label->setText(unit);
        // Without this a label would keep the size of its previous text and could cut off a longer
        // unit.
        label->adjustSize();
    }
    for (QLineEdit* box : {Edit1, Edit2})
        box->setToolTip(hint);
    // Both boxes are rendered again from the exact values, not converted from their old text, so
    // changing the format adds no rounding.
    SetRangeStart(Start);
    SetRangeEnd(End);
}

QString TForm5::Shown(Extended Seconds) const {
    return Format == TTimeFormat::Seconds ? FormatGeneral(Seconds, ShownDigits)
                                          : FormatTime(Seconds, Format, Rate);
}

bool TForm5::Read(const QLineEdit& Edit, const QString& AsShown, Extended& Value) const {
    // Seconds are read back as they always were; the other formats round what they show, so
    // a box the user left alone keeps its exact value.
    if (Format != TTimeFormat::Seconds && Edit.text() == AsShown) return false;
    return ParseTime(Edit.text(), Format, Rate, Value);
}

void TForm5::SetRangeStart(Extended Seconds) {
    Start = Seconds;
    StartShown = Shown(Seconds);
    Edit1->setText(StartShown);
}

void TForm5::SetRangeEnd(Extended Seconds) {
    End = Seconds;
    EndShown = Shown(Seconds);
    Edit2->setText(EndShown);
}

void TForm5::SetTrackSelected(uint8_t Index, bool Selected) {
    // Index is promoted to int, so 255 + 1 is 256 and does not wrap. On an empty list, Index 2
    // adds the items numbered 1, 2 and 3.
    while (ListBox1->count() < Index + 1)
        ListBox1->addItem(TrackItemPrefix + QString::number(ListBox1->count() + 1));
    ListBox1->item(Index)->setSelected(Selected);
}

bool TForm5::IsTrackSelected(uint8_t Index) const {
    return Index < ListBox1->count() && ListBox1->item(Index)->isSelected();
}

void TForm5::Button1Click() {
    ListBox1->selectAll();
}

void TForm5::Button2Click() {
    SetRangeStart(0);
    // The setter stores the exact limit at once, so it survives a format whose text rounds it, as
    // long as the box is then left alone.
    SetRangeEnd(RangeLimit);
}

bool TForm5::EditSelection() {
    if (exec() != QDialog::Accepted) return false;
    // The comparisons are written so that they also catch what is not ordered at all.
    Extended value = 0;
    if (Read(*Edit1, StartShown, value)) SetRangeStart(value);
    // With a RangeLimit of 10, a typed -3 becomes 0 and a typed 25 becomes 10; a NaN fails the
    // first test and becomes 0.
    if (!(Start >= 0)) SetRangeStart(0);
    if (!(Start <= RangeLimit)) SetRangeStart(RangeLimit);
    if (Read(*Edit2, EndShown, value)) SetRangeEnd(value);
    if (!(End >= 0)) SetRangeEnd(0);
    if (!(End <= RangeLimit)) SetRangeEnd(RangeLimit);
    // Ends typed in reverse are swapped, not refused: 8 and 3 become 3 and 8. The old start is
    // saved first because SetRangeStart overwrites it.
    if (!(Start <= End)) {
        const Extended oldStart = Start;
        SetRangeStart(End);
        SetRangeEnd(oldStart);
    }
    return true;
}
