#pragma once
// The engine interface and the drivetrain vocabulary that the vehicle code,
// its mechanic interfaces and its events share.

#include "Physics/PhysicsTypes.hpp"
#include "Nokra/bStringHash.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCOM.hpp"

// Also the index into the per-gear attribute arrays: 0 reverse, 1 neutral.
// int: gear numbers past the table are refused as this type.
enum GearID : int {
    G_REVERSE = 0,
    G_NEUTRAL = 1,
    G_FIRST = 2,
    G_SECOND = 3,
    G_THIRD = 4,
    G_FOURTH = 5,
    G_FIFTH = 6,
    G_SIXTH = 7,
    G_SEVENTH = 8,
    G_EIGHTH = 9,
    G_MAX = 10,
};

enum ClutchState {
    CLUTCH_STATE_ENGAGED = 0,
    CLUTCH_STATE_DISENGAGED = 1,
    CLUTCH_STATE_UPSHIFT = 2,
    CLUTCH_STATE_DOWNSHIFT = 3,
    CLUTCH_STATE_TOTAL = 4,
};

// Quality of the last gear change.
enum ShiftStatus {
    SHIFT_STATUS_NONE = 0,
    SHIFT_STATUS_NORMAL = 1,
    SHIFT_STATUS_GOOD = 2,
    SHIFT_STATUS_PERFECT = 3,
    SHIFT_STATUS_MISSED = 4,
};

// What the gearbox would do now.
enum ShiftPotential {
    SHIFT_POTENTIAL_NONE = 0,
    SHIFT_POTENTIAL_DOWN = 1,
    SHIFT_POTENTIAL_UP = 2,
    SHIFT_POTENTIAL_GOOD = 3,
    SHIFT_POTENTIAL_PERFECT = 4,
    SHIFT_POTENTIAL_MISS = 5,
};

enum eTransmissionOverride {
    OVERRIDE_NONE = 0,
    OVERRIDE_MANUAL = 1,
    OVERRIDE_MANUAL_CLUTCH = 2,
    OVERRIDE_AUTOMATIC = 3,
};

enum eInductionType {
    INDUCTION_NONE = 0,
    INDUCTION_TURBO_CHARGER = 1,
    INDUCTION_ROOTS_BLOWER = 2,
    INDUCTION_CENTRIFUGAL_BLOWER = 3,
    INDUCTION_TWINSCREW_BLOWER = 4,
};

enum eTireDamage {
    TIRE_DAMAGE_NONE = 0,
    TIRE_DAMAGE_PUNCTURED = 1,
    TIRE_DAMAGE_BLOWN = 2,
};

enum eWheelDamage {
    WHEEL_DAMAGE_NONE = 0,
    WHEEL_DAMAGE_BENT = 1,
};

namespace Attrib::Gen {
class pvehicle;
}

// The engine with its nitrous (answered by the engine behaviour).
class IEngine : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IEngine)

    explicit IEngine(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IEngine() override {}

    virtual Rpm GetRPM() const = 0;
    virtual Rpm GetEngineBogRPM() const = 0;
    virtual Rpm GetRedline() const = 0;
    virtual Rpm GetMaxRPM() const = 0;
    virtual Rpm GetMinRPM() const = 0;
    virtual Rpm GetPeakTorqueRPM() const = 0;
    virtual Rpm GetPerfectShiftMinRPM(GearID gear) const = 0;
    virtual Rpm GetPerfectShiftMaxRPM(GearID gear) const = 0;
    virtual float GetTorqueRatio() const = 0;
    virtual void MatchSpeed(float speed) = 0;
    virtual float GetNOSCapacity() const = 0;
    virtual bool IsNOSEngaged() const = 0;
    virtual float GetNOSPressure() const = 0;
    virtual Lbs GetNOSFlowRate() const = 0;
    virtual float GetNOSBoost() const = 0;
    virtual bool HasNOS() const = 0;
    virtual void ChargeNOS() = 0;
    virtual int GetNOSNumStages() const = 0;
    virtual void SetAttributes(Attrib::Gen::pvehicle &attributes) = 0;
    virtual Hp GetMaxHorsePower() const = 0;
    virtual Hp GetMinHorsePower() const = 0;
    virtual Hp GetHorsePower() const = 0;
    virtual float GetThrottle() const = 0;
    // An engine without traction control need not answer these.
    virtual bool IsTractionControlOn() const { return false; }
    virtual int GetTractionControlLevel() const { return 0; }
    virtual void SetTractionControlLevel(int) {}
    virtual float GetEngineTemperature() const { return 0.0f; }
};

// The parameter block of the engine behaviour: nothing beyond its type.
struct EngineParams : Sim::Param {
    EngineParams() : Sim::Param(TypeName(), this) {}
    static UCrc32 TypeName() {
        static const UCrc32 key(stringhash32("EngineParams"));
        return key;
    }
};
