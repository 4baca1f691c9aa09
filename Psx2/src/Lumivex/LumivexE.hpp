#pragma once
// The frame display: renders and presents one frame.

// The drawing path is not there yet: a frame is the cleared screen, shown in
// the window when one is open, and nothing headless.
void eDisplayFrame();
// Frames eDisplayFrame has been asked for since start.
unsigned int eGetDisplayedFrameCount();
