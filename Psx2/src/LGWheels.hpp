/*
 * Declares two layers of force-feedback control and the state they share. The lower layer,
 * LogiForce and its subclasses, keeps a table of effect ids and playing flags per port and slot,
 * and its subclasses turn plain numbers into an lgDevForceEffect for that table. LogiWheels holds
 * the handles, classes and capabilities of the two ports. LGWheels owns one object of each kind
 * and guards its wheel queries with a connection test. It also stores the last parameters of its
 * forces beside airborne flags that block playing.
 */
#pragma once
// Glue over the USB wheel device library: at most two wheels on ports 0
// and 1 in a stable order, their positions once per frame, capability and
// button queries, and a fixed set of force effects per port that are
// downloaded once and afterwards only updated when their parameters change.

#include "Host/wheel/liblgdev.hpp"

// A slot holds an effect when its EffectID differs from -1, and Playing is a separate flag, so an
// effect can be downloaded without running. The subclasses add no data: they differ in how they
// fill an lgDevForceEffect before passing it to Download or Update.
class LogiForce {
public:
    enum { kPorts = 2, kSlots = 8 };

    LogiForce();
    void InitVars();
    void Start(int port, int slot);
    void Stop(int port, int slot);
    void Destroy(int port, int slot);
    bool IsPlaying(int port, int slot) const { return Valid(port, slot) && Playing[port][slot]; }
    // Valid is evaluated first, so a port or slot out of range yields false instead of reading
    // outside the table.
    bool IsDownloaded(int port, int slot) const { return Valid(port, slot) && EffectID[port][slot] != -1; }

    bool Playing[kPorts][kSlots];
    int EffectID[kPorts][kSlots];

protected:
    // Accepts ports 0 and 1 and slots 0 to 7. Slot 7 passes and slot 8 does not, so an effect kind
    // numbered 8 or higher cannot serve directly as a slot.
    static bool Valid(int port, int slot) { return port >= 0 && port < kPorts && slot >= 0 && slot < kSlots; }
    // Takes a device handle because it creates an effect; Update has no such parameter and has to
    // find its effect by port and slot alone.
    bool Download(int port, int slot, int deviceHandle, const lgDevForceEffect &effect);
    bool Update(int port, int slot, const lgDevForceEffect &effect);
};

class LogiCondition : public LogiForce {
public:
    bool DownloadForce(int port, int slot, int deviceHandle, int type, int offset, int saturation,
                       int coefficient);
    bool UpdateForce(int port, int slot, int type, int offset, int saturation, int coefficient);
    // Static, so the effect is built from the arguments alone and the slot table stays untouched.
    static lgDevForceEffect Make(int type, int offset, int saturation, int coefficient);
};

class LogiConstant : public LogiForce {
public:
    bool DownloadForce(int port, int slot, int deviceHandle, int magnitude, int direction);
    bool UpdateForce(int port, int slot, int magnitude, int direction);
    static lgDevForceEffect Make(int magnitude, int direction);
};

class LogiPeriodic : public LogiForce {
public:
    bool DownloadForce(int port, int slot, int deviceHandle, int type, int magnitude, int direction,
                       int period, int duration);
    bool UpdateForce(int port, int slot, int type, int magnitude, int direction, int period, int duration);
    static lgDevForceEffect Make(int type, int magnitude, int direction, int period, int duration);
};

class LogiRamp : public LogiForce {};

class LogiWheels {
public:
    enum { kPorts = 2 };

    LogiWheels();
    void InitVars();
    void InitlgDevLibrary();
    bool EnumIsNeeded();
    void EnumerateDevices();
    void DestroyDevices();
    void ReadPort(int port);
    bool IsConnected(int port) const;
    bool ButtonIsPressed(int port, unsigned long mask);

    lgDevPosition Position[kPorts];
    // A table of 256 entries per port, so an index has to lie in 0 to 255.
    int NonLinearWheel[kPorts][256];
    int WheelHandles[kPorts];
    bool validController[kPorts];
    int wheelClass[kPorts];
    bool rebootedIOP;
    lgDevPosition PositionLast[kPorts];
    bool multiturnCapable[kPorts];
    int multiturnCache[kPorts];
    int numDevices;
    int enumhint;
    bool m_hasGatedShifter[kPorts];
    bool m_hasClutch[kPorts];
    unsigned int deviceNumber[kPorts];
};

// LGFORCE_NUM_REMEMBERED is an array size, not a kind. It covers kinds 0 to 9, and
// LGFORCE_SOFTSTOP at 11 lies beyond it.
enum {
    LGFORCE_SPRING = 0,
    LGFORCE_CONSTANT = 1,
    LGFORCE_DAMPER = 2,
    LGFORCE_SIDE_COLLISION = 3,
    LGFORCE_FRONTAL_COLLISION = 4,
    LGFORCE_DIRT_ROAD = 5,
    LGFORCE_BUMPY_ROAD = 6,
    LGFORCE_SLIPPERY_ROAD = 7,
    LGFORCE_SURFACE = 8,
    LGFORCE_AIRBORNE = 9,
    LGFORCE_SOFTSTOP = 11,
    LGFORCE_NUM_REMEMBERED = 10,
};

// D-pad masks of ButtonIsPressed.
constexpr unsigned long LG_DPAD_UP = 1ul << 60;
// The four masks take the top bits, 60 to 63, of a 64-bit unsigned long, one bit per direction, so
// they can be combined with each other and with lower bits without overlap.
constexpr unsigned long LG_DPAD_DOWN = 1ul << 61;
constexpr unsigned long LG_DPAD_RIGHT = 1ul << 62;
constexpr unsigned long LG_DPAD_LEFT = 1ul << 63;

class LGWheels {
public:
    enum { kPorts = 2 };

