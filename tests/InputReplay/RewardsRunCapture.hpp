#pragma once
// The race day's deciding race raced directly: its capture runs in this test
// program started again with kCaptureRewardsRun and its three paths: the
// disc, the folder of its input log and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureRewardsRun = "--capture-rewards-run";

[[noreturn]] void CaptureRewardsRun(const std::string &disc, const std::string &logs, const std::string &out);
