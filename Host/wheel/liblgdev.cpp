/*
 * Serves the wheel library's calls from SDL: a wheel is picked out of SDL's joysticks, opened into
 * a slot of gOpen, read, and given force effects that live in slots of gEffects. Handles and
 * effect ids are plain slot numbers, turned back into slots by Handle and EffectOf, which refuse
 * free ones. lgDevInit has to come first, as without it gSdl is null and no wheel is found. Reads,
 * updates, starts and stops finish at once and leave their result in gPendingResult, which
 * lgDevASync hands over and clears. The shared tables have no lock, so calls must not overlap
 * between threads.
 */
#include "Host/wheel/liblgdev.hpp"

#include "Host/sdl/SdlLibrary.hpp"

#include <cstring>
#include <utility>

namespace {

constexpr int kMaxOpen = 8;
// One table serves all open wheels, so this limit is for all of them together.
constexpr int kMaxEffects = 64;

// A slot is in use exactly when Joystick is set. Haptic may be null on an open wheel, so force
// calls test it first.
struct OpenWheel {
    SDL_Joystick *Joystick;
    SDL_Haptic *Haptic;
    // Stays the same for as long as the wheel is connected, while device indices shift when
    // another joystick goes away.
    SDL_JoystickID Instance;
};

struct HostEffect {
    bool InUse;
    // Follows the last start or stop asked for; a timed effect that runs out on the device does
    // not clear it.
    bool Playing;
    int Handle;
    // Negative when the device holds no copy of the effect. Later calls then skip SDL but still
    // change the slot and the record.
    int HapticId;
    lgDevForceEffect Effect;
};

bool gInitialized = false;
// Without SDL in the process and with no input device there is no wheel,
// and SDL is not loaded for the library.
const Host::Sdl::Library *gSdl = nullptr;
OpenWheel gOpen[kMaxOpen];
HostEffect gEffects[kMaxEffects];
// Grows with each command until HostWheel_ClearRecord or HostWheel_Shutdown empties it.
std::vector<HostWheelCommand> gRecord;
// Instance ids from the last lgDevEnumerate call with index 0, the list lgDevEnumHint compares
// against.
std::vector<SDL_JoystickID> gEnumerated;
bool gEverEnumerated = false;
bool gFailDownloads = false;
// Holds the latest result only: a failed read followed by a good start leaves 0.
int gPendingResult = 0;

// Whether each joystick seen is a wheel; SDL's type lookup is slow, so each
// joystick is looked at once.
std::vector<std::pair<SDL_JoystickID, bool>> gKinds;

bool IsWheel(int device) {
    SDL_JoystickID id = gSdl->JoystickGetDeviceInstanceID(device);
    for (const auto &k : gKinds) {
        if (k.first == id) {
            return k.second;
        }
    }
    bool wheel = gSdl->JoystickGetDeviceType(device) == SDL_JOYSTICK_TYPE_WHEEL;
    // A replugged joystick comes back under a new instance id, so old entries would pile up. The
    // oldest is dropped once 65 are held, which keeps the list at 65 at most.
    if (gKinds.size() > 64) {
        gKinds.erase(gKinds.begin());
    }
    gKinds.emplace_back(id, wheel);
    return wheel;
}

// SDL device indices of the attached wheels, in SDL's order.
std::vector<int> Wheels() {
    std::vector<int> out;
    // A null gSdl gives an empty list, so callers that loop over the result or check an index
    // against its size need no null test of their own.
    int n = gSdl ? gSdl->NumJoysticks() : 0;
    for (int i = 0; i < n; ++i) {
        if (IsWheel(i)) {
            out.push_back(i);
        }
    }
    return out;
}

// A slot is only filled through gSdl and is emptied before gSdl is reset, so a non-null result
// also means gSdl can be used.
OpenWheel *Handle(int handle) {
    if (handle < 0 || handle >= kMaxOpen || !gOpen[handle].Joystick) {
        return nullptr;
    }
    return &gOpen[handle];
}

HostEffect *EffectOf(int id) {
    if (id < 0 || id >= kMaxEffects || !gEffects[id].InUse) {
        return nullptr;
    }
    return &gEffects[id];
}

void Record(HostWheelCommand::Op op, int handle, int id, const lgDevForceEffect *effect) {
    HostWheelCommand c;
    // Starts, stops and destroys carry no effect; clearing first makes theirs read as zeros.
    std::memset(&c, 0, sizeof(c));
    c.op = op;
    c.handle = handle;
    c.effectId = id;
    if (effect) {
        c.effect = *effect;
    }
    gRecord.push_back(c);
}

// Scales the library's 0..255 range to SDL's.
Sint16 Level(int v) {
    // 255 gives 32767 and 128 gives 16447. Anything beyond the range is clamped, so 300 also gives
    // 32767, and the lower limit mirrors the upper one.
    long s = static_cast<long>(v) * 32767 / 255;
    return static_cast<Sint16>(s > 32767 ? 32767 : (s < -32767 ? -32767 : s));
}
Uint16 ULevel(int v) {
    // The sign is dropped, as SDL's field is unsigned: 128 and -128 both give 32896.
    long s = static_cast<long>(v < 0 ? -v : v) * 65535 / 255;
    return static_cast<Uint16>(s > 65535 ? 65535 : s);
}

// Returns false for a type with no case here, such as LG_TYPE_RAMP; h is then zeroed and must not
// be sent to SDL.
bool ToHaptic(const lgDevForceEffect &e, SDL_HapticEffect &h) {
    std::memset(&h, 0, sizeof(h));
    Uint32 length = e.Duration < 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(e.Duration);
    switch (e.Type) {
    case LG_TYPE_CONSTANT:
        h.type = SDL_HAPTIC_CONSTANT;
        h.constant.direction.type = SDL_HAPTIC_POLAR;
        // SDL counts polar directions in hundredths of a degree, so 90 becomes 9000.
        h.constant.direction.dir[0] = e.constant.Direction * 100;
        h.constant.length = length;
        h.constant.level = Level(e.constant.Magnitude);
        return true;
    case LG_TYPE_SQUARE:
    case LG_TYPE_SINE:
    case LG_TYPE_TRIANGLE:
    case LG_TYPE_SAWTOOTHUP:
    case LG_TYPE_SAWTOOTHDOWN: {
        // Indexed by distance from LG_TYPE_SQUARE, so the order must follow the LG_TYPE values. A
        // square wave is played as a sine; a triangle is 4 - 2 = 2, the third entry.
        static const Uint16 kinds[] = {SDL_HAPTIC_SINE, SDL_HAPTIC_SINE, SDL_HAPTIC_TRIANGLE,
                                       SDL_HAPTIC_SAWTOOTHUP, SDL_HAPTIC_SAWTOOTHDOWN};
        h.type = kinds[e.Type - LG_TYPE_SQUARE];
        h.periodic.direction.type = SDL_HAPTIC_POLAR;
        h.periodic.direction.dir[0] = e.periodic.Direction * 100;
        h.periodic.length = length;
        h.periodic.period = static_cast<Uint16>(e.periodic.Period < 0 ? 0 : e.periodic.Period);
        h.periodic.magnitude = Level(e.periodic.Magnitude);
        h.periodic.offset = Level(e.periodic.Offset);
        return true;
    }
    case LG_TYPE_SPRING:
    case LG_TYPE_DAMPER:
        h.type = e.Type == LG_TYPE_SPRING ? SDL_HAPTIC_SPRING : SDL_HAPTIC_DAMPER;
        h.condition.length = length;
        // One pass for each of the effect's two condition axes. Pos values go to SDL's right side,
        // Neg values to its left.
        for (int a = 0; a < 2; ++a) {
            const lgDevConditionForceParams &c = e.condition[a];
            h.condition.right_sat[a] = ULevel(c.SaturationPos);
            h.condition.left_sat[a] = ULevel(c.SaturationNeg);
            h.condition.right_coeff[a] = Level(c.CoefficientPos);
            h.condition.left_coeff[a] = Level(c.CoefficientNeg);
            h.condition.deadband[a] = ULevel(c.Deadband);
            h.condition.center[a] = Level(c.Offset);
        }
        return true;
    default:
        return false;
    }
}

} // namespace

