/*
 * Routes the core's warnings and output notifications to the user while the object lives; the
 * destructor unhooks them in reverse order, before Core is destroyed.
 */
#include "app/ProgramUnits.h"
#include "app/NativeFileNames.h"
#include "audio/WaveStreem.h"
#include "document/MessageBoxes.h"
#include "document/OutputNotifications.h"
#include <QString>

TProgramUnits::TProgramUnits() {
    SetOpenWarningHandler([](const std::string& Message, const std::string& FileName) {
        ShowWarningMessage(QString::fromStdString(Message), DisplayFileName(FileName));
    });
    InstallOutputNotifications();
}

TProgramUnits::~TProgramUnits() {
    RemoveOutputNotifications();
    SetOpenWarningHandler(nullptr);
}
