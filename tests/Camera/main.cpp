// The suite's tests, or, asked by one of them, a race of the whole game in a
// process of its own (the game starts only once in a process).

#include "Camera/CameraRace.hpp"

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv) {
    if (argc == 4 && std::strcmp(argv[1], kCameraRace) == 0)
        RunCameraRace(argv[2], argv[3]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
