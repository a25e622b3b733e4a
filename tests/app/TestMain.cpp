// Test entry that starts like the program: the clip unit, then the application object, on
// the offscreen platform unless another one is chosen.
#include "app/Application.h"
#include "audio/UOnsetu.h"
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TClipUnitScope clipUnit;
    TApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
