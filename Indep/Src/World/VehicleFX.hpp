#pragma once
// Names of a car's lights and windows: one bit each, groups of lights by name.

#include <cstdint>

#include "UCOM/UCrc32.hpp"

namespace VehicleFX {

enum ID : uint32_t {
    LIGHT_NONE = 0,
    LIGHT_LHEAD = 0x1,
    LIGHT_RHEAD = 0x2,
    LIGHT_CHEAD = 0x4,
    LIGHT_LBRAKE = 0x8,
    LIGHT_RBRAKE = 0x10,
    LIGHT_CBRAKE = 0x20,
    LIGHT_LREVERSE = 0x40,
    LIGHT_RREVERSE = 0x80,
    LIGHT_LRSIGNAL = 0x100,
    LIGHT_RRSIGNAL = 0x200,
    LIGHT_LFSIGNAL = 0x400,
    LIGHT_RFSIGNAL = 0x800,
    LIGHT_COPRED = 0x1000,
    LIGHT_COPBLUE = 0x2000,
    LIGHT_COPWHITE = 0x4000,
    LIGHT_COPS = 0x7000,
    LIGHT_LSIGNAL = 0x500,
    LIGHT_RSIGNAL = 0xA00,
    LIGHT_HEADLIGHTS = 0x7,
    LIGHT_REVERSE = 0xC0,
    LIGHT_BRAKELIGHTS = 0x38,
};

// Names of a car's windows, one bit each.
enum WindowFXID : uint32_t {
    WINDOW_NONE = 0,
    WINDOW_FRONT = 0x1,
    WINDOW_LEFT_FRONT = 0x2,
    WINDOW_LEFT_REAR = 0x4,
    WINDOW_RIGHT_FRONT = 0x8,
    WINDOW_RIGHT_REAR = 0x10,
    WINDOW_REAR = 0x20,
};

struct Maps {
    ID id;
    uint32_t mHash32; // stringhash32 of mString
    const char *mString;
    uint32_t marker;
};

struct WindowMaps {
    WindowFXID id;
};

// The light maps, ended by an entry with id 0.
const Maps *GetMaps();
// The windows, ended by an entry with id 0.
const WindowMaps *GetWindowMaps();
// The id of the first entry named by key; 0 when none.
ID LookupID(UCrc32 key);

} // namespace VehicleFX