    // valid tells remembered numbers from none at all, since 0 is a possible value in the other
    // fields.
    struct SpringParams {
        bool valid;
        int offset, saturation, coefficient;
    };
    struct ConstantParams {
        bool valid;
        int magnitude, direction;
    };
    struct DamperParams {
        bool valid;
        int coefficient;
    };
    struct MagnitudeParams {
        bool valid;
        int magnitude;
    };
    // Duration is not remembered, so a surface effect that differs in duration alone compares as
    // the same.
    struct SurfaceParams {
        bool valid;
        int type, magnitude, period;
    };

    LGWheels();
    ~LGWheels();
    // A copy would carry the same wheel handles and effect ids, leaving two objects that both act
    // as owner of one set of device effects.
    LGWheels(const LGWheels &) = delete;
    LGWheels &operator=(const LGWheels &) = delete;

    void InitVars();
    void ReadAll();
    bool IsConnected(int port) const { return wheels.IsConnected(port); }
    // wheelClass is read only after IsConnected has returned true for the port; the order of the
    // two operands matters.
    bool IsWheelClassA(int port) const {
        return IsConnected(port) && wheels.wheelClass[port] == LG_CLASS_WHEEL_A;
    }
    bool IsWheelClassB(int port) const {
        return IsConnected(port) && wheels.wheelClass[port] == LG_CLASS_WHEEL_B;
    }
    bool IsMultiturnCapable(int port) const { return IsConnected(port) && wheels.multiturnCapable[port]; }
    bool IsClutchPresent(int port) const { return IsConnected(port) && wheels.m_hasClutch[port]; }
    bool IsGatedShifterPresent(int port) const { return IsConnected(port) && wheels.m_hasGatedShifter[port]; }
    bool IsGatedShifterSet(int port);
    bool ButtonIsPressed(int port, unsigned long mask) { return wheels.ButtonIsPressed(port, mask); }
    // Points into this object's own Position, not wheels.Position, and gives null for a port out
    // of range. It does not test the connection, so a caller who cares must ask IsConnected.
    const lgDevPosition *GetPosition(int port) const {
        return (port >= 0 && port < kPorts) ? &Position[port] : nullptr;
    }

    void PlaySpringForce(int port, int offset, int saturation, int coefficient);
    // The Stop wrappers pass a fixed kind to StopForce. Dirt and bumpy road have no wrapper, so
    // they are stopped through StopForce with their own kinds.
    void StopSpringForce(int port) { StopForce(port, LGFORCE_SPRING); }
    void PlayConstantForce(int port, int magnitude, int direction);
    void StopConstantForce(int port) { StopForce(port, LGFORCE_CONSTANT); }
    void PlayDamperForce(int port, int coefficient);
    void StopDamperForce(int port) { StopForce(port, LGFORCE_DAMPER); }
    void PlayDirtRoadEffect(int port, int magnitude);
    void PlayBumpyRoadEffect(int port, int magnitude);
    void PlaySlipperyRoadEffect(int port, int magnitude);
    void StopSlipperyRoadEffect(int port) { StopForce(port, LGFORCE_SLIPPERY_ROAD); }
    void PlaySurfaceEffect(int port, int type, int magnitude, int period, unsigned long duration);
    void StopSurfaceEffect(int port) { StopForce(port, LGFORCE_SURFACE); }
    void StopCarAirborne(int port) { StopForce(port, LGFORCE_AIRBORNE); }
    bool IsPlaying(int port, int kind) const;
    void StopForce(int port, int kind);

    bool SameSpringForceParams(int port, int offset, int saturation, int coefficient) const;
    bool SameConstantForceParams(int port, int magnitude, int direction) const;
    bool SameDamperForceParams(int port, int coefficient) const;
    bool SameDirtRoadEffectParams(int port, int magnitude) const;
    bool SameBumpyRoadEffectParams(int port, int magnitude) const;
    bool SameSlipperyRoadEffectParams(int port, int magnitude) const;
    bool SameSurfaceEffectParams(int port, int type, int magnitude, int period) const;

    lgDevPosition Position[kPorts];
    LogiWheels wheels;
    LogiForce force;
    LogiCondition condition;
    LogiConstant constant;
    LogiPeriodic periodic;
    LogiRamp ramp;
    bool damperWasPlaying[kPorts];
    bool springWasPlaying[kPorts];
    // Indexed by effect kind from 0 to 9.
    bool wasPlayingBeforeAirborne[kPorts][LGFORCE_NUM_REMEMBERED];
    bool IsAirborne[kPorts];
    SpringParams SpringForceParams[kPorts];
    ConstantParams ConstantForceParams[kPorts];
    DamperParams DamperForceParams[kPorts];
    MagnitudeParams DirtRoadParams[kPorts];
    MagnitudeParams BumpyRoadParams[kPorts];
    MagnitudeParams SlipperyRoadParams[kPorts];
    SurfaceParams SurfaceEffectParams[kPorts];

private:
    static bool ValidPort(int port) { return port >= 0 && port < kPorts; }
    // ValidPort comes first because it protects the index into IsAirborne. While a port is
    // airborne this is false even with a wheel connected.
    bool CanPlay(int port) const { return ValidPort(port) && IsConnected(port) && !IsAirborne[port]; }
    // Indexes without a check, so the port has to be validated beforehand, as CanPlay does.
    int Handle(int port) const { return wheels.WheelHandles[port]; }
    // The remembered parameters come in by reference, so one routine can serve several
    // magnitude-only effects, each with its own stored entry.
    void PlayPeriodicSlot(int port, int slot, int type, int magnitude, int direction, int period,
                          int duration, MagnitudeParams &remembered);
    void Replay(int port, int kind);
};
