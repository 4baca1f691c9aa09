#pragma once
// A headless SDL and virtual game-controller pads for the input suites.

#include <SDL2/SDL.h>

namespace TestSupport {

// Dummy video and audio drivers, then SDL_Init for controllers, joysticks
// and events; SDL_Init's result.
int StartHeadlessSDL();

// Attaches and opens a virtual pad with its triggers released; its device
// index goes to `index` when given. Null when SDL refuses.
SDL_Joystick *AttachVirtualPad(int *index = nullptr);

} // namespace TestSupport
