/*
 * Gives the sound output two callbacks: one shows a box on the calling thread and returns when it
 * closes, the other hands the message to ShowErrorFromAnyThread, which takes care of the thread.
 * Removing them sets an empty set of hooks in their place.
 */
#include "document/OutputNotifications.h"
#include "document/DocumentTexts.h"
#include "document/MessageBoxes.h"
#include "output/OutputUserHooks.h"
#include <QMessageBox>

void InstallOutputNotifications() {
    TOutputUserHooks hooks;
    hooks.DeviceUnavailable = [](const std::string& Text, const std::string& Caption,
                                 const std::string& Reason) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Caption),
                        QString::fromStdString(Text), QMessageBox::Ok, nullptr);
        // What the user can try, under the fixed text; ALSA's reason as the detail.
        box.setInformativeText(DeviceUnavailableAdvice);
        box.setDetailedText(QString::fromStdString(Reason));
        box.exec();
    };
    hooks.WorkerError = [](const std::string& Message) { ShowErrorFromAnyThread(Message); };
    SetOutputUserHooks(std::move(hooks));
}

void RemoveOutputNotifications() noexcept {
    SetOutputUserHooks({});
}
