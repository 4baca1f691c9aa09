#pragma once
// The front end's run with a virtual pad runs in this test program started
// again with kCaptureFrontEnd and its three paths: the disc, the log folder
// and the file its output goes to.

#include <string>

inline constexpr const char *kCaptureFrontEnd = "--capture-front-end";

[[noreturn]] void CaptureFrontEnd(const std::string &disc, const std::string &logs, const std::string &out);

inline constexpr const char *kCaptureOptions = "--capture-options";

[[noreturn]] void CaptureOptions(const std::string &disc, const std::string &logs, const std::string &out);
