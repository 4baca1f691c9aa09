/*
 * Drives force-feedback steering wheels through the lgDev library: finds and opens them, polls
 * their positions, and plays forces on them. LGWheels sits on top. ReadAll re-enumerates when
 * needed and copies positions out, while the Play methods turn a request into a download, an
 * update or a plain start of an effect held in a numbered slot per port. Each port also keeps a
 * record of the parameters last accepted for a force, which spares needless device traffic and
 * lets a stopped force be played again. Effects belong to open device handles, so they are
 * destroyed before a close, or their ids are dropped right after it.
 */
#include "LGWheels.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Run ahead of each effect request, position read and shifter query, so that an earlier
// asynchronous lgDev call is synced before the next one is issued. The sync's result is dropped;
// callers judge success by their own call.
void Wait() {
    int result = 0;
    lgDevASync(0, &result);
}

// Clearing the whole structure first means the parameter block that a Make method does not fill
// goes to the driver as zeros, not as stack leftovers. The condition and constant kinds pass a
// duration of -1.
lgDevForceEffect Blank(int type, int duration) {
    lgDevForceEffect e;
    std::memset(&e, 0, sizeof(e));
    e.Type = static_cast<uint8_t>(type);
    e.Duration = duration;
    e.StartDelay = 0;
    return e;
}

// Slots of the kinds, in their effect objects.
enum {
    // Numbers repeat because each effect object has its own slot table: 0 to 3 here index the
    // condition object, the next two the constant object and the last four the periodic one. Two
    // forces sharing a number within one object would overwrite each other's effect.
    kSpringSlot = 0,
    kDamperSlot = 1,
    kSlipperySlot = 2,
    kSoftStopSlot = 3,
    kConstantSlot = 0,
    kSideCollisionSlot = 1,
    kFrontalSlot = 0,
    kDirtSlot = 1,
    kBumpySlot = 2,
    kSurfaceSlot = 3,
};

} // namespace

// Effect handles.

LogiForce::LogiForce() {
    InitVars();
}

// Forgets the ids without telling the device. Use it on a fresh object or once the owning handles
// are closed; otherwise Destroy has to come first, or the effects stay downloaded with nothing
// left to name them.
void LogiForce::InitVars() {
    for (int p = 0; p < kPorts; ++p) {
        for (int s = 0; s < kSlots; ++s) {
            Playing[p][s] = false;
            EffectID[p][s] = -1;
        }
    }
}

// An id of -1 marks an empty slot, which makes this a no-op. Playing is set only when the driver
// accepts the request, so after a refusal the Play methods still see a stopped effect and try
// again on their next call.
void LogiForce::Start(int port, int slot) {
    if (!Valid(port, slot) || EffectID[port][slot] == -1) {
        return;
    }
    Wait();
    if (lgDevAStartForceEffect(EffectID[port][slot]) >= 0) {
        Playing[port][slot] = true;
    }
}

void LogiForce::Stop(int port, int slot) {
    if (!Valid(port, slot) || EffectID[port][slot] == -1) {
        return;
    }
    Wait();
    // A refused stop leaves the flag set, so the slot goes on counting as playing.
    if (lgDevAStopForceEffect(EffectID[port][slot]) >= 0) {
        Playing[port][slot] = false;
    }
}

// Frees the driver's effect if there is one, then marks the slot empty and stopped whatever the
// driver answered. An empty slot is merely reset, so repeated calls do no harm.
void LogiForce::Destroy(int port, int slot) {
    if (!Valid(port, slot)) {
        return;
    }
    if (EffectID[port][slot] != -1) {
        Wait();
        lgDevDestroyForceEffect(EffectID[port][slot]);
    }
    EffectID[port][slot] = -1;
    Playing[port][slot] = false;
}

// Replaces whatever the slot held. The old effect goes first, even when the handle turns out to be
// -1 or the download fails, so false means an empty slot, except for an invalid port or slot,
// where nothing is touched. A successful download is not started; the caller must call Start.
bool LogiForce::Download(int port, int slot, int deviceHandle, const lgDevForceEffect &effect) {
    if (!Valid(port, slot)) {
        return false;
    }
    Destroy(port, slot);
    if (deviceHandle == -1) {
        return false;
    }
    Wait();
    // Preset to a negative value so that a call which reports success without supplying an id is
    // still treated as a failure.
    int id = -1;
    if (lgDevDownloadForceEffect(deviceHandle, &id, &effect) < 0 || id < 0) {
        EffectID[port][slot] = -1;
        return false;
    }
    EffectID[port][slot] = id;
    return true;
}

