/*
 * Runs SDL without a screen or sound device and plugs in software pads that tests can drive.
 */
#include "Support/VirtualPadSupport.hpp"

#include <cstdlib>

namespace TestSupport {

int StartHeadlessSDL() {
    // SDL_Init reads these, so they come first; the 1 overrides values already in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
}

SDL_Joystick *AttachVirtualPad(int *index) {
    // Six axes, fifteen buttons, no hats.
    int i = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
    if (index)
        *index = i;
    if (i < 0)
        return nullptr;
    SDL_Joystick *j = SDL_JoystickOpen(i);
    if (!j)
        return nullptr;
    // Virtual trigger axes rest at the middle of their range: release them.
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    return j;
}

} // namespace TestSupport
