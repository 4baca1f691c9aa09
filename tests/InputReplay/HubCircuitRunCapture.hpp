#pragma once
// The race day's circuit run with a virtual pad runs in this test program
// started again with kCaptureHubCircuitRun and its three paths: the disc,
// the log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureHubCircuitRun = "--capture-hub-circuit-run";
// The same race driven by the pad into what stands beside the road, until
// the announcer has spoken of the crash.
inline constexpr const char *kCaptureHubCrashRun = "--capture-hub-crash-run";

[[noreturn]] void CaptureHubCircuitRun(const std::string &disc, const std::string &logs,
                                       const std::string &out, bool crash = false);