// Succeeds without SDL too, leaving gSdl null and no wheels. If the joystick subsystem fails,
// gInitialized stays false and the next call tries again. Once it has succeeded, further calls
// change nothing.
int lgDevInit() {
    if (!gInitialized) {
        gSdl = Host::Sdl::LoadForInput();
        if (gSdl) {
            gSdl->SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            if (gSdl->InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
                gSdl = nullptr;
                return -1;
            }
            // Force feedback is optional: without haptics the wheel still reads.
            gSdl->InitSubSystem(SDL_INIT_HAPTIC);
        }
        std::memset(gOpen, 0, sizeof(gOpen));
        std::memset(gEffects, 0, sizeof(gEffects));
        gEnumerated.clear();
        gEverEnumerated = false;
        gInitialized = true;
    }
    return 0;
}

void HostWheel_Shutdown() {
    if (!gInitialized) {
        return;
    }
    // Wheels are closed while gSdl is still set, because lgDevClose calls through it; free slots
    // just return -1.
    for (int i = 0; i < kMaxOpen; ++i) {
        lgDevClose(i);
    }
    if (gSdl) {
        gSdl->QuitSubSystem(SDL_INIT_HAPTIC);
        gSdl->QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    gSdl = nullptr;
    gInitialized = false;
    gKinds.clear();
    // Closing wheels records a destroy for each effect they still had, so the record is cleared
    // after that loop.
    gRecord.clear();
    gFailDownloads = false;
}

int lgDevEnumHint(int *hint) {
    if (!gInitialized || !hint) {
        return -1;
    }
    // Lets SDL notice wheels plugged in or pulled out before the list is built.
    if (gSdl) {
        gSdl->JoystickUpdate();
    }
    std::vector<SDL_JoystickID> now;
    for (int i : Wheels()) {
        now.push_back(gSdl->JoystickGetDeviceInstanceID(i));
    }
    *hint = (!gEverEnumerated || now != gEnumerated) ? 1 : 0;
    return 0;
}

int lgDevEnumerate(int index, lgDevDeviceDesc *desc) {
    if (!gInitialized || !desc) {
        return -1;
    }
    std::vector<int> wheels = Wheels();
    // Index 0 starts a new enumeration. The list is stored before the range check, so with no
    // wheel attached the call returns -1 yet lgDevEnumHint stops asking for another enumeration.
    if (index == 0) {
        gEnumerated.clear();
        for (int i : wheels) {
            gEnumerated.push_back(gSdl->JoystickGetDeviceInstanceID(i));
        }
        gEverEnumerated = true;
    }
    if (index < 0 || index >= static_cast<int>(wheels.size())) {
        return -1;
    }
    int device = wheels[static_cast<size_t>(index)];
    std::memset(desc, 0, sizeof(*desc));
    // Opened only to count axes and buttons. SDL counts opens of a joystick, so the close below
    // does not disturb a wheel already held in gOpen.
    SDL_Joystick *j = gSdl->JoystickOpen(device);
    if (!j) {
        return -1;
    }
    // Axis 3 exists from 4 axes up, and button 38, reverse, from 39 buttons up.
    bool clutch = gSdl->JoystickNumAxes(j) >= 4;
    bool shifter = gSdl->JoystickNumButtons(j) >= 39;
    SDL_JoystickID id = gSdl->JoystickInstanceID(j);
    gSdl->JoystickClose(j);
    desc->DevClass = (clutch || shifter) ? LG_CLASS_WHEEL_B : LG_CLASS_WHEEL_A;
    desc->Flags = desc->DevClass == LG_CLASS_WHEEL_B ? LG_FLAG_MULTITURN : 0;
    desc->AdditionalControls = (clutch ? static_cast<uint32_t>(LG_CONTROL_CLUTCH) : 0u) |
                               (shifter ? static_cast<uint32_t>(LG_CONTROL_GATED_SHIFTER) : 0u);
    // No socket path here: wheels plugged in earlier sort first.
    desc->Topology[0] = 3;
    // Writes the low 28 bits of the id as seven 4-bit digits, highest first: id 18 gives 1 in
    // Topology[6] and 2 in Topology[7].
    for (int k = 1; k < 8; ++k) {
        desc->Topology[k] = static_cast<uint8_t>((static_cast<uint32_t>(id) >> (4 * (7 - k))) & 15);
    }
    desc->ExistingHandle = -1;
    for (int h = 0; h < kMaxOpen; ++h) {
        if (gOpen[h].Joystick && gOpen[h].Instance == id) {
            desc->ExistingHandle = h;
        }
    }
    return 0;
}

// Takes the first free slot. The index counts wheels, not SDL joysticks, and is looked up afresh,
// so it can mean another wheel if one came or went since the enumeration. With all slots taken it
// returns -1 and the handle stays -1.
int lgDevOpen(int index, int *handle) {
    if (!handle) {
        return -1;
    }
    *handle = -1;
    std::vector<int> wheels = Wheels();
    if (!gInitialized || index < 0 || index >= static_cast<int>(wheels.size())) {
        return -1;
    }
    for (int h = 0; h < kMaxOpen; ++h) {
        if (gOpen[h].Joystick) {
            continue;
        }
        SDL_Joystick *j = gSdl->JoystickOpen(wheels[static_cast<size_t>(index)]);
        if (!j) {
            return -1;
        }
        gOpen[h].Joystick = j;
        gOpen[h].Instance = gSdl->JoystickInstanceID(j);
        gOpen[h].Haptic = gSdl->JoystickIsHaptic(j) == SDL_TRUE ? gSdl->HapticOpenFromJoystick(j) : nullptr;
        *handle = h;
        return 0;
    }
    return -1;
}

int lgDevClose(int handle) {
    OpenWheel *w = Handle(handle);
    if (!w) {
        return -1;
    }
    // Effects go first, since destroying them needs the haptic device, which in turn is closed
    // before its joystick.
    for (int i = 0; i < kMaxEffects; ++i) {
        if (gEffects[i].InUse && gEffects[i].Handle == handle) {
            lgDevDestroyForceEffect(i);
        }
    }
    if (w->Haptic) {
        gSdl->HapticClose(w->Haptic);
    }
    gSdl->JoystickClose(w->Joystick);
    *w = OpenWheel{nullptr, nullptr, -1};
    return 0;
}

int lgDevGetDeviceProperty(int handle, int id, int *value) {
    OpenWheel *w = Handle(handle);
    if (!w || !value) {
        return -1;
    }
    *value = 0;
    // Answers from the button count, the same test lgDevEnumerate uses for a shifter. Other ids
    // read as 0.
    if (id == LG_PROPERTY_SHIFTER_ENGAGED) {
        *value = gSdl->JoystickNumButtons(w->Joystick) >= 39 ? 1 : 0;
    }
    return 0;
}

// Settings are accepted and dropped; only the handle is checked.
int lgDevSetDeviceProperty(int handle, int, int) {
    return Handle(handle) ? 0 : -1;
}

int lgDevDownloadForceEffect(int handle, int *effectId, const lgDevForceEffect *effect) {
    if (effectId) {
        *effectId = -1;
    }
    OpenWheel *w = Handle(handle);
    if (!w || !effectId || !effect || gFailDownloads) {
        return -1;
    }
    // The first free slot becomes the effect's id, so an id can come back for a new effect after a
    // destroy.
    for (int i = 0; i < kMaxEffects; ++i) {
        if (gEffects[i].InUse) {
            continue;
        }
        HostEffect &e = gEffects[i];
        e.InUse = true;
        e.Playing = false;
        e.Handle = handle;
        e.Effect = *effect;
        e.HapticId = -1;
        SDL_HapticEffect h;
        // Without haptics, or with a type ToHaptic refuses, the download still succeeds and
        // HapticId stays -1.
        if (w->Haptic && ToHaptic(*effect, h)) {
            e.HapticId = gSdl->HapticNewEffect(w->Haptic, &h);
        }
        *effectId = i;
        Record(HostWheelCommand::kDownload, handle, i, effect);
        return 0;
    }
    return -1;
}

int lgDevDestroyForceEffect(int effectId) {
    HostEffect *e = EffectOf(effectId);
    if (!e) {
        return -1;
    }
    OpenWheel *w = Handle(e->Handle);
    if (w && w->Haptic && e->HapticId >= 0) {
        gSdl->HapticDestroyEffect(w->Haptic, e->HapticId);
    }
    // Has to come before the slot is reset, which wipes the handle it records.
    Record(HostWheelCommand::kDestroy, e->Handle, effectId, nullptr);
    *e = HostEffect{};
    return 0;
}

int lgDevASync(int, int *result) {
    if (result) {
        *result = gPendingResult;
    }
    gPendingResult = 0;
    return 0;
}

// Fills one position whatever count is, as long as it is at least 1. Values are those of SDL's
// last joystick update, which this call does not trigger.
int lgDevARead(int handle, int count, lgDevPosition *position) {
    OpenWheel *w = Handle(handle);
    if (!w || !position || count < 1) {
        gPendingResult = -1;
        return -1;
    }
    SDL_Joystick *j = w->Joystick;
    std::memset(position, 0, sizeof(*position));
    if (!gSdl->JoystickGetAttached(j)) {
        gPendingResult = -1;
        return -1;
    }
    int axes = gSdl->JoystickNumAxes(j);
    // Moves SDL's -32768..32767 to 0..65535, so -32768 reads 0 and 0 reads 32768. A missing axis
    // reads 0.
    auto pedal = [j, axes](int a) {
        return static_cast<uint16_t>(a < axes ? gSdl->JoystickGetAxis(j, a) + 32768 : 0);
    };
    position->X1 = axes > 0 ? gSdl->JoystickGetAxis(j, 0) : 0;
    position->Accelerator = pedal(1);
    position->Brake = pedal(2);
    position->Clutch = pedal(3);
    int buttons = gSdl->JoystickNumButtons(j);
    for (int b = 0; b < buttons && b < 32; ++b) {
        if (gSdl->JoystickGetButton(j, b)) {
            position->Buttons |= 1u << b;
        }
    }
    position->Gear = 0;
    // Buttons 32 to 37 give gears 1 to 6 and button 38 gives -1; with none held the gear stays 0.
    // If several are held, the highest button wins.
    for (int g = 0; g < 7 && 32 + g < buttons; ++g) {
        if (gSdl->JoystickGetButton(j, 32 + g)) {
            position->Gear = static_cast<int16_t>(g < 6 ? g + 1 : -1);
        }
    }
    // 255 means centred; directions count clockwise in eighths from 0 for up.
    position->POV0 = 255;
    position->POV1 = 255;
    if (gSdl->JoystickNumHats(j) > 0) {
        switch (gSdl->JoystickGetHat(j, 0)) {
        case SDL_HAT_UP:
            position->POV0 = 0;
            break;
        case SDL_HAT_RIGHTUP:
            position->POV0 = 1;
            break;
        case SDL_HAT_RIGHT:
            position->POV0 = 2;
            break;
        case SDL_HAT_RIGHTDOWN:
            position->POV0 = 3;
            break;
        case SDL_HAT_DOWN:
            position->POV0 = 4;
            break;
        case SDL_HAT_LEFTDOWN:
            position->POV0 = 5;
            break;
        case SDL_HAT_LEFT:
            position->POV0 = 6;
            break;
        case SDL_HAT_LEFTUP:
            position->POV0 = 7;
            break;
        default:
            break;
        }
    }
    gPendingResult = 0;
    return 0;
}

int lgDevAUpdateForceEffect(int effectId, const lgDevForceEffect *effect) {
    HostEffect *e = EffectOf(effectId);
    if (!e || !effect) {
        gPendingResult = -1;
        return -1;
    }
    e->Effect = *effect;
    OpenWheel *w = Handle(e->Handle);
    SDL_HapticEffect h;
    // When the new parameters cannot be converted, the device keeps its old ones, while the slot
    // and the record take the new.
    if (w && w->Haptic && e->HapticId >= 0 && ToHaptic(*effect, h)) {
        gSdl->HapticUpdateEffect(w->Haptic, e->HapticId, &h);
    }
    Record(HostWheelCommand::kUpdate, e->Handle, effectId, effect);
    gPendingResult = 0;
    return 0;
}

int lgDevAStartForceEffect(int effectId) {
    HostEffect *e = EffectOf(effectId);
    if (!e) {
        gPendingResult = -1;
        return -1;
    }
    e->Playing = true;
    OpenWheel *w = Handle(e->Handle);
    if (w && w->Haptic && e->HapticId >= 0) {
        // Runs the effect once; how long it lasts comes from the length set in ToHaptic.
        gSdl->HapticRunEffect(w->Haptic, e->HapticId, 1);
    }
    Record(HostWheelCommand::kStart, e->Handle, effectId, nullptr);
    gPendingResult = 0;
    return 0;
}

int lgDevAStopForceEffect(int effectId) {
    HostEffect *e = EffectOf(effectId);
    if (!e) {
        gPendingResult = -1;
        return -1;
    }
    e->Playing = false;
    OpenWheel *w = Handle(e->Handle);
    if (w && w->Haptic && e->HapticId >= 0) {
        gSdl->HapticStopEffect(w->Haptic, e->HapticId);
    }
    Record(HostWheelCommand::kStop, e->Handle, effectId, nullptr);
    gPendingResult = 0;
    return 0;
}

// Refers to the live list: later commands add to it and can invalidate iterators into it.
const std::vector<HostWheelCommand> &HostWheel_GetRecord() {
    return gRecord;
}

void HostWheel_ClearRecord() {
    gRecord.clear();
}

bool HostWheel_GetEffect(int effectId, lgDevForceEffect *effect, bool *playing) {
    HostEffect *e = EffectOf(effectId);
    if (!e) {
        return false;
    }
    if (effect) {
        *effect = e->Effect;
    }
    if (playing) {
        *playing = e->Playing;
    }
    return true;
}

// Stays in force until called with false or until HostWheel_Shutdown.
void HostWheel_FailDownloads(bool fail) {
    gFailDownloads = fail;
}
