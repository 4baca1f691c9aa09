#pragma once
// The garage's tuning and dyno run with a virtual pad runs in this test
// program started again with kCaptureGarageTuningRun and its three paths:
// the disc, the log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureGarageTuningRun = "--capture-garage-tuning-run";

[[noreturn]] void CaptureGarageTuningRun(const std::string &disc, const std::string &logs,
                                         const std::string &out);
