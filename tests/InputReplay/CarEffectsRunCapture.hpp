#pragma once
// The car-effects drive's capture runs in this test program started again
// with kCaptureCarEffectsRun and its three paths: the disc, the log folder
// (which also takes the captured sound, sound.wav) and the file its output
// goes to.

#include <string>

inline constexpr const char *kCaptureCarEffectsRun = "--capture-car-effects-run";

[[noreturn]] void CaptureCarEffectsRun(const std::string &disc, const std::string &logs,
                                       const std::string &out);
