/*
 * Replaces a brake torque beyond the level's threshold with a fixed share of the ideal torque, and
 * otherwise leaves a zero torque with the flag off.
 */
#include "Physics/Core/ABS.hpp"

namespace Physics::Core::AntiBrakeLockSystem {

namespace {

const float torqueRatioABSLowerBound[4] = {0.0f, 0.98f, 0.84f, 0.68f};
const float torqueRatioABSUpperBound[4] = {0.0f, 1.02f, 0.88f, 0.72f};

} // namespace

void Compute(const State &state, Result &result) {
    result.brakeTorque = 0.0f;
    result.isABSOn = false;
    // The chassis may hold any level; the tables have four.
    if (state.absLevel <= 0)
        return;
    const int level = state.absLevel > 3 ? 3 : state.absLevel;
    // Braking ratios are negative here: level 2 acts below -0.84 and gives 0.86 of idealTorque,
    // midway between its bounds.
    if (state.torqueRatio < -torqueRatioABSLowerBound[level] && state.speed > 0.2f) {
        result.isABSOn = true;
        result.brakeTorque =
            state.idealTorque * (torqueRatioABSLowerBound[level] + torqueRatioABSUpperBound[level]) * 0.5f;
    }
}

} // namespace Physics::Core::AntiBrakeLockSystem
