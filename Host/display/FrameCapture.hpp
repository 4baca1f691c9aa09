#pragma once
// Pictures written as PNG files: one file per shown frame while capturing.

#include "Host/display/Readout.hpp"

namespace Host::Display {

// Writes the picture; false (with a message) when the file cannot be made.
bool WritePng(const char *path, const Picture &picture);

// Captures the next `limit` shown frames (0: every one) into `directory`
// (made with its parents when missing) as frame-00001.png, frame-00002.png, ...; false with
// a message when the directory cannot be used.
bool StartCapture(const char *directory, int limit);
void StopCapture();
bool IsCapturing();
// Called for every shown frame.
void CaptureFrame(const Picture &picture);
int CapturedFrames();

} // namespace Host::Display
