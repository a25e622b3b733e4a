// Test entry with the core's process-wide state (sources, clipboard) as the program makes it,
// and a QApplication on the offscreen platform unless another one is chosen. The hooks to the
// user are installed by the tests that look at them.
#include "edit/CoreUnits.h"
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TCoreUnits units;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DocumentTests"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
