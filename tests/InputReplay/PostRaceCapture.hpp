#pragma once
// The direct race's post-race capture runs in this test program started
// again with kCapturePostRace and its three paths: the disc, a folder and
// the file its output goes to.

#include <string>

inline constexpr const char *kCapturePostRace = "--capture-post-race";

[[noreturn]] void CapturePostRace(const std::string &disc, const std::string &logs, const std::string &out);
