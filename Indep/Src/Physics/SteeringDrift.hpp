#pragma once
// The steering of drift events: up to 75 degrees of wheel angle, its own
// counter-steer thresholds, and a drift assist that, once the driver holds a
// counter-steered slide on the throttle, blends a steering controller aiming
// at a target slip angle along the road ahead into the driver's steering.

#include "AI/common/AdaptivePIDControllerSimple.hpp"
#include "Physics/SteeringHuman.hpp"

class SteeringDrift : public SteeringHuman {
public:
    SteeringDrift();

    DriftSteeringStates GetDriftState() const override { return mDriftSteeringState; }
    void Update(const HumanSteeringInputs &in, float dT) override;
    void Reset() override;
    bool CalcFFBSteeringState(FFBSteeringState &state) const override;
    float CalculateSteeringSpeed(const HumanSteeringInputs &in) override;
    float CalculateMaxSteering(const HumanSteeringInputs &in) override;

    // Degrees; holds the driver's steering without a road to follow.
    float AIHelpedSteering(const HumanSteeringInputs &in, float humanSteering, float assistLevel);
    float PIDCalcSteeringDirection(const HumanSteeringInputs &in);
    float CalcVelocityToRoadNetworkAngle(const HumanSteeringInputs &in, UVector3 &roadDir);
    void PIDResetAdaptive();

    Degrees GetDriftTargetSlipAngle() const { return mDriftTargetSlipAngle; }
    float GetNeutralCounterSteer() const { return mNeutralCounterSteer; }
    const PidError &GetDriftSteeringError() const { return mDriftSteeringError; }

private:
    // The assist needs a navigator whose trail holds the cookies it reads.
    bool HasRoad() const;

    Degrees mDriftTargetSlipAngle;
    PidError mDriftSteeringError;
    AdaptivePIDControllerSimple mDriftSteeringErrorAdaptive;
    float mDriftTimer;
    float mExitDriftTimer;
    DriftSteeringStates mDriftSteeringState;
    float mNeutralCounterSteer;
};
