#pragma once
// The world sounds' pad drive runs in this test program started again with
// kCaptureWorldSoundRun and its three paths: the disc, the log folder and
// the file its output goes to.

#include <string>

inline constexpr const char *kCaptureWorldSoundRun = "--capture-world-sound-run";
// A shorter drive: the car glances off the west wall and stops there.
inline constexpr const char *kCaptureWorldSoundSoftRun = "--capture-world-sound-soft-run";

[[noreturn]] void CaptureWorldSoundRun(const std::string &disc, const std::string &logs,
                                       const std::string &out, bool soft = false);
