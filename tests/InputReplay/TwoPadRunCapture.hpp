#pragma once
// The two-pad run (player 2 joining a split-screen race day) runs in this
// test program started again with kCaptureTwoPadRun and its three paths:
// the disc, the log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureTwoPadRun = "--capture-two-pad-run";

[[noreturn]] void CaptureTwoPadRun(const std::string &disc, const std::string &logs, const std::string &out);
