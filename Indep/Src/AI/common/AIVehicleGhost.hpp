#pragma once
// A car that drives itself in the physics step with its own adaptive PID
// loops (heading and speed) instead of a motion controller, blending its
// steering, gas and brake towards values given from outside.

#include "AI/common/AIVehicle.hpp"
#include "AI/common/AdaptivePIDControllerSimple.hpp"

class AIVehicleGhost : public AIVehicle, public IAIVehicleGhost {
public:
    explicit AIVehicleGhost(const BehaviorParams &bp);
    ~AIVehicleGhost() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "AIVehicleGhost".
    static Behavior *Construct(const BehaviorParams &bp);

    void OnTaskSimulate(float dT) override;
    void Update(float dT) override { AIVehicle::Update(dT); }
    void OnDebugDraw() override {}

    // IAIVehicleGhost
    void SetRemoteControlSteering(float s) override { mRemoteControlSteer = s; }
    void SetRemoteControlThrottling(float g) override { mRemoteControlThrottle = g; }
    void SetRemoteControlBraking(float b) override { mRemoteControlBrake = b; }
    void SetRemoteControlHandBrake(float h) override { mRemoteControlHandBrake = h; }

    float GetThrottleBrake() const { return mThrottleBrake; }

private:
    void SteeringLoop(float dT);
    void SpeedLoop(float dT);

    PidError *mHeadingError;
    AdaptivePIDControllerComplicated *mSteeringController;
    PidError *mVelocityError;
    AdaptivePIDControllerSimple *mThrottleBrakeController;
    float mThrottleBrake;
    float mPrevDesiredSpeed;
    float mRemoteControlSteer;
    float prev_extrapolatedCarSteering;
    float blendSteering;
    float mRemoteControlThrottle;
    float prev_extrapolatedCarGas;
    float blendGas;
    float mRemoteControlBrake;
    float prev_extrapolatedCarBrake;
    float blendBrake;
    float mRemoteControlHandBrake;
    // This step's own steering before the blend.
    float mSteer;
};
