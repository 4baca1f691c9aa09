#pragma once
// The career menus' run with a virtual pad runs in this test program
// started again with kCaptureCareerMenus and its three paths: the disc, the
// log folder and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureCareerMenus = "--capture-career-menus";

[[noreturn]] void CaptureCareerMenus(const std::string &disc, const std::string &logs,
                                     const std::string &out);
