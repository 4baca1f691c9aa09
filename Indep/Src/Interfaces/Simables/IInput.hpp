#pragma once
// Input interfaces of a driven car: the driver's controls, and the objects
// that read a controller into them once per tick (at most four).

#include "UCOM/UCOM.hpp"
#include "UTL/UTLListable.hpp"

class IInputPlayer : public UCOM::IUnknown, public UTL::Listable<IInputPlayer, 4> {
public:
    UCOM_DECLARE_INTERFACE(IInputPlayer)

    explicit IInputPlayer(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IInputPlayer() override {}

    // While blocked the player's controls are dropped.
    virtual void BlockInput(bool block) = 0;
    virtual bool IsBlocked() const { return false; }
    // Reads the player's controller into the car's controls.
    virtual void FetchInput() = 0;
    virtual void ClearInput() = 0;
};

class IInput : public UCOM::IUnknown {
public:
    UCOM_DECLARE_INTERFACE(IInput)

    explicit IInput(UCOM::Object *owner) : UCOM::IUnknown(owner, _IID) {}
    ~IInput() override {}

    // Drops every control value.
    virtual void ClearInput() = 0;
    // 0 to 1.
    virtual float GetControlBrake() const { return 0.0f; }
    virtual float GetControlGas() const { return 0.0f; }
    // -1 (left) to 1.
    virtual float GetControlSteering() const { return 0.0f; }
    virtual bool GetCruiseControl() const { return false; }
    virtual float GetControlOverSteer() const { return 0.0f; }
    virtual bool GetControlNOS() const { return false; }
    virtual float GetControlHandBrake() const { return 0.0f; }
    // 1 with the pedal pressed.
    virtual float GetControlClutch() const { return 0.0f; }
    virtual void SetControlSteering(float) {}
    virtual void SetControlOverSteer(float) {}
    virtual void SetControlGas(float gas) = 0;
    virtual void SetControlBrake(float) {}
    virtual void SetControlNOS(bool) {}
    virtual void SetControlHandBrake(float) {}
    virtual void SetCruiseControl(bool) {}
    virtual void SetControlClutch(float) {}
    virtual bool IsLookBackButtonPressed() const { return false; }
    virtual bool IsPullBackButtonPressed() const { return false; }
    virtual float GetCameraRotInput() const { return 0.0f; }
    virtual bool IsWingmanActivationButtonPressed() const { return false; }
    virtual bool IsAutomaticShift() const { return true; }
    virtual bool IsManualClutch() const { return false; }
    // The player's settings; non-zero switches are on.
    virtual int GetTractionControlSetting() const { return 0; }
    virtual int GetStabilityManagmentSetting() const { return 0; }
    virtual int GetABSSetting() const { return 0; }
    virtual int GetDifficultySetting() const { return 0; }
};
