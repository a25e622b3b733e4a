/*
 * Builds a small fixed-size progress window that shows itself on construction and keeps the
 * application's busy cursor set while it is visible. Both public constructors delegate to the
 * private one, where a callback adds the cancel row and makes the window modal. The caller then
 * drives it through SetProgress, and destroying the window takes it down, since close requests are
 * refused.
 */
#include "document/UKeika.h"
#include "document/DocumentTexts.h"
#include "document/WindowPlacement.h"
#include "view/UiFont.h"
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace {
constexpr int ClientWidth = 168;
constexpr int ClientHeight = 52;
constexpr int BarWidth = 150;
constexpr int BarHeight = 17;
constexpr int LabelTop = 8;
constexpr int LabelHeight = 16;
constexpr int BarTop = 28;
// The cancel button's row under the bar.
constexpr int ButtonRowHeight = 34;
constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 24;
} // namespace

TKeikaForm::TKeikaForm(QWidget* Owner, const QString& Caption)
    : TKeikaForm(Owner, Caption, nullptr) {}

TKeikaForm::TKeikaForm(QWidget* Owner, std::function<void()> OnCancel)
    : TKeikaForm(Owner, QString(), std::move(OnCancel)) {}

TKeikaForm::TKeikaForm(QWidget* Owner, const QString& Caption, std::function<void()> OnCancel)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Label1(new QLabel(this)), ProgressBar1(new QProgressBar(this)) {
    setWindowTitle(Caption.isEmpty() ? KeikaCaption : Caption);
    setFont(UiFont());
    setFixedSize(ClientWidth, ClientHeight);
    Label1->setGeometry(0, LabelTop, ClientWidth, LabelHeight);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ProgressBar1->setGeometry((ClientWidth - BarWidth) / 2, BarTop, BarWidth, BarHeight);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    if (OnCancel) {
        setWindowModality(Qt::ApplicationModal);
        setFixedSize(ClientWidth, ClientHeight + ButtonRowHeight);
        CancelButton = new QPushButton(KeikaCancelCaption, this);
        CancelButton->setGeometry((ClientWidth - ButtonWidth) / 2, ClientHeight, ButtonWidth,
                                  ButtonHeight);
        // The lambda keeps its own copy of OnCancel. Disabling the button first means a second
        // click cannot run the callback again.
        connect(CancelButton, &QPushButton::clicked, this, [this, OnCancel] {
            CancelButton->setEnabled(false);
            OnCancel();
        });
    }
    SetProgress(0);
    CentreOnScreen(*this);
    show();
}

TKeikaForm::~TKeikaForm() {
    // The hide must happen here: once this destructor has finished, the hideEvent override is out
    // of reach and the cursor would stay busy.
    hide();
}

void TKeikaForm::SetProgress(int32_t Percent) {
    // QProgressBar ignores a value outside its range, so 130 is clamped to fill the bar while the
    // label reads 130.
    ProgressBar1->setValue(std::clamp(Percent, int32_t{0}, int32_t{100}));
    Label1->setText(KeikaPercent.arg(Percent));
    Label1->repaint();
}

void TKeikaForm::reject() {}

void TKeikaForm::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TKeikaForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Override cursors stack, so a repeated show event must not push a second one that hideEvent
    // would leave behind.
    if (BusyCursorSet) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BusyCursorSet = true;
}

void TKeikaForm::hideEvent(QHideEvent* event) {
    if (BusyCursorSet) {
        QApplication::restoreOverrideCursor();
        BusyCursorSet = false;
    }
    QDialog::hideEvent(event);
}
