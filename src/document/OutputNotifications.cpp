#include "document/OutputNotifications.h"
#include "document/MessageBoxes.h"
#include "output/LowLVPCM.h"
#include <QMessageBox>

void ConnectOutputNotifications(TLowLVPCM& Pcm) {
    Pcm.OnDeviceUnavailable = [](const std::string& Text, const std::string& Caption) {
        QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(Caption),
                        QString::fromStdString(Text), QMessageBox::Ok, nullptr);
        box.exec();
    };
    Pcm.SetOnWorkerError([](const std::string& Message) { ReportError(Message); });
}
