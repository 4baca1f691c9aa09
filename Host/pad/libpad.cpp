/*
 * Answers pad-library calls from SDL game controllers, two ports with one slot each.
 * HostPad_Update polls SDL and binds controllers to ports, and the per-port state it shares with
 * the scePad calls is gPorts. scePadGetState is the gate for reads, queries and mode changes, so
 * these need scePadInit, an opened port and a bound controller. Reads return what SDL held at the
 * last update, so HostPad_Update has to run regularly. Motor commands pass around that gate and
 * are recorded even with no controller.
 */
#include "Host/pad/libpad.hpp"

#include "Host/sdl/SdlLibrary.hpp"

#include <cstring>
#include <vector>

namespace {

constexpr int kPorts = 2;

// Controller being non-null marks the port as bound, and it also implies that gSdl is set.
// Pressure is only true while Analog is true. Open belongs to the caller's open and close calls
// and is independent of whether a controller is present.
struct HostPadPort {
    SDL_GameController *Controller;
    SDL_JoystickID Instance;
    bool Open;
    bool Analog;
    bool Pressure;
    HostPadMotorRecord Motors;
};

HostPadPort gPorts[kPorts];
bool gInitialized = false;
// Without SDL in the process and with no input device there is no pad, and
// SDL is not loaded for the library.
const Host::Sdl::Library *gSdl = nullptr;

bool ValidPort(int port, int slot) {
    return port >= 0 && port < kPorts && slot == 0;
}

// Leaves Open and Motors alone, so a controller plugged in later serves the same open port, but
// starts in digital mode.
void Detach(HostPadPort &p) {
    if (p.Controller) {
        gSdl->GameControllerClose(p.Controller);
    }
    p.Controller = nullptr;
    p.Instance = -1;
    p.Analog = false;
    p.Pressure = false;
}

bool IsBound(SDL_JoystickID id) {
    for (const HostPadPort &p : gPorts) {
        if (p.Controller && p.Instance == id) {
            return true;
        }
    }
    return false;
}

// Joysticks that are not pads for us; looking a joystick up in SDL's
// controller mappings is slow, so each is looked at once.
std::vector<SDL_JoystickID> gNotPads;

bool IsKnownNotPad(SDL_JoystickID id) {
    for (SDL_JoystickID n : gNotPads) {
        if (n == id) {
            return true;
        }
    }
    return false;
}

// Binding is sticky: a controller keeps its port until it is unplugged, and a new one takes the
// lowest free port. If port 0 loses its pad, the pad in port 1 does not move down.
void Rebind() {
    for (HostPadPort &p : gPorts) {
        // Dropping lost controllers first lets a newly found one take the freed port in the same
        // pass.
        if (p.Controller && !gSdl->GameControllerGetAttached(p.Controller)) {
            Detach(p);
        }
    }
    int n = gSdl->NumJoysticks();
    for (int i = 0; i < n; ++i) {
        SDL_JoystickID id = gSdl->JoystickGetDeviceInstanceID(i);
        if (IsBound(id) || IsKnownNotPad(id)) {
            continue;
        }
        // Wheels are the wheel library's.
        if (!gSdl->IsGameController(i) || gSdl->JoystickGetDeviceType(i) == SDL_JOYSTICK_TYPE_WHEEL) {
            // Bounds the list at 65 ids by dropping the oldest; a dropped id that is still
            // connected is simply looked up again.
            if (gNotPads.size() > 64) {
                gNotPads.erase(gNotPads.begin());
            }
            gNotPads.push_back(id);
            continue;
        }
        for (HostPadPort &p : gPorts) {
            if (!p.Controller) {
                p.Controller = gSdl->GameControllerOpen(i);
                if (p.Controller) {
                    p.Instance = gSdl->JoystickInstanceID(gSdl->GameControllerGetJoystick(p.Controller));
                }
                // One device tries one port only. If opening failed, the id is not remembered as a
                // non-pad, so the next update tries again.
                break;
            }
        }
    }
}

// Maps SDL's signed 16-bit range to a byte by shifting it up and keeping the high byte: -32768
// gives 0, 0 gives 128, 32767 gives 255.
uint8_t StickByte(SDL_GameController *c, SDL_GameControllerAxis axis) {
    int v = gSdl->GameControllerGetAxis(c, axis);
    return static_cast<uint8_t>((v + 32768) >> 8);
}

uint8_t TriggerByte(SDL_GameController *c, SDL_GameControllerAxis axis) {
    int v = gSdl->GameControllerGetAxis(c, axis);
    if (v <= 0) {
        return 0;
    }
    // Scales with rounding, so very light pulls still read 0: 64 gives 32703 / 32767 = 0, while 65
    // gives 32958 / 32767 = 1. Full travel, 32767, gives 255.
    int b = (v * 255 + 16383) / 32767;
    return static_cast<uint8_t>(b > 255 ? 255 : b);
}

} // namespace

