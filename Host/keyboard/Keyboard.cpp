/*
 * Turns SDL key-down and key-up events into a table of held keys and a list of changes that lasts
 * until the next update. HostKeyboard_Init has to succeed before HostKeyboard_Update takes
 * anything; the getters just read what the last update left.
 */
#include "Host/keyboard/Keyboard.hpp"

#include "Host/sdl/SdlLibrary.hpp"

namespace {

constexpr int kMaxEvents = 64;

bool gInitialized = false;
// Keys come as events of SDL's window; without SDL in the process and with
// no input device there are none, and SDL is not loaded for the keyboard.
const Host::Sdl::Library *gSdl = nullptr;
bool gDown[256];
HostKeyEvent gEvents[kMaxEvents];
int gNumEvents = 0;

char CharacterOf(const SDL_KeyboardEvent &key) {
    SDL_Keycode k = key.keysym.sym;
    if (k >= 32 && k < 127) {
        char c = static_cast<char>(k);
        // Shift changes letters alone: Shift and a give A, but Shift and 1 still give 1.
        if ((key.keysym.mod & KMOD_SHIFT) && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        return c;
    }
    return 0;
}

} // namespace

bool HostKeyboard_Init() {
    if (!gInitialized) {
        gSdl = Host::Sdl::LoadForInput();
        // A failed start leaves gInitialized false, so a later call tries again.
        if (gSdl && gSdl->InitSubSystem(SDL_INIT_EVENTS) != 0) {
            gSdl = nullptr;
            return false;
        }
        for (bool &d : gDown) {
            d = false;
        }
        gNumEvents = 0;
        gInitialized = true;
    }
    return true;
}

void HostKeyboard_Shutdown() {
    if (gInitialized) {
        if (gSdl) {
            gSdl->QuitSubSystem(SDL_INIT_EVENTS);
        }
        gSdl = nullptr;
        gInitialized = false;
    }
}

void HostKeyboard_Update() {
    gNumEvents = 0;
    if (!gInitialized || !gSdl) {
        return;
    }
    gSdl->PumpEvents();
    SDL_Event e;
    while (gSdl->PeepEvents(&e, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) > 0) {
        int code = static_cast<int>(e.key.keysym.scancode);
        // Auto-repeats are dropped, and so are codes outside 0..255, which would index past gDown.
        if (code < 0 || code > 255 || e.key.repeat) {
            continue;
        }
        bool pressed = e.type == SDL_KEYDOWN;
        if (gDown[code] == pressed) {
            continue;
        }
        gDown[code] = pressed;
        // A full list loses the event, but gDown was updated first, so HostKeyboard_IsDown stays
        // right.
        if (gNumEvents < kMaxEvents) {
            gEvents[gNumEvents++] = HostKeyEvent{code, pressed, CharacterOf(e.key)};
        }
    }
}

int HostKeyboard_NumEvents() {
    return gNumEvents;
}

const HostKeyEvent *HostKeyboard_GetEvent(int i) {
    return (i >= 0 && i < gNumEvents) ? &gEvents[i] : nullptr;
}

bool HostKeyboard_IsDown(int usageCode) {
    return usageCode >= 0 && usageCode < 256 && gDown[usageCode];
}