// Changes a downloaded effect in place, keeping its id and its Playing flag, so a running force
// takes new parameters without a restart. Returns false for an empty slot; it never downloads.
bool LogiForce::Update(int port, int slot, const lgDevForceEffect &effect) {
    if (!Valid(port, slot) || EffectID[port][slot] == -1) {
        return false;
    }
    Wait();
    return lgDevAUpdateForceEffect(EffectID[port][slot], &effect) >= 0;
}

// Builds a symmetric condition: both directions get the same saturation and coefficient, there is
// no deadband, and each entry of the condition array is filled alike. Springs, dampers and the
// slippery road all come through here and differ in type, offset and coefficient.
lgDevForceEffect LogiCondition::Make(int type, int offset, int saturation, int coefficient) {
    lgDevForceEffect e = Blank(type, -1);
    for (lgDevConditionForceParams &c : e.condition) {
        c.Offset = offset;
        c.Deadband = 0;
        c.SaturationNeg = saturation;
        c.SaturationPos = saturation;
        c.CoefficientNeg = coefficient;
        c.CoefficientPos = coefficient;
    }
    return e;
}

bool LogiCondition::DownloadForce(int port, int slot, int deviceHandle, int type, int offset, int saturation,
                                  int coefficient) {
    return Download(port, slot, deviceHandle, Make(type, offset, saturation, coefficient));
}

bool LogiCondition::UpdateForce(int port, int slot, int type, int offset, int saturation, int coefficient) {
    return Update(port, slot, Make(type, offset, saturation, coefficient));
}

lgDevForceEffect LogiConstant::Make(int magnitude, int direction) {
    lgDevForceEffect e = Blank(LG_TYPE_CONSTANT, -1);
    e.constant.Magnitude = magnitude;
    e.constant.Direction = direction;
    return e;
}

bool LogiConstant::DownloadForce(int port, int slot, int deviceHandle, int magnitude, int direction) {
    return Download(port, slot, deviceHandle, Make(magnitude, direction));
}

bool LogiConstant::UpdateForce(int port, int slot, int magnitude, int direction) {
    return Update(port, slot, Make(magnitude, direction));
}

// Unlike the other two Make methods this one takes a duration, since surface effects may be
// finite. Phase and offset stay at zero.
lgDevForceEffect LogiPeriodic::Make(int type, int magnitude, int direction, int period, int duration) {
    lgDevForceEffect e = Blank(type, duration);
    e.periodic.Magnitude = magnitude;
    e.periodic.Direction = direction;
    e.periodic.Period = period;
    e.periodic.Phase = 0;
    e.periodic.Offset = 0;
    return e;
}

bool LogiPeriodic::DownloadForce(int port, int slot, int deviceHandle, int type, int magnitude, int direction,
                                 int period, int duration) {
    return Download(port, slot, deviceHandle, Make(type, magnitude, direction, period, duration));
}

bool LogiPeriodic::UpdateForce(int port, int slot, int type, int magnitude, int direction, int period,
                               int duration) {
    return Update(port, slot, Make(type, magnitude, direction, period, duration));
}

// Devices and positions.

LogiWheels::LogiWheels() {
    InitVars();
    InitlgDevLibrary();
}

void LogiWheels::InitVars() {
    std::memset(Position, 0, sizeof(Position));
    std::memset(PositionLast, 0, sizeof(PositionLast));
    std::memset(NonLinearWheel, 0, sizeof(NonLinearWheel));
    for (int p = 0; p < kPorts; ++p) {
        // 255 stands for a released hat. ButtonIsPressed reads values 0 to 7 as directions, so the
        // zero left by memset would look like a held up direction.
        Position[p].POV0 = PositionLast[p].POV0 = 255;
        WheelHandles[p] = -1;
        validController[p] = false;
        wheelClass[p] = static_cast<int>(0x80000000u);
        multiturnCapable[p] = false;
        multiturnCache[p] = -1;
        m_hasGatedShifter[p] = false;
        m_hasClutch[p] = false;
        deviceNumber[p] = 0;
    }
    rebootedIOP = false;
    numDevices = 0;
    // EnumIsNeeded takes 1 as a request to enumerate, and passes this variable to the driver for
    // refreshing before it looks.
    enumhint = 1;
}

