#pragma once
// The driver of a car a local player drives: once per simulation step it
// reads the player's controller actions from the player's action queue into
// the car's controls (gas, brake, hand brake, steering, clutch, nitrous and
// gear changes), before the car's physics reads them. The computer-racer
// side of this driver is not here yet: it reports no AI control.

#include "Input/ActionQueue.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/Behavior.hpp"

class ITransmission;

// Non-zero gives the player's car to the computer from the start.
extern int AIControlPlayerCar;

class AIVehicleHuman : public Behavior,
                       public IInput,
                       public IVehicleAI,
                       public IHumanAI,
                       public IInputPlayer {
public:
    explicit AIVehicleHuman(const BehaviorParams &bp);
    ~AIVehicleHuman() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleHuman".
    static Behavior *Construct(const BehaviorParams &bp);

    void Reset() override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    // IInputPlayer
    void FetchInput() override;
    void ClearInput() override;
    void BlockInput(bool block) override;
    bool IsBlocked() const { return mIOBlocked; }

    // IInput
    void SetControlGas(float gas) override { mControls.gas = gas; }
    float GetControlGas() const override { return mControls.gas; }
    float GetControlSteering() const override { return mControls.steering; }
    void SetControlBrake(float b) override { mControls.brake = b; }
    float GetControlBrake() const override { return mControls.brake; }
    float GetControlHandBrake() const override { return mControls.handBrake; }
    float GetControlOverSteer() const override { return mControls.overSteer; }
    float GetControlClutch() const override { return mControls.clutch; }
    bool GetControlNOS() const override { return mControls.nos; }
    bool IsAutomaticShift() const override { return true; }
    void SetControlHandBrake(float h) override { mControls.handBrake = h; }
    void SetControlSteering(float s) override { mControls.steering = s; }
    void SetControlClutch(float c) override { mControls.clutch = c; }

    // IVehicleAI
    void SetDriverStyle(DriverStyle style) override { mDriverStyle = style; }
    bool GetForceBrakeLightsOn() const override { return false; }

    // IHumanAI
    bool GetAiControl() const override { return bAiControl; }
    void SetAiControl(bool on) { bAiControl = on; }

    ActionQueue *GetActionQueue() const { return mActionQ; }

private:
    struct Controls {
        float gas, brake, handBrake, steering, overSteer, clutch;
        bool nos;
    };
    void ApplyAction(const ActionData &action, int &shift, bool &nos);
    void DoShifting(int shift);
    void GoToGear(GearID gear);

    Controls mControls;
    bool bAiControl;
    ActionQueue *mActionQ;
    float mSteerRight, mSteerLeft;
    float mOverSteer;
    bool mOverSteering;
    float mOverSteerRight, mOverSteerLeft;
    float mGasButton, mBrakeButton, mClutchButton;
    bool mIOBlocked;
    DriverStyle mDriverStyle;
    ITransmission *mTransmission;
};
