#pragma once
// Answers the modal file dialogs that code under test opens, as a user would: each queued
// answer chooses a path, or cancels when it is empty. Works inside the dialogs' own event
// loops; a dialog past the queue is cancelled.
#include "ModalDriver.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <deque>

class TFileDialogAnswers {
public:
    std::deque<QString> Answers;
    int Shown = 0;

private:
    void Answer(QFileDialog& Dialog) {
        ++Shown;
        const QString chosen = Answers.empty() ? QString() : Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        if (chosen.isEmpty()) return; // left open: the driver cancels it
        // Chosen, which also drops the file the reused dialog had selected before, then typed
        // into the name box as a user would: selectFile of a file that does not exist yet
        // leaves the box empty.
        const QFileInfo path(chosen);
        Dialog.setDirectory(path.absolutePath());
        Dialog.selectFile(chosen);
        if (auto* nameBox = Dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameBox->setText(path.fileName());
        static_cast<QDialog&>(Dialog).accept(); // as the dialog's own button does
    }

    TModalDriver<QFileDialog> Driver{[this](QFileDialog& Dialog) { Answer(Dialog); },
                                     TModalDriver<QFileDialog>::TTimes::Every};
};
