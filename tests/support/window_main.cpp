// Test programs that drive the window run with a real Qt application on the
// offscreen platform.
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    if (InitUserInterface(argc, argv) != 0) {
        return 1;
    }
    return RUN_ALL_TESTS();
}
