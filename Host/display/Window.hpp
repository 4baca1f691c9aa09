#pragma once
// The picture's window: one SDL2 window the frame display presents into,
// which the user may resize. Headless there is no window and presenting
// does nothing.

#include "Host/display/Readout.hpp"

namespace Host::Display {

// Opens the window (once); false with a message when SDL cannot.
bool OpenWindow(const char *title, int width, int height);
void CloseWindow();
bool IsWindowOpen();
// Presents a picture, scaled to fit the window at the display's shape,
// bordered in black where the window's shape differs.
void PresentPicture(const Picture &picture);

// The display's shape: a television's 4:3, whatever the GS's picture size.
constexpr int kDisplayAspectX = 4, kDisplayAspectY = 3;
// Where the picture goes in a window of `width` by `height` pixels: the
// largest 4:3 rectangle, centred.
struct WindowArea {
    int X = 0, Y = 0, W = 0, H = 0;
};
WindowArea PictureArea(int width, int height);
// Number of frames presented since the window opened.
unsigned int GetPresentedFrames();
// True once the user closed the window.
bool QuitRequested();

} // namespace Host::Display
