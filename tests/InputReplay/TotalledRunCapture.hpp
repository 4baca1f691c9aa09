#pragma once
// The duel race day's circuit run with a virtual pad runs in this test
// program started again with the flag below and its three paths: the disc,
// the log folder and the file its output goes to.

#include <string>

// The career's duel race with every hit car read as written off: the
// player's car waits on the grid for the featherweight to run into it.
inline constexpr const char *kCaptureTotalledRun = "--capture-totalled-run";

[[noreturn]] void CaptureTotalledRun(const std::string &disc, const std::string &logs,
                                     const std::string &out);
