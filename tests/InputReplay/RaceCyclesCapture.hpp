#pragma once
// Rounds from the front end to a race and back run in this test program
// started again with kRaceCycles and its three paths: the disc, a folder
// and the file the output goes to; a fourth argument gives the number of
// rounds (7 without it).

#include <string>

inline constexpr const char *kRaceCycles = "--race-cycles";

[[noreturn]] void RunRaceCycles(const std::string &disc, const std::string &folder, const std::string &out,
                                int rounds);

// The same rounds taken by a pad from the main menu through the career's
// race day into its drag race and back, capturing the run's input log in
// the folder: kRaceDayCycles, the three paths and the rounds (10 without).
inline constexpr const char *kRaceDayCycles = "--race-day-cycles";

[[noreturn]] void CaptureRaceDayCycles(const std::string &disc, const std::string &logs,
                                       const std::string &out, int rounds);
