#pragma once
// Answers the modal file dialogs that code under test opens, as a user would: each queued
// answer chooses a path, or cancels when it is empty. Works inside the dialogs' own event
// loops; a dialog past the queue is cancelled.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <deque>

class TFileDialogAnswers {
public:
    TFileDialogAnswers() {
        QObject::connect(&Timer, &QTimer::timeout, [this] { Answer(); });
        Timer.start(5);
    }

    std::deque<QString> Answers;
    int Shown = 0;

private:
    void Answer() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) return;
        ++Shown;
        const QString chosen = Answers.empty() ? QString() : Answers.front();
        if (!Answers.empty()) Answers.pop_front();
        if (chosen.isEmpty()) {
            dialog->reject();
            return;
        }
        // Chosen, which also drops the file the reused dialog had selected before, then typed
        // into the name box as a user would: selectFile of a file that does not exist yet
        // leaves the box empty.
        const QFileInfo path(chosen);
        dialog->setDirectory(path.absolutePath());
        dialog->selectFile(chosen);
        if (auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            nameBox->setText(path.fileName());
        static_cast<QDialog*>(dialog)->accept(); // as the dialog's own button does
    }

    QTimer Timer;
};
