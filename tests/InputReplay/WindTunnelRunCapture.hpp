#pragma once
// The garage's wind-tunnel run with a virtual pad runs in this test program
// started again with kCaptureWindTunnelRun and its three paths: the disc,
// the log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureWindTunnelRun = "--capture-wind-tunnel-run";

[[noreturn]] void CaptureWindTunnelRun(const std::string &disc, const std::string &logs,
                                       const std::string &out);
