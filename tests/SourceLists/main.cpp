// Records what static initialisation left, as the first thing main does, then
// runs the tests that read the record.

#include <gtest/gtest.h>

#include "SourceLists/BeforeMain.hpp"

int main(int argc, char **argv) {
    BeforeMain::Record();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
