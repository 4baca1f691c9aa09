#pragma once
// The four spring-damper units with anti-roll bars: each wheel's compression,
// strut force and tyre load, and the body's ride height. Wheels 0 front left,
// 1 front right, 2 rear left, 3 rear right; settings are per axle.

#include "Physics/PhysicsTypes.hpp"
#include "UMath/UVector3.hpp"

#include <cstdint>

namespace Physics::Core {

// The least alignment of a wheel's road normal with the body's up axis for
// the wheel to stand on the road.
extern float ENABLE_ROLL_STOPS_THRESHOLD;

namespace Suspension {

struct State {
    UVector3 vehicleUpVector;
    UVector3 vehicleForwardVector;
    UVector3 groundNormal[4];
    UVector3 steeringNormal[4];
    UVector3 lateralNormal[4];
    float ride_height_specs[2]; // static compression at ride height
    float travel_specs[2];      // most compression
    float spring_specs[2];
    float progression[2];
    float sway_specs[2];
    float shock_specs[2];     // damping in compression
    float shock_ext_specs[2]; // damping in extension
    float shock_valving[2];   // damper speed above which the damper is digressive
    float shock_digression[2];
    float compression[4]; // of the previous step
    float penetration[4];
    float shockBlowout; // damper force limit in units of the car's weight
    Seconds time;
    bool isAtRest;
    Kg mass;
};

struct Result {
    float springForce[4];
    float compression[4];
    float load[4];
    float sway_stiffness[4];
    float digression[4];
    Meters bodyRideHeight;
    Meters frontToRearHeightRatio;
    uint32_t numberOfWheelsOnGround;
    float maxDelta; // largest compression beyond travel this step
};

// A wheel off the road keeps the load and digression the result holds.
void Compute(const State &suspensionState, Result &suspensionResult);

} // namespace Suspension
} // namespace Physics::Core
