#include "document/OutputNotifications.h"
#include "document/MessageBoxes.h"
#include "output/OutputUserHooks.h"
#include <QMessageBox>

void InstallOutputNotifications() {
    TOutputUserHooks hooks;
    hooks.DeviceUnavailable = [](const std::string& Text, const std::string& Caption,
                                 const std::string& Reason) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Caption),
                        QString::fromStdString(Text), QMessageBox::Ok, nullptr);
        box.setDetailedText(QString::fromStdString(Reason));
        box.exec();
    };
    hooks.WorkerError = [](const std::string& Message) { ShowErrorFromAnyThread(Message); };
    SetOutputUserHooks(std::move(hooks));
}

void RemoveOutputNotifications() noexcept {
    SetOutputUserHooks({});
}
