#pragma once
// The garage's run with a virtual pad runs in this test program started
// again with kCaptureGarageRun and its three paths: the disc, the log
// folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureGarageRun = "--capture-garage-run";

[[noreturn]] void CaptureGarageRun(const std::string &disc, const std::string &logs, const std::string &out);
