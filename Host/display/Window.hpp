#pragma once
// The picture's window: one SDL2 window the frame display presents into.
// Headless there is no window and presenting does nothing.

#include "Host/display/Readout.hpp"

namespace Host::Display {

// Opens the window (once); false with a message when SDL cannot.
bool OpenWindow(const char *title, int width, int height);
void CloseWindow();
bool IsWindowOpen();
// Presents a picture, scaled to the window.
void PresentPicture(const Picture &picture);
// Number of frames presented since the window opened.
unsigned int GetPresentedFrames();
// True once the user closed the window.
bool QuitRequested();

} // namespace Host::Display
