#pragma once
// The saved career's runs with a virtual pad run in this test program
// started again with one of these flags and its three paths: the disc, the
// log folder (whose "cards" folder holds the memory cards) and the file its
// output goes to. kCaptureNewCareer makes a profile and a career on an empty card and records
// the run;
// kCaptureSavedCareer boots with a card that holds one and records the run;
// kCaptureBootToMenu boots with the card as far as the main menu.

#include <string>

inline constexpr const char *kCaptureNewCareer = "--capture-new-career";
inline constexpr const char *kCaptureSavedCareer = "--capture-saved-career";
inline constexpr const char *kCaptureBootToMenu = "--capture-boot-to-menu";

[[noreturn]] void CaptureNewCareer(const std::string &disc, const std::string &logs, const std::string &out);
[[noreturn]] void CaptureSavedCareer(const std::string &disc, const std::string &logs,
                                     const std::string &out);
[[noreturn]] void CaptureBootToMenu(const std::string &disc, const std::string &logs, const std::string &out);