// Repeated calls return 1 and change nothing. When no SDL library is obtained, the call still
// succeeds and every port reads as disconnected.
int scePadInit(int) {
    if (!gInitialized) {
        gSdl = Host::Sdl::LoadForInput();
        if (gSdl) {
            // Lets input arrive while the window has no focus; set before the subsystem starts so
            // that it applies from the beginning.
            gSdl->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            // On failure gInitialized stays false, so a later call can try again.
            if (gSdl->InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
                gSdl = nullptr;
                return 0;
            }
        }
        for (HostPadPort &p : gPorts) {
            p = HostPadPort{nullptr, -1, false, false, false, {0, 0, 0}};
        }
        gInitialized = true;
    }
    return 1;
}

int scePadEnd() {
    if (gInitialized) {
        for (HostPadPort &p : gPorts) {
            // Controllers must be closed while the subsystem is running and gSdl is still set,
            // hence before the two steps below.
            Detach(p);
            p.Open = false;
        }
        if (gSdl) {
            gSdl->QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        }
        gSdl = nullptr;
        gNotPads.clear();
        gInitialized = false;
    }
    return 1;
}

void HostPad_Update() {
    if (!gInitialized || !gSdl) {
        return;
    }
    // Refreshes the attached state, buttons and axes that Rebind and scePadRead look at.
    gSdl->GameControllerUpdate();
    // Nothing else reads joystick events; keep them from piling up.
    gSdl->FlushEvents(SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE);
    Rebind();
}

// Succeeds without a controller, so a port can be opened before a pad is plugged in. The buffer is
// only checked for null and is not kept.
int scePadPortOpen(int port, int slot, void *buffer) {
    if (!gInitialized || !ValidPort(port, slot) || !buffer) {
        return 0;
    }
    gPorts[port].Open = true;
    return 1;
}

int scePadPortClose(int port, int slot) {
    if (!ValidPort(port, slot)) {
        return 0;
    }
    gPorts[port].Open = false;
    return 1;
}

// Not a pure query: on a valid port that is not ready it also resets the modes. After an unplug or
// a close seen here, the caller has to select analogue and pressure mode again.
int scePadGetState(int port, int slot) {
    if (!gInitialized || !ValidPort(port, slot) || !gPorts[port].Open || !gPorts[port].Controller) {
        if (ValidPort(port, slot)) {
            gPorts[port].Analog = false;
            gPorts[port].Pressure = false;
        }
        return PAD_STATE_DISCONNECTED;
    }
    return PAD_STATE_STABLE;
}

// Mode changes take effect at once, so there is no busy answer to wait for.
int scePadGetReqState(int port, int slot) {
    return scePadGetState(port, slot) == PAD_STATE_STABLE ? PAD_REQ_COMPLETE : PAD_REQ_FAILED;
}

