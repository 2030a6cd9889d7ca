// Entry of every test program.
#include <gtest/gtest.h>
#include "platform/os/os.h"

int main(int argc, char** argv) {
    OSInit();  // the test runner is the main thread of priority 16
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
