#pragma once
// The side flows' run with a virtual pad runs in this test program started
// again with kCaptureSideFlows and its three paths: the disc, the log
// folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureSideFlows = "--capture-side-flows";

[[noreturn]] void CaptureSideFlows(const std::string &disc, const std::string &logs, const std::string &out);
