#pragma once
// The camera race runs in this test program started again with kCameraRace,
// the disc and the file its output goes to.

#include <string>

inline constexpr const char *kCameraRace = "--camera-race";

[[noreturn]] void RunCameraRace(const std::string &disc, const std::string &out);
