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

// Inline: the tyre step runs it for every wheel every tick.
inline void Compute(const State &state, Result &result) {
    constexpr float torqueRatioABSLowerBound[4] = {0.0f, 0.98f, 0.84f, 0.68f};
    constexpr float torqueRatioABSUpperBound[4] = {0.0f, 1.02f, 0.88f, 0.72f};
    result.brakeTorque = 0.0f;
    result.isABSOn = false;
    // The chassis may hold any level; the tables have four.
    if (state.absLevel <= 0)
        return;
    const int level = state.absLevel > 3 ? 3 : state.absLevel;
    if (state.torqueRatio < -torqueRatioABSLowerBound[level] && state.speed > 0.2f) {
        result.isABSOn = true;
        result.brakeTorque =
            state.idealTorque * (torqueRatioABSLowerBound[level] + torqueRatioABSUpperBound[level]) * 0.5f;
    }
}

} // namespace Physics::Core::AntiBrakeLockSystem
