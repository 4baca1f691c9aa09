#pragma once
// The direct race's matchup capture runs in this test program started again
// with kCaptureMatchupRun and its three paths: the disc, the folder of its
// input log and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureMatchupRun = "--capture-matchup-run";

[[noreturn]] void CaptureMatchupRun(const std::string &disc, const std::string &logs, const std::string &out);