int scePadInfoMode(int port, int slot, int term, int offs) {
    if (scePadGetState(port, slot) != PAD_STATE_STABLE) {
        return 0;
    }
    const HostPadPort &p = gPorts[port];
    switch (term) {
    case PAD_MODE_CURID:
        return p.Analog ? 7 : 4;
    case PAD_MODE_CUREXID:
        // An analogue-capable pad; in analogue mode it shows its pressure buttons.
        return p.Analog ? 7 : 4;
    case PAD_MODE_CUREXOFFS:
        return p.Analog ? 1 : 0;
    case PAD_MODE_TABLE:
        // An offset of -1 asks for the number of table entries; offsets 0 and 1 give the ids 4 and
        // 7, matching the offsets scePadSetMainMode takes.
        if (offs == -1) {
            return 2;
        }
        return offs == 0 ? 4 : (offs == 1 ? 7 : 0);
    default:
        return 0;
    }
}

int scePadInfoAct(int port, int slot, int actno, int) {
    if (scePadGetState(port, slot) != PAD_STATE_STABLE) {
        return 0;
    }
    // A negative actno asks for the number of motors, 2; motors 0 and 1 answer 1 and others 0.
    return actno < 0 ? 2 : (actno < 2 ? 1 : 0);
}

// The alignment data is not stored: scePadSetActDirect has a fixed layout, small motor in byte 0
// and large motor in byte 1.
int scePadSetActAlign(int port, int slot, const unsigned char *data) {
    return (data && scePadGetState(port, slot) == PAD_STATE_STABLE) ? 1 : 0;
}

int scePadSetMainMode(int port, int slot, int offs, int) {
    if (scePadGetState(port, slot) != PAD_STATE_STABLE) {
        return 0;
    }
    gPorts[port].Analog = offs == 1;
    if (!gPorts[port].Analog) {
        // Pressure mode cannot outlive analogue mode; scePadEnterPressMode has to be called again
        // after a return to analogue.
        gPorts[port].Pressure = false;
    }
    return 1;
}

int scePadInfoPressMode(int port, int slot) {
    return scePadGetState(port, slot) == PAD_STATE_STABLE ? 1 : 0;
}

int scePadEnterPressMode(int port, int slot) {
    if (scePadGetState(port, slot) != PAD_STATE_STABLE || !gPorts[port].Analog) {
        return 0;
    }
    gPorts[port].Pressure = true;
    return 1;
}

