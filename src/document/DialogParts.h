#pragma once
// The pieces the program's dialogs are made of: a window of fixed size in the middle of the
// screen with OK and Cancel buttons, and controls at fixed places. GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Caption, the program's font, a border that does not resize and no minimise or maximise
// button, the given client size. Call first in the dialog's constructor.
void SetUpFixedDialog(QDialog& Dialog, const QString& Caption, QSize ClientSize);
// The OK button, the dialog's default (Enter), accepting it.
QPushButton* MakeOkButton(QDialog& Dialog, QRect Geometry);
// The Cancel button, rejecting the dialog as Escape does.
QPushButton* MakeCancelButton(QDialog& Dialog, QRect Geometry);

QGroupBox* MakeGroupBox(QWidget* Parent, const QString& Caption, QRect Geometry);
// A label sized to its text with its top left at At.
QLabel* MakeLabel(QWidget* Parent, const QString& Caption, QPoint At);
QLineEdit* MakeEdit(QWidget* Parent, QRect Geometry, const QString& Hint = {});
