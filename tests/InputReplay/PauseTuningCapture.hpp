#pragma once
// The paused practice race's tuning capture runs in this test program
// started again with kCapturePauseTuning and its three paths: the disc, a
// folder and the file its output goes to.

#include <string>

inline constexpr const char *kCapturePauseTuning = "--capture-pause-tuning";

[[noreturn]] void CapturePauseTuning(const std::string &disc, const std::string &logs,
                                     const std::string &out);