// Returns the number of valid bytes, 4, 8 or 20 by mode, or 0 when there is no pad. The buffer
// must hold kPadReadBytes in every mode, since all of it is cleared first.
int scePadRead(int port, int slot, unsigned char *rdata) {
    if (!rdata || scePadGetState(port, slot) != PAD_STATE_STABLE) {
        return 0;
    }
    const HostPadPort &p = gPorts[port];
    SDL_GameController *c = p.Controller;
    std::memset(rdata, 0, kPadReadBytes);
    auto button = [c](SDL_GameControllerButton b) { return gSdl->GameControllerGetButton(c, b) != 0; };
    uint8_t l2 = TriggerByte(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    uint8_t r2 = TriggerByte(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    struct {
        bool on;
        uint16_t bit;
    } const bits[] = {
        {button(SDL_CONTROLLER_BUTTON_BACK), PAD_SELECT},
        {button(SDL_CONTROLLER_BUTTON_LEFTSTICK), PAD_L3},
        {button(SDL_CONTROLLER_BUTTON_RIGHTSTICK), PAD_R3},
        {button(SDL_CONTROLLER_BUTTON_START), PAD_START},
        {button(SDL_CONTROLLER_BUTTON_DPAD_UP), PAD_UP},
        {button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), PAD_RIGHT},
        {button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), PAD_DOWN},
        {button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), PAD_LEFT},
        {l2 > 0, PAD_L2},
        {r2 > 0, PAD_R2},
        {button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER), PAD_L1},
        {button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER), PAD_R1},
        {button(SDL_CONTROLLER_BUTTON_Y), PAD_TRIANGLE},
        {button(SDL_CONTROLLER_BUTTON_B), PAD_CIRCLE},
        {button(SDL_CONTROLLER_BUTTON_A), PAD_CROSS},
        {button(SDL_CONTROLLER_BUTTON_X), PAD_SQUARE},
    };
    uint16_t word = 0;
    for (const auto &b : bits) {
        if (b.on) {
            word = static_cast<uint16_t>(word | b.bit);
        }
    }
    // The pad sends its buttons active low, high byte first.
    uint16_t wire = static_cast<uint16_t>(~word);
    rdata[0] = 0;
    rdata[2] = static_cast<uint8_t>(wire >> 8);
    rdata[3] = static_cast<uint8_t>(wire & 0xFF);
    if (!p.Analog) {
        // The high hex digit agrees with the id from scePadInfoMode, and the low one with the byte
        // pairs after the first two bytes: 0x41 has 1 pair (4 bytes), 0x73 has 3 (8 bytes), 0x79
        // has 9 (20 bytes).
        rdata[1] = 0x41;
        return 4;
    }
    rdata[4] = StickByte(c, SDL_CONTROLLER_AXIS_RIGHTX);
    rdata[5] = StickByte(c, SDL_CONTROLLER_AXIS_RIGHTY);
    rdata[6] = StickByte(c, SDL_CONTROLLER_AXIS_LEFTX);
    rdata[7] = StickByte(c, SDL_CONTROLLER_AXIS_LEFTY);
    if (!p.Pressure) {
        rdata[1] = 0x73;
        return 8;
    }
    rdata[1] = 0x79;
    // These buttons are read as on or off, so their pressure is 0 or 255; only L2 and R2 carry a
    // graded value. word is used here, not the inverted wire.
    auto full = [&word](uint16_t bit) { return static_cast<uint8_t>((word & bit) ? 255 : 0); };
    const uint8_t pressures[12] = {full(PAD_RIGHT),
                                   full(PAD_LEFT),
                                   full(PAD_UP),
                                   full(PAD_DOWN),
                                   full(PAD_TRIANGLE),
                                   full(PAD_CIRCLE),
                                   full(PAD_CROSS),
                                   full(PAD_SQUARE),
                                   full(PAD_L1),
                                   full(PAD_R1),
                                   l2,
                                   r2};
    std::memcpy(rdata + 8, pressures, sizeof(pressures));
    return 20;
}

int scePadSetActDirect(int port, int slot, const unsigned char *data) {
    if (!data || !ValidPort(port, slot)) {
        return 0;
    }
    HostPadPort &p = gPorts[port];
    p.Motors.SmallMotor = data[0] ? 1 : 0;
    p.Motors.LargeMotor = data[1];
    ++p.Motors.Sends;
    if (p.Controller) {
        // Multiplying by 257 stretches a byte over the full 16 bits: 255 * 257 = 65535. The small
        // motor has no levels, only off or full.
        Uint16 low = static_cast<Uint16>(p.Motors.LargeMotor * 257);
        Uint16 high = static_cast<Uint16>(p.Motors.SmallMotor ? 0xFFFF : 0);
        // Held until the next command; the game refreshes or stops it.
        gSdl->GameControllerRumble(p.Controller, low, high, (low || high) ? 10000 : 0);
    }
    return 1;
}

HostPadMotorRecord HostPad_GetMotorRecord(int port) {
    if (port < 0 || port >= kPorts) {
        return HostPadMotorRecord{0, 0, 0};
    }
    return gPorts[port].Motors;
}

// Clears the record only; a running rumble is not stopped.
void HostPad_ClearMotorRecord() {
    for (HostPadPort &p : gPorts) {
        p.Motors = HostPadMotorRecord{0, 0, 0};
    }
}
