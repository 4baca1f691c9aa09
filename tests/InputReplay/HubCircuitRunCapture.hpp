#pragma once
// The race day's circuit run with a virtual pad runs in this test program
// started again with one of the flags below and its three paths: the disc,
// the log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureHubCircuitRun = "--capture-hub-circuit-run";
// The same race driven by the pad into what stands beside the road, until
// the announcer has spoken of the crash.
inline constexpr const char *kCaptureHubCrashRun = "--capture-hub-crash-run";
// The circuit won by the demo driver with the audio options' effects, car
// and music at 0, its sound captured from the start to the hub's greeting.
inline constexpr const char *kCaptureHubHeardRun = "--capture-hub-heard-run";

enum class CircuitRun { Won, Crash, WonHeard };

[[noreturn]] void CaptureHubCircuitRun(const std::string &disc, const std::string &logs,
                                       const std::string &out, CircuitRun kind = CircuitRun::Won);
