/*
 * Splits access to the gearbox into three interfaces: its state and shifting in ITransmission,
 * sport shifting in ITiptronic and the perfect launch in IRaceEngine. Each passes its owner and
 * its own _IID to UCOM::IUnknown, so they are told apart by identifier and an owner can carry one
 * without the others.
 */
#pragma once
// The gearbox, its sport shifting and the drag launch (answered by the engine
// behaviour).

#include "Interfaces/Simables/IEngine.hpp"
#include "UCOM/UCOM.hpp"

class ITransmission : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITransmission)

    explicit ITransmission(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ITransmission() override {}

    virtual GearID GetGear() const = 0;
    virtual GearID GetTopGear() const = 0;
    virtual bool Shift(GearID gear) = 0;
    virtual bool IsClutchEngaged() const = 0;
    virtual bool IsGearChanging() const = 0;
    virtual bool IsReversing() const = 0;
    virtual float GetSpeedometer() const = 0;
    virtual float GetMaxSpeedometer() const = 0;
    virtual float GetDriveTorqueAtEngine() const = 0;
    virtual float GetDriveTorque() const = 0;
    // Has a body, unlike the pure virtuals around it: an implementer that does not override it
    // reports no engine braking.
    virtual float GetEngineBrakingTorque() const { return 0.0f; }
    virtual Rpm GetShiftPoint(GearID from, GearID to) const = 0;
    virtual ShiftStatus GetShiftStatus() const = 0;
    virtual ShiftPotential GetShiftPotential() const = 0;
    virtual bool DoClutchKick(float amount) = 0;
    // Optional in the same way; an implementer without a torque split inherits 0.0f.
    virtual float GetTorqueSplit() const { return 0.0f; }
    virtual float GetTotalShiftTime() const = 0;
    virtual ClutchState GetClutchState() const = 0;
    virtual float GetTimeUntilTransition() const = 0;
    virtual float GetClutchPosition() const = 0;
    virtual float GetClutchGrind() const = 0;
    virtual void SetTransmissionOverride(eTransmissionOverride transmissionOverride) = 0;
    virtual eTransmissionOverride GetTransmissionOverride() const = 0;
    virtual float GetPerfectLaunchError() const = 0;
};

class ITiptronic : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(ITiptronic)

    explicit ITiptronic(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~ITiptronic() override {}

    virtual bool SportShift(GearID gear) = 0;
};

// GetPerfectLaunchRange gives two values, the speed as its result and the width through range, so
// a caller must pass a float variable.
class IRaceEngine : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IRaceEngine)

    explicit IRaceEngine(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IRaceEngine() override {}

    // The engine speed of a perfect launch; range receives its width.
    virtual Rpm GetPerfectLaunchRange(float &range) = 0;
};