// Resets the handles without closing them, so it belongs at start-up or after DestroyDevices.
void LogiWheels::InitlgDevLibrary() {
    lgDevInit();
    for (int &h : WheelHandles) {
        h = -1;
    }
    numDevices = 0;
}

// A failed hint query counts as no change, so a driver error alone does not tear down working
// wheels. The reboot flag overrides the hint and is cleared as it is reported, giving one
// enumeration per reboot.
bool LogiWheels::EnumIsNeeded() {
    if (lgDevEnumHint(&enumhint) < 0) {
        enumhint = 0;
    }
    if (rebootedIOP) {
        rebootedIOP = false;
        return true;
    }
    return enumhint == 1;
}

// Handles are closed before InitVars because InitVars overwrites them with -1. Positions,
// capabilities and the reboot flag are reset too, so port data must be read anew afterwards.
void LogiWheels::DestroyDevices() {
    for (int p = 0; p < kPorts; ++p) {
        if (WheelHandles[p] >= 0) {
            lgDevClose(WheelHandles[p]);
        }
    }
    InitVars();
}

// Opens up to kPorts wheels and gives them ports in topology order. Call it with the old handles
// already closed, as ReadAll does, because they are overwritten here. Ports left without a wheel
// get just their handle and valid flag reset; their other fields rely on the InitVars inside
// DestroyDevices.
void LogiWheels::EnumerateDevices() {
    struct Found {
        int handle;
        int devClass;
        bool multiturn, clutch, shifter;
        unsigned int number;
    };
    Found found[kPorts];
    int count = 0;
    lgDevDeviceDesc desc;
    // The count test comes first, which keeps found within bounds and avoids opening a device
    // there is no room for. Devices that fail to open or are of another class use up an index but
    // no entry.
    for (int index = 0; count < kPorts && lgDevEnumerate(index, &desc) >= 0; ++index) {
        int handle = -1;
        if (lgDevOpen(index, &handle) < 0 || handle < 0) {
            continue;
        }
        lgDevSetDeviceProperty(handle, LG_PROPERTY_2, 0);
        if (desc.DevClass != LG_CLASS_WHEEL_A && desc.DevClass != LG_CLASS_WHEEL_B) {
            // Not a wheel we drive; give the handle back.
            lgDevClose(handle);
            continue;
        }
        Found &f = found[count++];
        f.handle = handle;
        f.devClass = desc.DevClass;
        // Multiturn, clutch and gated shifter are reported for class B alone; a class A wheel gets
        // false for all three, whatever its descriptor bits say.
        f.multiturn = desc.DevClass == LG_CLASS_WHEEL_B && (desc.Flags & LG_FLAG_MULTITURN) != 0;
        f.clutch = desc.DevClass == LG_CLASS_WHEEL_B && (desc.AdditionalControls & LG_CONTROL_CLUTCH) != 0;
        f.shifter =
            desc.DevClass == LG_CLASS_WHEEL_B && (desc.AdditionalControls & LG_CONTROL_GATED_SHIFTER) != 0;
        const uint8_t *t = desc.Topology;
        // Packs the topology bytes into one sort key, a hex digit per byte, with first bytes 1 and
        // 2 trading places. A topology of 2, 1 and then zeros gives 0x11000000, while 1 and then
        // zeros gives 0x20000000, so the former sorts first.
        unsigned int n = t[0] == 2 ? 1u : (t[0] == 1 ? 2u : t[0]);
        for (int k = 1; k < 8; ++k) {
            n = n * 16u + (t[k] & 15u);
        }
        f.number = n;
    }
    // The key decides order, not the port itself: a lone wheel lands on port 0 wherever it is
    // plugged in. Wheels with equal keys keep their enumeration order.
    std::stable_sort(found, found + count,
                     [](const Found &a, const Found &b) { return a.number < b.number; });
    numDevices = count;
    for (int p = 0; p < kPorts; ++p) {
        if (p < count) {
            WheelHandles[p] = found[p].handle;
            validController[p] = true;
            wheelClass[p] = found[p].devClass;
            multiturnCapable[p] = found[p].multiturn;
            m_hasClutch[p] = found[p].clutch;
            m_hasGatedShifter[p] = found[p].shifter;
            deviceNumber[p] = found[p].number;
        } else {
            WheelHandles[p] = -1;
            validController[p] = false;
        }
    }
}

