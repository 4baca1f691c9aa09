#pragma once
// The world sounds' pad drive runs in this test program started again with
// kCaptureWorldSoundRun and its three paths: the disc, the log folder and
// the file its output goes to.

#include <string>

inline constexpr const char *kCaptureWorldSoundRun = "--capture-world-sound-run";

[[noreturn]] void CaptureWorldSoundRun(const std::string &disc, const std::string &logs,
                                       const std::string &out);
