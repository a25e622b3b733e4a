/*
 * Builds dialogs from controls at absolute positions, with no layouts. Each maker returns a
 * control that its Qt parent owns and deletes, so callers must not delete it themselves. The
 * window's font has to be set before labels are made, because they inherit it and take their size
 * from it.
 */
#include "document/DialogParts.h"
#include "document/DocumentTexts.h"
#include "view/UiFont.h"
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

void SetUpFixedDialog(QDialog& Dialog, const QString& Caption, QSize ClientSize) {
    // CustomizeWindowHint turns off the default title bar hints, so just the ones listed here
    // apply.
    Dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Dialog.setWindowTitle(Caption);
    Dialog.setFont(UiFont());
    Dialog.setFixedSize(ClientSize);
}

QPushButton* MakeOkButton(QDialog& Dialog, QRect Geometry) {
    auto* button = new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton),
                                   DialogOkCaption, &Dialog);
    button->setGeometry(Geometry);
    button->setDefault(true);
    QObject::connect(button, &QPushButton::clicked, &Dialog, &QDialog::accept);
    return button;
}

QPushButton* MakeCancelButton(QDialog& Dialog, QRect Geometry) {
    // Push buttons in a dialog are auto-default, so Enter presses this one instead of OK while it
    // has the focus.
    auto* button =
        new QPushButton(QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton),
                        DialogCancelCaption, &Dialog);
    button->setGeometry(Geometry);
    QObject::connect(button, &QPushButton::clicked, &Dialog, &QDialog::reject);
    return button;
}

QGroupBox* MakeGroupBox(QWidget* Parent, const QString& Caption, QRect Geometry) {
    auto* box = new QGroupBox(Caption, Parent);
    box->setGeometry(Geometry);
    return box;
}

QLabel* MakeLabel(QWidget* Parent, const QString& Caption, QPoint At) {
    auto* label = new QLabel(Caption, Parent);
    // With no layout to size it, a label whose text changes later needs this call again.
    label->adjustSize();
    label->move(At);
    return label;
}

QLineEdit* MakeEdit(QWidget* Parent, QRect Geometry, const QString& Hint) {
    auto* edit = new QLineEdit(Parent);
    edit->setGeometry(Geometry);
    edit->setToolTip(Hint);
    return edit;
}
