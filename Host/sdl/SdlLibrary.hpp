#pragma once
// The SDL2 library behind the window, pads, wheels, keyboard and audio, loaded
// when first needed rather than at program start: a run that opens no
// window and has no input device to open never loads it, nor the fifty
// libraries it brings. Callers use SDL's types and constants from its
// headers and its functions through this table only.

#include <SDL2/SDL.h>

namespace Host::Sdl {

#define TW_SDL_FUNCTIONS(X)                                                                                  \
    X(InitSubSystem)                                                                                         \
    X(QuitSubSystem)                                                                                         \
    X(GetError)                                                                                              \
    X(SetHint)                                                                                               \
    X(PumpEvents)                                                                                            \
    X(PeepEvents)                                                                                            \
    X(FlushEvents)                                                                                           \
    X(CreateWindow)                                                                                          \
    X(DestroyWindow)                                                                                         \
    X(CreateRenderer)                                                                                        \
    X(DestroyRenderer)                                                                                       \
    X(CreateTexture)                                                                                         \
    X(DestroyTexture)                                                                                        \
    X(UpdateTexture)                                                                                         \
    X(RenderCopy)                                                                                            \
    X(RenderPresent)                                                                                         \
    X(RenderClear)                                                                                           \
    X(SetRenderDrawColor)                                                                                    \
    X(GetRendererOutputSize)                                                                                 \
    X(NumJoysticks)                                                                                          \
    X(IsGameController)                                                                                      \
    X(JoystickGetDeviceType)                                                                                 \
    X(JoystickGetDeviceInstanceID)                                                                           \
    X(JoystickOpen)                                                                                          \
    X(JoystickClose)                                                                                         \
    X(JoystickInstanceID)                                                                                    \
    X(JoystickGetAttached)                                                                                   \
    X(JoystickUpdate)                                                                                        \
    X(JoystickNumAxes)                                                                                       \
    X(JoystickNumButtons)                                                                                    \
    X(JoystickNumHats)                                                                                       \
    X(JoystickGetAxis)                                                                                       \
    X(JoystickGetButton)                                                                                     \
    X(JoystickGetHat)                                                                                        \
    X(JoystickIsHaptic)                                                                                      \
    X(GameControllerOpen)                                                                                    \
    X(GameControllerClose)                                                                                   \
    X(GameControllerGetAttached)                                                                             \
    X(GameControllerGetJoystick)                                                                             \
    X(GameControllerUpdate)                                                                                  \
    X(GameControllerGetAxis)                                                                                 \
    X(GameControllerGetButton)                                                                               \
    X(GameControllerRumble)                                                                                  \
    X(HapticOpenFromJoystick)                                                                                \
    X(HapticClose)                                                                                           \
    X(HapticNewEffect)                                                                                       \
    X(HapticUpdateEffect)                                                                                    \
    X(HapticRunEffect)                                                                                       \
    X(HapticStopEffect)                                                                                      \
    X(HapticDestroyEffect)                                                                                   \
    X(OpenAudioDevice)                                                                                       \
    X(CloseAudioDevice)                                                                                      \
    X(PauseAudioDevice)                                                                                      \
    X(QueueAudio)                                                                                            \
    X(GetQueuedAudioSize)

struct Library {
#define TW_SDL_MEMBER(name) decltype(&SDL_##name) name = nullptr;
    TW_SDL_FUNCTIONS(TW_SDL_MEMBER)
#undef TW_SDL_MEMBER
};

// For a window: the library, loaded on the first call; null (with the
// reason in LoadProblem) when it cannot be loaded.
const Library *Load();
// For input devices: the library when it is in the process already or
// the machine has input device nodes that it could open (then loaded as
// by Load); null, with nothing loaded, otherwise.
const Library *LoadForInput();
// The library when loaded, else null.
const Library *Loaded();
const char *LoadProblem();
// True when the machine has input device nodes SDL could open.
bool InputDevicesPresent();

} // namespace Host::Sdl
