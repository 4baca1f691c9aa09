#pragma once
// Electronic stability control: brakes single wheels and biases the drive
// torque against oversteer and understeer, by level 0 (off) to 3.

#include "Physics/PhysicsTypes.hpp"

namespace Physics::Core::StabilityManagement {

struct State {
    Mps speed;
    float acceleration; // along the car, negative while slowing
    Seconds time;
    Radians slipAngle;
    int level; // levels beyond 3 act as 3, below 0 as off
    float yawRate;
    float steerInput;
    float torqueSplit;
    float underSteerTimer; // of the previous result
};

struct Result {
    bool isOn;
    float brakesAmount[4];
    float torqueAmount[4]; // the transmission's torque bias next step
    float underSteerTimer;
};

void Compute(const State &state, Result &result);

} // namespace Physics::Core::StabilityManagement
