#pragma once
// The aerodynamics of the player's car: drag (less while drafting, more off
// the throttle), downforce that depends on the ride height, nose-up lift,
// side force with slip, a held lift phase for the high-speed style, wind, and
// tumbling drag with a push downwards while airborne.

#include "Physics/PhysicsTypes.hpp"
#include "UMath/UMath.hpp"

extern float Tweak_DownForceStableHeightRangePercentage;
extern float Tweak_FrontToRearHeightRatioLiftMin;
extern float Tweak_FrontToRearHeightRatioLiftMax;
extern float Tweak_FrontTorRearHeifhtRatioLiftMinHeightRatio;
extern bool Tweak_UseFrontToRearHightRatioEffectOnLift;
extern float Tweak_FlyingCarAeroCoefficient;
extern float Tweak_LiftAeroCenter; // percent
extern float Tweak_WindAeroCoefficient;
extern float Tweak_WindAeroCenter; // percent
extern float Tweak_PlaneDynamics;
extern float OffThrottleDragCenterHeight; // metres
extern bool Tweak_ShowDebugAeroForces;

namespace Physics::Core::Aerodynamics {

struct State {
    UMath::Matrix4 bodyMatrix;
    UMath::Vector3 linearVelocity;
    UMath::Vector3 angularVelocity;
    UMath::Vector3 carLocalVelocity;
    UMath::Vector3 centerOfGravity;
    UMath::Vector3 windVelocity;
    UMath::Vector3 carBodyDimension; // width, height, length
    float dragCoefficient;
    float draftingCoefficient; // share of drag removed while drafting
    float draftedCoefficient;  // share of drag removed while drafted
    float aeroCG;              // percent of the way from aeroRearZ to aeroFrontZ
    float aeroCoefficient;
    float liftHeightRatio;
    float bodyRideHeightNoDownforce;
    float frontToRearHeightRatio;
    float aeroCoefficientMaxGroundEffect;
    float aeroCoefficientMaxLift;
    float aeroCoefficient90DegLoss;
    float gasInput;
    float carSpeed;
    float slipAngle; // a fraction of a turn
    float minHeightAtRest;
    float bodyRideHeight;
    float groundEffect; // 1e-6 or less: airborne
    float groundEffectHeightRatio;
    float deltaHeightSlope;
    float aeroFrontZ;
    float aeroRearZ;
    Seconds liftTimer;
    Seconds dT;
    float driver_style;
};

struct Result {
    UMath::Vector3 dragForce;
    UMath::Vector3 dragCenter;
    UMath::Vector3 windForce;
    UMath::Vector3 windCenter;
    UMath::Vector3 downForce;
    UMath::Vector3 downCenter;
    UMath::Vector3 sideForce;
    UMath::Vector3 sideCenter;
    Seconds liftTimer; // kept as it is unless the lift hold sets it
    UMath::Vector3 dragTorque;
};

// What the downforce coefficient of a car on the road depends on.
struct CoefficientInputs {
    float aeroCoefficient;
    float maxGroundEffect;
    float maxLift;
    float loss90;
    float groundEffectHeightRatio; // percent of minHeightAtRest
    float liftHeightRatio;         // percent of minHeightAtRest
    float minHeightAtRest;
    float bodyRideHeight;
    float bodyRideHeightNoDownforce;
    float frontToRearHeightRatio;
    float slipAngle; // a fraction of a turn
};

// The coefficient after ground effect, lift, nose-up lift and slip.
float DownforceCoefficient(const CoefficientInputs &in);

void InitState(State &state);
void InitResultState(Result &result);
void Compute(const State &aeroState, Result &aeroResult);

} // namespace Physics::Core::Aerodynamics
