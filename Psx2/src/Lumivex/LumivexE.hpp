#pragma once
// The frame display: renders and presents one frame.

namespace Render {
// The renderer's start-up: the display system for the video mode.
void Init();
} // namespace Render

// Sets the display system for a video mode (the GS reset for it) and
// registers the platform's vertical-blank handler.
void eSetDisplaySystem(int videoMode);
// The renderer's share of a vertical blank (interrupt context).
void eVblCallback();

// The drawing path is not there yet: a frame is the screen cleared by a GS
// sprite sent through the DMA controller, shown through the display
// registers in the window, or as PNG files when frames are captured;
// headless a frame shown is one vertical blank.
void eDisplayFrame();
// Frames eDisplayFrame has been asked for since start.
unsigned int eGetDisplayedFrameCount();
