#pragma once
// The race day's run with a virtual pad runs in this test program started
// again with kCaptureHubRun and its three paths: the disc, the log folder
// and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureHubRun = "--capture-hub-run";

[[noreturn]] void CaptureHubRun(const std::string &disc, const std::string &logs, const std::string &out);
