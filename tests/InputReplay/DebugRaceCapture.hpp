#pragma once
// The debug race's capture runs in this test program started again with
// kCaptureDebugRace and its three paths: the disc, the log folder and the
// file its output goes to.

#include <string>

inline constexpr const char *kCaptureDebugRace = "--capture-debug-race";

[[noreturn]] void CaptureDebugRace(const std::string &disc, const std::string &logs, const std::string &out);
