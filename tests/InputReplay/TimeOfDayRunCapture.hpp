#pragma once
// The run from a direct race's five minutes through the front end into the
// race day's race runs in this test program started again with
// kCaptureTimeOfDayRun and its three paths: the disc, the log folder and
// the file its output goes to.

#include <string>

inline constexpr const char *kCaptureTimeOfDayRun = "--capture-time-of-day-run";

[[noreturn]] void CaptureTimeOfDayRun(const std::string &disc, const std::string &logs,
                                      const std::string &out);
