#pragma once
// The hub's forced repair run with a virtual pad runs in this test program
// started again with kCaptureHubRepair and its three paths: the disc, the
// log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureHubRepair = "--capture-hub-repair";

[[noreturn]] void CaptureHubRepair(const std::string &disc, const std::string &logs, const std::string &out);
