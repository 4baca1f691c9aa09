#pragma once
// Pictures written as PNG files: one file per shown frame while capturing.
// The frame display only keeps the GS memory that each frame shows; writer
// threads read the pictures out, encode them off the main loop and write
// the files in frame order. None is
// dropped: when the writers fall behind by a few frames, handing over waits.

#include "Host/display/Readout.hpp"

namespace Host::Display {

// Writes the picture; false (with a message) when the file cannot be made.
bool WritePng(const char *path, const Picture &picture);

// Captures the next `limit` shown frames (0: every one) into `directory`
// (made with its parents when missing) as frame-00001.png, frame-00002.png, ...; false with
// a message when the directory cannot be used.
bool StartCapture(const char *directory, int limit);
// From the next capture on, only every `every`th shown frame is written
// (1: each one), named by its shown frame (frame-00050.png, frame-00100.png,
// ... for 50); with more than 1 the GS draws pixels only for the two frames
// before each written one, so that the frames in between cost no drawing.
void SetCaptureEvery(int every);
// Ends the capture once every frame handed over is written.
void StopCapture();
bool IsCapturing();
// Called for every shown frame: keeps what the display shows for the writers.
void CaptureFrame();
// The frames written, once the writers have caught up with those handed over.
int CapturedFrames();

} // namespace Host::Display
