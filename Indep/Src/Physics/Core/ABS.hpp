#pragma once
// Anti-lock braking: replaces a service brake that would lock the wheel by a
// fixed share of the wheel's grip-limited torque.

namespace Physics::Core::AntiBrakeLockSystem {

struct State {
    float idealTorque;
    float torqueRatio; // service brake torque over the ideal torque
    int absLevel;      // 0 off ... 3; levels beyond act as the nearest
    float speed;
};

struct Result {
    float brakeTorque; // magnitude of the brake torque to apply
    bool isABSOn;
};

void Compute(const State &state, Result &result);

} // namespace Physics::Core::AntiBrakeLockSystem
