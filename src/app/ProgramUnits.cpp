#include "app/ProgramUnits.h"
#include "audio/WaveStreem.h"
#include "document/MessageBoxes.h"
#include "document/OutputNotifications.h"
#include <QString>

TProgramUnits::TProgramUnits() {
    SetOpenWarningHandler(
        [](const std::string& Message) { ShowWarningMessage(QString::fromStdString(Message)); });
    InstallOutputNotifications();
}

TProgramUnits::~TProgramUnits() {
    RemoveOutputNotifications();
    SetOpenWarningHandler(nullptr);
}
