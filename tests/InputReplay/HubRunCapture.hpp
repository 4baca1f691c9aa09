#pragma once
// The race day's run with a virtual pad runs in this test program started
// again with kCaptureHubRun and its three paths: the disc, the log folder
// and the file its output goes to; with kCaptureHubQuit the run quits the
// race day's race from its pause menu instead of racing it.

#include <string>

inline constexpr const char *kCaptureHubRun = "--capture-hub-run";
inline constexpr const char *kCaptureHubQuit = "--capture-hub-quit";

[[noreturn]] void CaptureHubRun(const std::string &disc, const std::string &logs, const std::string &out,
                                bool quitFromPause = false);