// The range test must stay first, as it guards the array reads after it; callers may pass an
// invalid port.
bool LogiWheels::IsConnected(int port) const {
    return port >= 0 && port < kPorts && validController[port] && WheelHandles[port] >= 0;
}

void LogiWheels::ReadPort(int port) {
    if (!IsConnected(port)) {
        return;
    }
    // Saved before the new read is issued, since that read targets Position directly. The pair
    // lets a caller compare two successive polls.
    PositionLast[port] = Position[port];
    Wait();
    lgDevARead(WheelHandles[port], 1, &Position[port]);
}

// Tests the polled position rather than the device. A mask equal to exactly one d-pad constant is
// checked against the hat first and then, if that fails, against the button bits; any other mask
// goes straight to the bits, where one matching bit is enough.
bool LogiWheels::ButtonIsPressed(int port, unsigned long mask) {
    if (port < 0 || port >= kPorts) {
        return false;
    }
    Wait();
    // Rows are hat positions going clockwise from up; columns are up, right, down and left.
    // Diagonals satisfy two directions: position 1 is true for both up and right, position 7 for
    // both up and left.
    static const bool kDirections[8][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0},
                                           {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
    int dir = -1;
    if (mask == LG_DPAD_UP) {
        dir = 0;
    } else if (mask == LG_DPAD_RIGHT) {
        dir = 1;
    } else if (mask == LG_DPAD_DOWN) {
        dir = 2;
    } else if (mask == LG_DPAD_LEFT) {
        dir = 3;
    }
    if (dir >= 0) {
        int pov = Position[port].POV0;
        if (pov < 8 && kDirections[pov][dir]) {
            return true;
        }
    }
    return (static_cast<unsigned long>(Position[port].Buttons) & mask) != 0;
}

// The glue.

LGWheels::LGWheels() {
    InitVars();
}

// Effects are destroyed while their device handles are still open; closing the wheels first would
// leave the ids referring to closed devices.
LGWheels::~LGWheels() {
    for (int p = 0; p < kPorts; ++p) {
        for (int s = 0; s < LogiForce::kSlots; ++s) {
            condition.Destroy(p, s);
            constant.Destroy(p, s);
            periodic.Destroy(p, s);
        }
    }
    wheels.DestroyDevices();
}

// Resets the bookkeeping of forces and positions but leaves the wheels member alone. Effect ids
// are dropped without being destroyed, so live effects must already be gone or their handles
// closed.
void LGWheels::InitVars() {
    std::memset(Position, 0, sizeof(Position));
    force.InitVars();
    condition.InitVars();
    constant.InitVars();
    periodic.InitVars();
    ramp.InitVars();
    for (int p = 0; p < kPorts; ++p) {
        Position[p].POV0 = 255;
        damperWasPlaying[p] = false;
        springWasPlaying[p] = false;
        IsAirborne[p] = false;
        for (bool &b : wasPlayingBeforeAirborne[p]) {
            b = false;
        }
        // With valid false, the next Play call cannot match the record and so sends its parameters
        // to the device.
        SpringForceParams[p] = SpringParams{false, 0, 0, 0};
        ConstantForceParams[p] = ConstantParams{false, 0, 0};
        DamperForceParams[p] = DamperParams{false, 0};
        DirtRoadParams[p] = MagnitudeParams{false, 0};
        BumpyRoadParams[p] = MagnitudeParams{false, 0};
        SlipperyRoadParams[p] = MagnitudeParams{false, 0};
        SurfaceEffectParams[p] = SurfaceParams{false, 0, 0, 0};
    }
}

// The poll that keeps everything current: call it before relying on Position or on newly plugged
// wheels. Ports without a wheel are copied as well, so they show the resting state after a wheel
// is removed.
void LGWheels::ReadAll() {
    if (wheels.EnumIsNeeded()) {
        // Effects belong to the handles that enumeration closes.
        wheels.DestroyDevices();
        // Must follow the close, because it drops effect ids without destroying them. It also
        // wipes the parameter records, so no force resumes by itself after enumeration; callers
        // have to play it again.
        InitVars();
        wheels.EnumerateDevices();
    }
    for (int p = 0; p < kPorts; ++p) {
        if (wheels.IsConnected(p)) {
            wheels.ReadPort(p);
        }
        Position[p] = wheels.Position[p];
    }
}

// Asks the device at call time instead of using polled data. A failed query, or any value other
// than 1, reads as not engaged.
bool LGWheels::IsGatedShifterSet(int port) {
    if (!IsConnected(port)) {
        return false;
    }
    int value = 0;
    Wait();
    return lgDevGetDeviceProperty(Handle(port), LG_PROPERTY_SHIFTER_ENGAGED, &value) >= 0 && value == 1;
}

// The valid flag keeps a reset record, which holds zeros, from matching a genuine request for
// zeros. Like the other Same methods it indexes by port unchecked, so the port must be validated
// beforehand.
bool LGWheels::SameSpringForceParams(int port, int offset, int saturation, int coefficient) const {
    const SpringParams &p = SpringForceParams[port];
    return p.valid && p.offset == offset && p.saturation == saturation && p.coefficient == coefficient;
}
bool LGWheels::SameConstantForceParams(int port, int magnitude, int direction) const {
    const ConstantParams &p = ConstantForceParams[port];
    return p.valid && p.magnitude == magnitude && p.direction == direction;
}
bool LGWheels::SameDamperForceParams(int port, int coefficient) const {
    return DamperForceParams[port].valid && DamperForceParams[port].coefficient == coefficient;
}
bool LGWheels::SameDirtRoadEffectParams(int port, int magnitude) const {
    return DirtRoadParams[port].valid && DirtRoadParams[port].magnitude == magnitude;
}
bool LGWheels::SameBumpyRoadEffectParams(int port, int magnitude) const {
    return BumpyRoadParams[port].valid && BumpyRoadParams[port].magnitude == magnitude;
}
bool LGWheels::SameSlipperyRoadEffectParams(int port, int magnitude) const {
    return SlipperyRoadParams[port].valid && SlipperyRoadParams[port].magnitude == magnitude;
}
bool LGWheels::SameSurfaceEffectParams(int port, int type, int magnitude, int period) const {
    const SurfaceParams &p = SurfaceEffectParams[port];
    return p.valid && p.type == type && p.magnitude == magnitude && p.period == period;
}

// The pattern shared by the Play methods: an empty slot is downloaded, changed parameters are
// updated in place, an identical running force returns at once, and an identical stopped one is
// just started. Calling with 0, 100, 50 twice thus downloads and starts once, and the second call
// sends nothing. While the slippery road plays, the request is dropped and the record left as it
// was.
void LGWheels::PlaySpringForce(int port, int offset, int saturation, int coefficient) {
    if (!CanPlay(port) || condition.IsPlaying(port, kSlipperySlot)) {
        return;
    }
    SpringParams &r = SpringForceParams[port];
    bool same = SameSpringForceParams(port, offset, saturation, coefficient);
    bool ok = true;
    if (!condition.IsDownloaded(port, kSpringSlot)) {
        ok = condition.DownloadForce(port, kSpringSlot, Handle(port), LG_TYPE_SPRING, offset, saturation,
                                     coefficient);
    } else if (!same) {
        ok = condition.UpdateForce(port, kSpringSlot, LG_TYPE_SPRING, offset, saturation, coefficient);
    } else if (condition.IsPlaying(port, kSpringSlot)) {
        return;
    }
    // A failure invalidates the record, so the next call with the same values is not mistaken for
    // a repeat and sends them again.
    r = ok ? SpringParams{true, offset, saturation, coefficient} : SpringParams{false, 0, 0, 0};
    if (ok && !condition.IsPlaying(port, kSpringSlot)) {
        condition.Start(port, kSpringSlot);
    }
}

// Works like the spring but is not blocked by the slippery road, which suspends only forces in the
// condition object.
void LGWheels::PlayConstantForce(int port, int magnitude, int direction) {
    if (!CanPlay(port)) {
        return;
    }
    ConstantParams &r = ConstantForceParams[port];
    bool same = SameConstantForceParams(port, magnitude, direction);
    bool ok = true;
    if (!constant.IsDownloaded(port, kConstantSlot)) {
        ok = constant.DownloadForce(port, kConstantSlot, Handle(port), magnitude, direction);
    } else if (!same) {
        ok = constant.UpdateForce(port, kConstantSlot, magnitude, direction);
    } else if (constant.IsPlaying(port, kConstantSlot)) {
        return;
    }
    r = ok ? ConstantParams{true, magnitude, direction} : ConstantParams{false, 0, 0};
    if (ok && !constant.IsPlaying(port, kConstantSlot)) {
        constant.Start(port, kConstantSlot);
    }
}

void LGWheels::PlayDamperForce(int port, int coefficient) {
    if (!CanPlay(port) || condition.IsPlaying(port, kSlipperySlot)) {
        return;
    }
    DamperParams &r = DamperForceParams[port];
    bool same = SameDamperForceParams(port, coefficient);
    bool ok = true;
    if (!condition.IsDownloaded(port, kDamperSlot)) {
        // A damper is centred with full symmetric saturation here, so the coefficient is its one
        // variable and the only value the record needs.
        ok = condition.DownloadForce(port, kDamperSlot, Handle(port), LG_TYPE_DAMPER, 0, 255, coefficient);
    } else if (!same) {
        ok = condition.UpdateForce(port, kDamperSlot, LG_TYPE_DAMPER, 0, 255, coefficient);
    } else if (condition.IsPlaying(port, kDamperSlot)) {
        return;
    }
    r = ok ? DamperParams{true, coefficient} : DamperParams{false, 0};
    if (ok && !condition.IsPlaying(port, kDamperSlot)) {
        condition.Start(port, kDamperSlot);
    }
}

// Common path for endless road effects. The record is passed by reference and rewritten here. Only
// the magnitude is compared, so type, direction, period and duration must be constant for a given
// slot; a change in them alone would go unnoticed. The caller does the CanPlay check.
void LGWheels::PlayPeriodicSlot(int port, int slot, int type, int magnitude, int direction, int period,
                                int duration, MagnitudeParams &r) {
    bool same = r.valid && r.magnitude == magnitude;
    bool ok = true;
    if (!periodic.IsDownloaded(port, slot)) {
        ok = periodic.DownloadForce(port, slot, Handle(port), type, magnitude, direction, period, duration);
    } else if (!same) {
        ok = periodic.UpdateForce(port, slot, type, magnitude, direction, period, duration);
    } else if (periodic.IsPlaying(port, slot)) {
        return;
    }
    r = ok ? MagnitudeParams{true, magnitude} : MagnitudeParams{false, 0};
    if (ok && !periodic.IsPlaying(port, slot)) {
        periodic.Start(port, slot);
    }
}

void LGWheels::PlayDirtRoadEffect(int port, int magnitude) {
    if (CanPlay(port)) {
        PlayPeriodicSlot(port, kDirtSlot, LG_TYPE_SQUARE, magnitude, 90, 65, -1, DirtRoadParams[port]);
    }
}

void LGWheels::PlayBumpyRoadEffect(int port, int magnitude) {
    if (CanPlay(port)) {
        PlayPeriodicSlot(port, kBumpySlot, LG_TYPE_SINE, magnitude, 90, 100, -1, BumpyRoadParams[port]);
    }
}

// Suspends the damper and spring, then plays a damper with a negated coefficient in its own slot.
// The suspended forces keep their parameter records, which StopForce uses to bring them back.
void LGWheels::PlaySlipperyRoadEffect(int port, int magnitude) {
    if (!CanPlay(port)) {
        return;
    }
    if (condition.IsPlaying(port, kDamperSlot)) {
        condition.Stop(port, kDamperSlot);
        // Set when a running damper is stopped and not cleared otherwise here, so repeated calls,
        // which find the damper already stopped, do not lose the memory of it. The spring flag
        // works the same way.
        damperWasPlaying[port] = true;
    }
    if (condition.IsPlaying(port, kSpringSlot)) {
        condition.Stop(port, kSpringSlot);
        springWasPlaying[port] = true;
    }
    MagnitudeParams &r = SlipperyRoadParams[port];
    bool same = SameSlipperyRoadEffectParams(port, magnitude);
    bool ok = true;
    if (!condition.IsDownloaded(port, kSlipperySlot)) {
        // The device gets the negated value while the record keeps the caller's: a magnitude of 40
        // is sent as -40 and stored as 40, so the comparison above works on unnegated values.
        ok = condition.DownloadForce(port, kSlipperySlot, Handle(port), LG_TYPE_DAMPER, 0, 255, -magnitude);
    } else if (!same) {
        ok = condition.UpdateForce(port, kSlipperySlot, LG_TYPE_DAMPER, 0, 255, -magnitude);
    } else if (condition.IsPlaying(port, kSlipperySlot)) {
        return;
    }
    r = ok ? MagnitudeParams{true, magnitude} : MagnitudeParams{false, 0};
    if (ok && !condition.IsPlaying(port, kSlipperySlot)) {
        condition.Start(port, kSlipperySlot);
    }
}

void LGWheels::PlaySurfaceEffect(int port, int type, int magnitude, int period, unsigned long duration) {
    if (!CanPlay(port)) {
        return;
    }
    // Durations that do not fit a positive int become -1: 500 stays 500, while the 0xFFFFFFFF
    // passed by Replay turns into -1. The length is not part of the record, so a call differing
    // only in duration does not update the effect.
    int length = duration > 0x7FFFFFFFul ? -1 : static_cast<int>(duration);
    SurfaceParams &r = SurfaceEffectParams[port];
    // Taken before any download, because Download destroys the old effect and clears its playing
    // flag; a running surface effect could not otherwise be recognised and restarted after a
    // change of wave form.
    bool playing = periodic.IsPlaying(port, kSurfaceSlot);
    bool ok = true;
    if (!periodic.IsDownloaded(port, kSurfaceSlot) || (r.valid && r.type != type)) {
        // A different wave form is a different effect.
        ok = periodic.DownloadForce(port, kSurfaceSlot, Handle(port), type, magnitude, 90, period, length);
        if (ok && playing) {
            periodic.Start(port, kSurfaceSlot);
        }
    } else if (!SameSurfaceEffectParams(port, type, magnitude, period)) {
        ok = periodic.UpdateForce(port, kSurfaceSlot, type, magnitude, 90, period, length);
    } else if (playing) {
        return;
    }
    r = ok ? SurfaceParams{true, type, magnitude, period} : SurfaceParams{false, 0, 0, 0};
    if (ok && !periodic.IsPlaying(port, kSurfaceSlot)) {
        periodic.Start(port, kSurfaceSlot);
    }
}

// Maps a force kind to its object and slot. Airborne has no effect of its own and is just a flag;
// unknown kinds and invalid ports give false.
bool LGWheels::IsPlaying(int port, int kind) const {
    if (!ValidPort(port)) {
        return false;
    }
    switch (kind) {
    case LGFORCE_SPRING:
        return condition.IsPlaying(port, kSpringSlot);
    case LGFORCE_CONSTANT:
        return constant.IsPlaying(port, kConstantSlot);
    case LGFORCE_DAMPER:
        return condition.IsPlaying(port, kDamperSlot);
    case LGFORCE_SIDE_COLLISION:
        return constant.IsPlaying(port, kSideCollisionSlot);
    case LGFORCE_FRONTAL_COLLISION:
        return periodic.IsPlaying(port, kFrontalSlot);
    case LGFORCE_DIRT_ROAD:
        return periodic.IsPlaying(port, kDirtSlot);
    case LGFORCE_BUMPY_ROAD:
        return periodic.IsPlaying(port, kBumpySlot);
    case LGFORCE_SLIPPERY_ROAD:
        return condition.IsPlaying(port, kSlipperySlot);
    case LGFORCE_SURFACE:
        return periodic.IsPlaying(port, kSurfaceSlot);
    case LGFORCE_AIRBORNE:
        return IsAirborne[port];
    case LGFORCE_SOFTSTOP:
        return condition.IsPlaying(port, kSoftStopSlot);
    default:
        return false;
    }
}

// Plays a stopped force again with its last accepted parameters, going through the normal Play
// method so that its checks still apply. As the effect is usually still downloaded and unchanged,
// this comes down to a Start. Kinds without a valid record, and those not listed, do nothing. The
// port must already be valid.
void LGWheels::Replay(int port, int kind) {
    switch (kind) {
    case LGFORCE_SPRING:
        if (SpringForceParams[port].valid) {
            const SpringParams p = SpringForceParams[port];
            PlaySpringForce(port, p.offset, p.saturation, p.coefficient);
        }
        break;
    case LGFORCE_CONSTANT:
        if (ConstantForceParams[port].valid) {
            PlayConstantForce(port, ConstantForceParams[port].magnitude, ConstantForceParams[port].direction);
        }
        break;
    case LGFORCE_DAMPER:
        if (DamperForceParams[port].valid) {
            PlayDamperForce(port, DamperForceParams[port].coefficient);
        }
        break;
    case LGFORCE_DIRT_ROAD:
        if (DirtRoadParams[port].valid) {
            PlayDirtRoadEffect(port, DirtRoadParams[port].magnitude);
        }
        break;
    case LGFORCE_BUMPY_ROAD:
        if (BumpyRoadParams[port].valid) {
            PlayBumpyRoadEffect(port, BumpyRoadParams[port].magnitude);
        }
        break;
    case LGFORCE_SLIPPERY_ROAD:
        if (SlipperyRoadParams[port].valid) {
            PlaySlipperyRoadEffect(port, SlipperyRoadParams[port].magnitude);
        }
        break;
    case LGFORCE_SURFACE:
        if (SurfaceEffectParams[port].valid) {
            const SurfaceParams p = SurfaceEffectParams[port];
            // The record holds no duration, so an endless one is passed. It matters only if the
            // effect has to be sent again; an unchanged downloaded effect is simply started with
            // the length it already has.
            PlaySurfaceEffect(port, p.type, p.magnitude, p.period, 0xFFFFFFFFul);
        }
        break;
    default:
        break;
    }
}

// Stops a force but keeps both its download and its parameter record, which makes a later replay
// cheap. Ending the slippery road or the airborne state also brings back the forces it had set
// aside.
void LGWheels::StopForce(int port, int kind) {
    if (!ValidPort(port)) {
        return;
    }
    switch (kind) {
    case LGFORCE_SPRING:
        condition.Stop(port, kSpringSlot);
        break;
    case LGFORCE_CONSTANT:
        constant.Stop(port, kConstantSlot);
        break;
    case LGFORCE_DAMPER:
        condition.Stop(port, kDamperSlot);
        break;
    case LGFORCE_SIDE_COLLISION:
        constant.Stop(port, kSideCollisionSlot);
        break;
    case LGFORCE_FRONTAL_COLLISION:
        periodic.Stop(port, kFrontalSlot);
        break;
    case LGFORCE_DIRT_ROAD:
        periodic.Stop(port, kDirtSlot);
        break;
    case LGFORCE_BUMPY_ROAD:
        periodic.Stop(port, kBumpySlot);
        break;
    case LGFORCE_SURFACE:
        periodic.Stop(port, kSurfaceSlot);
        break;
    case LGFORCE_SOFTSTOP:
        condition.Stop(port, kSoftStopSlot);
        break;
    case LGFORCE_SLIPPERY_ROAD:
        // Has to come before the replays, since the damper and spring methods refuse to play while
        // this slot is playing.
        condition.Stop(port, kSlipperySlot);
        if (damperWasPlaying[port]) {
            damperWasPlaying[port] = false;
            Replay(port, LGFORCE_DAMPER);
        }
        if (springWasPlaying[port]) {
            springWasPlaying[port] = false;
            Replay(port, LGFORCE_SPRING);
        }
        break;
    case LGFORCE_AIRBORNE:
        // The flag makes a second call do nothing. Each remembered mark is cleared as it is used,
        // so a force is replayed once per landing. The loop index doubles as the force kind, so
        // the remembered kinds must be numbered from 0 up to LGFORCE_NUM_REMEMBERED.
        if (IsAirborne[port]) {
            IsAirborne[port] = false;
            for (int k = 0; k < LGFORCE_NUM_REMEMBERED; ++k) {
                if (wasPlayingBeforeAirborne[port][k]) {
                    wasPlayingBeforeAirborne[port][k] = false;
                    Replay(port, k);
                }
            }
        }
        break;
    default:
        break;
    }
}
