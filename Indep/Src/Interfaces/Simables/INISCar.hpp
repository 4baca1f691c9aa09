#pragma once
// What a cinematic drives on a car: the spline chassis's control and the
// engine's cinematic state.

#include "Physics/PhysicsTypes.hpp"
#include "UCOM/UCOM.hpp"
#include "UMath/UMath.hpp"

class INISCarControl : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(INISCarControl)

    explicit INISCarControl(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual float GetBurnout() const = 0;
    virtual void SetBurnout(float speed) = 0;
    virtual void SetBrakeLock(bool front, bool rear) = 0;
    virtual void SetConstraintAngle(Degrees angle) = 0;
    // angle in fractions of a full turn.
    virtual void SetSteering(float angle, float weight) = 0;
    // Places the car where the cinematic has it this frame.
    virtual bool SetNISPosition(const UMath::Matrix4 &position, bool initial, float dT) = 0;
    // Back to neutral controls.
    virtual void RestoreState() = 0;
    // 0 normal, 1 placed exactly, 2 snapped to the road at the next placement.
    virtual void FullAnimationControl(int flag) = 0;
    virtual bool IsUnderFullAnimationControl() const = 0;
    virtual void SetAnimPitch(float dip, float time) = 0;
    virtual void SetAnimRoll(float dip, float time) = 0;
    virtual void SetAnimShake(float dip, float cycleRate, float cycleRamp, float time) = 0;
    virtual float GetAnimPitch() const = 0;
    virtual float GetAnimRoll() const = 0;
    virtual float GetAnimShake() const = 0;
};

// No engine of the game offers it.
class INISCarEngine : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(INISCarEngine)

    explicit INISCarEngine(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void SetNeutralRev(bool on, float throttle, float speed) = 0;
    virtual void RestoreState() = 0;
    virtual void SetNitro(bool on) = 0;
};
