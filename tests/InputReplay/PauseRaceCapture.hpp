#pragma once
// The paused race's capture runs in this test program started again with
// kCapturePauseRace and its three paths: the disc, a folder and the file
// its output goes to.

#include <string>

inline constexpr const char *kCapturePauseRace = "--capture-pause-race";

[[noreturn]] void CapturePauseRace(const std::string &disc, const std::string &logs, const std::string &out);
