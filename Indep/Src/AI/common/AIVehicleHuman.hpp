#pragma once
// The driver of a car a local player drives. Once per simulation step it
// reads the player's controller actions from the player's action queue
// into the car's controls (steering, pedals, clutch, nitrous, gears and the
// camera buttons), with automatic reverse and the shifting rules, before
// the car's physics reads them. It is also a full computer racer: with AI
// control on (from the start, after the finish or from a script) the same
// object drives the car as the race's opponents do; while the player
// drives, it keeps its drive gates on the car so that the other drivers'
// prediction of it holds.

#include "AI/common/AIVehicleRacecar.hpp"
#include <vector>

#include "Input/ActionQueue.hpp"

// Non-zero gives the player's car to the computer from the start.
extern int AIControlPlayerCar;

class AIVehicleHuman : public AIVehicleRacecar, public IHumanAI, public IInputPlayer {
public:
    explicit AIVehicleHuman(const BehaviorParams &bp);
    ~AIVehicleHuman() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleHuman".
    static Behavior *Construct(const BehaviorParams &bp);

    // Behaviour
    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void Update(float dT) override;

    // IVehicleAI
    float GetSkill() const override { return 1.0f; }
    float GetBaseSkill() const override { return 1.0f; }
    void DriftHelp(const Attrib::Gen::vehicle &attributes, bool isCounterSteering, float prevSpeed,
                   float dT) override;

    // IRacer
    void StartRace(DriverStyle style) override;
    bool GaveHeadStart() const override { return mGaveHeadStart; }

    // IHumanAI
    bool IsPlayerSteering() const override { return !bAiControl; }
    bool GetAiControl() const override { return bAiControl; }
    void SetAiControl(bool on) override;
    void SetWorldMoment(const UMath::Vector3 &position, float radius) override {
        vMomentPosition = position;
        fMomentRadius = radius;
    }
    const UMath::Vector3 &GetWorldMomentPosition() const override { return vMomentPosition; }
    float GetWorldMomentRadius() const override { return fMomentRadius; }
    void ClearWorldMoment() override { fMomentRadius = 0.0f; }
    bool IsFacingWrongWay() const override { return mWrongWay; }
    void ResetVehicle() override;
    void CalculateBestLineSpeeds() override;
    const std::vector<float> &GetBestLineSpeeds() const override { return mBestLineSpeeds; }

    // IInputPlayer
    void BlockInput(bool block) override;
    bool IsBlocked() const override { return mIOBlocked; }
    void FetchInput() override;
    // IInput and IInputPlayer
    void ClearInput() override;

    // IInput
    bool IsLookBackButtonPressed() const override { return mLookBackButton > 0.0f; }
    bool IsPullBackButtonPressed() const override { return mPullBackButton > 0.0f; }
    float GetCameraRotInput() const override { return mCameraRotInput; }
    bool IsWingmanActivationButtonPressed() const override { return mWingmanButton != 0.0f; }
    bool IsAutomaticShift() const override;
    bool IsManualClutch() const override;
    int GetTractionControlSetting() const override;
    int GetStabilityManagmentSetting() const override;
    int GetABSSetting() const override;
    int GetDifficultySetting() const override;

    ActionQueue *GetActionQueue() const { return mActionQ; }

    // Shifting.
    bool GoToGear(GearID desired);
    bool DoShifting(int dir);
    bool SetClutchKick(float kick);
    void DoEarlyDragRaceAutoShift(float dT);
    void DoAutoReverse(float gas, float brake);

    // The driver aids.
    float SteeringAIAssisted_RaceLine(float s);
    float SteeringAIAssisted_TrackBoundaries(float s);
    void DoAutoBraking(float gas, float brake, float clutch);
    float CalcualteAngle_CarHeadingVsRoadForward(int n) const;
    float CalcualteAngle_CarHeadingVsBestRaceline(int n) const;
    float GetDriftForceTimer() const { return mDriftForceTimer; }

private:
    // x and z of the car's forward axis (the collision body's third row).
    float CarForwardX(float &z) const;
    void ApplyAction(int id, float value, bool playerInControl, bool cameraInControl, int &shift, bool &nos);
    void HeadStartCheck(float value);
    void UpdateWrongWay();
    void TrackGates(float dT);
    // The player's option through a data-layer command; -1 without a player.
    template <class Command> int PlayerOption() const;

    bool bAiControl;
    UMath::Vector3 vMomentPosition;
    float fMomentRadius;
    bool mWrongWay;
    ActionQueue *mActionQ;
    float mSteerRight;
    float mSteerLeft;
    float mOverSteer;
    bool mOverSteering;
    float mOverSteerRight;
    float mOverSteerLeft;
    float mGasButton;
    float mBrakeButton;
    float mClutchButton;
    float mClutchKickButton;
    float mLookBackButton;
    float mPullBackButton;
    float mCameraRotInput;
    float mWingmanButton;
    float mTimeSinceStartWithoutGasInput;
    bool mGasInputUsedSinceStart;
    bool mGaveHeadStart;
    bool mIOBlocked;
    float mDriftForceTimer;
    float mDragAutoSteerTargetOffset;
    bool mAutoReverse;
    bool mCompleteStopBefore;
    bool mBrakeReleased;
    bool mBrakeNotPressed;
    std::vector<float> mBestLineSpeeds;
    bool mDragHaveAutoShifted;
    float mDragTimeSinceAutoShift;
};
