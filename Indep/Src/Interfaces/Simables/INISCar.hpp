#pragma once
// What a cinematic drives on a car: the spline chassis's control and the
// engine's cinematic state.

#include "UCOM/UCOM.hpp"

class INISCarControl : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(INISCarControl)

    explicit INISCarControl(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}

    virtual void SetBurnout(float speed) = 0;
    virtual void SetBrakeLock(bool front, bool rear) = 0;
    virtual void SetConstraintAngle(float degrees) = 0;
    // turn in fractions of a full turn.
    virtual void SetSteering(float turn, float blendWeight) = 0;
    virtual void FullAnimationControl(int control) = 0;
    virtual void SetAnimPitch(float pitch, float time) = 0;
    virtual void SetAnimRoll(float roll, float time) = 0;
    virtual void SetAnimShake(float shake, float rate, float ramp, float time) = 0;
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
