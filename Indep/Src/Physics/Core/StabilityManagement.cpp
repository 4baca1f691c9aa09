/*
 * Turns one step of the car's motion into brake and drive amounts for single wheels. Compute tests
 * the yaw rate against a ceiling set by the level: above it, the front and rear wheel of one side
 * brake; below it, steering held near full lock with little yaw hands over to UnderSteer. Nothing
 * is remembered here, so the caller has to pass the result's underSteerTimer back in the next
 * State for the hold time to build up.
 */
#include "Physics/Core/StabilityManagement.hpp"

#include "Physics/Core/CoreMath.hpp"

#include <cmath>

namespace Physics::Core::StabilityManagement {

namespace {

// These tables are indexed by level; entry 0 is never read, since Compute returns first at level
// 0.
const float overSteerESCFrontBrake[4] = {0.0f, 0.4f, 0.5f, 0.85f};
const float overSteerESCRearBrake[4] = {0.0f, 0.75f, 0.8f, 0.6f};
const float overSteerESCMaxAccAtAccel[4] = {0.0f, 0.85f, 0.65f, 0.45f};
const float overSteerESCMaxAccAtDecel[4] = {0.0f, 0.75f, 0.55f, 0.35f};

void Clear(Result &r) {
    r.isOn = false;
    for (int i = 0; i < 4; ++i) {
        r.brakesAmount[i] = 0.0f;
        r.torqueAmount[i] = 0.0f;
    }
    r.underSteerTimer = 0.0f;
}

void UnderSteer(const State &s, int level, Result &r) {
    const bool frontDrive = s.torqueSplit >= 1.0f;
    // One wheel brakes; at level 3 another is driven.
    int brake, drive;
    if (s.steerInput > 0.0f) {
        brake = frontDrive ? 3 : 1;
        drive = frontDrive ? 0 : 2;
    } else {
        brake = frontDrive ? 2 : 0;
        drive = frontDrive ? 1 : 3;
    }
    r.brakesAmount[brake] = frontDrive ? 0.85f : 0.5f;
    if (level == 3)
        r.torqueAmount[drive] = 1.0f;
    r.isOn = true;
}

} // namespace

void Compute(const State &state, Result &result) {
    const State &s = state;
    // Clearing first means the early return below also zeroes the understeer timer, so the wait
    // starts again.
    Clear(result);
    // The chassis may hold any level; the tables have four.
    const int level = s.level < 0 ? 0 : (s.level > 3 ? 3 : s.level);
    if (level == 0 || s.speed * 3.6f <= 40.0f || std::fabs(s.slipAngle) <= 0.0001f)
        return;
    const float slip = std::fabs(s.slipAngle);
    const float k = std::fabs(s.acceleration) * std::sin(slip) / NonZero(s.speed * std::cos(slip));
    const float yawRateMax =
        s.acceleration > 0.0f ? overSteerESCMaxAccAtAccel[level] : overSteerESCMaxAccAtDecel[level] - k;
    const float yawRateMin = 0.4f - k;
    const float yaw = std::fabs(s.yawRate);
    if (yaw >= yawRateMax) {
        const int front = s.yawRate > 0.0f ? 0 : 1;
        result.brakesAmount[front] = overSteerESCFrontBrake[level];
        result.brakesAmount[front + 2] = overSteerESCRearBrake[level];
        result.isOn = true;
    } else if (std::fabs(s.steerInput) > 0.95f && level >= 2 && yaw < yawRateMin &&
               s.underSteerTimer > 0.7f) {
        UnderSteer(s, level, result);
    }
    // The test above used the incoming timer, so time added here counts from the next step.
    result.underSteerTimer = std::fabs(s.steerInput) > 0.95f ? s.underSteerTimer + s.time : 0.0f;
}

} // namespace Physics::Core::StabilityManagement
