// Test entry that starts like the program: the program's units and hooks, then the
// application object, on the offscreen platform unless another one is chosen.
#include "app/Application.h"
#include "app/ProgramUnits.h"
#include "settings/SettingsFile.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TProgramUnits units;
    TApplication app(argc, argv);
    // Opened files go to the recent files of the settings file: one of the run's own.
    const QTemporaryDir settings;
    SetSettingsFilePathForTests(settings.filePath(QStringLiteral("sorvane.ini")));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
