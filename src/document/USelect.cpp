#include "document/USelect.h"
#include "document/DialogParts.h"
#include "document/DocumentTexts.h"
#include "document/ErrorBarrier.h"
#include "document/WindowPlacement.h"
#include "view/NumberFormat.h"
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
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
    ListBox1->setSelectionMode(QAbstractItemView::MultiSelection);
    Button1 = new QPushButton(AllTracksCaption, GroupBox1);
    Button1->setGeometry(10, 174, 133, 25);

    GroupBox2 = MakeGroupBox(this, SelectRangeCaption, {168, 8, 169, 137});
    Edit1 = MakeEdit(GroupBox2, {12, 22, 112, 21});
    MakeLabel(GroupBox2, SecondsUnit, {130, 25});
    Label4 = MakeLabel(GroupBox2, RangeFromCaption, {12, 50});
    Edit2 = MakeEdit(GroupBox2, {12, 70, 112, 21});
    MakeLabel(GroupBox2, SecondsUnit, {130, 73});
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

void TForm5::SetRangeStart(Extended Seconds) {
    Start = Seconds;
    Edit1->setText(FormatGeneral(Seconds, ShownDigits));
}

void TForm5::SetRangeEnd(Extended Seconds) {
    End = Seconds;
    Edit2->setText(FormatGeneral(Seconds, ShownDigits));
}

void TForm5::SetTrackSelected(uint8_t Index, bool Selected) {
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
    SetRangeEnd(RangeLimit);
}

bool TForm5::EditSelection() {
    if (exec() != QDialog::Accepted) return false;
    // The comparisons are written so that they also catch what is not ordered at all.
    Extended value = 0;
    if (ParseNumber(Edit1->text(), value)) SetRangeStart(value);
    if (!(Start >= 0)) SetRangeStart(0);
    if (!(Start <= RangeLimit)) SetRangeStart(RangeLimit);
    if (ParseNumber(Edit2->text(), value)) SetRangeEnd(value);
    if (!(End >= 0)) SetRangeEnd(0);
    if (!(End <= RangeLimit)) SetRangeEnd(RangeLimit);
    if (!(Start <= End)) {
        const Extended oldStart = Start;
        SetRangeStart(End);
        SetRangeEnd(oldStart);
    }
    return true;
}
