/*
 * Turns the pedal into the engine's throttle, with one CalcThrottle for each race style. Racing
 * holds the current speed while the pedal is in a part-throttle band with good grip, and otherwise
 * shapes the pedal by gear and passes it through DownshiftGuard, which drifting uses too. The hold
 * lives in members shared between calls: the enabled flag marks whether a target speed has been
 * taken.
 */
#include "Physics/Core/Throttle.hpp"

#include "Math/Table.hpp"
#include "Physics/Core/CoreMath.hpp"
#include "Interfaces/Simables/IEngine.hpp"
#include "Physics/PhysicsTypes.hpp"

#include <cmath>

namespace Physics::Core {

namespace {

// The first- and second-gear throttle curves (table_data collections).
constexpr unsigned int kFirstGearThrottle = 0xE3762E23u;
constexpr unsigned int kSecondGearThrottle = 0x379B7231u;

} // namespace

Throttle::Throttle()
    : mCruiseControlError(5, 30.0f), mCruiseControlTargetSpeed(0.0f), mCruiseControlEnabled(false) {}

Throttle::~Throttle() {}

float Throttle::DownshiftGuard(const ThrottleInputs &inputs, float throttle) {
    if (inputs.timeSinceDownshift < 0.2f && inputs.gear >= G_SECOND) {
        const float b = Clamp(inputs.speed / 10.0f, 0.0f, 1.0f);
        // The push grows with speed up to 10: at speed 5, b is 0.5 and a throttle of 0.4 becomes
        // 0.7.
        throttle = std::fmax(throttle, throttle + b * (1.0f - throttle));
    }
    return throttle;
}

ThrottleRacing::ThrottleRacing() : mCurrentThrottle(0.0f) {}

float ThrottleRacing::SpeedHold(const ThrottleInputs &inputs, float dT, bool updateInternals) {
    // The target is taken once, on entry; CalcThrottle drops the flag on leaving, so the next
    // entry takes a new speed.
    if (!mCruiseControlEnabled) {
        mCruiseControlEnabled = true;
        mCruiseControlTargetSpeed = inputs.speed;
    }
    const float error = mCruiseControlTargetSpeed - inputs.speed;
    // A step of no time has no rate to record.
    if (updateInternals && dT > 0.0f)
        mCruiseControlError.Record(error, dT, false, false);
    const float integral = mCruiseControlError.GetErrorIntegral();
    const float derivative = mCruiseControlError.GetErrorDerivative();
    // Above the target speed the error is negative, and the clamp then limits the controller to
    // closing the throttle.
    const float pid = Clamp(error + 0.5f * integral + 0.1f * derivative, 0.0f, 1.0f);
    const float gas = inputs.gasInput;
    float t = pid;
    // Blend with the pedal at the edges of the band.
    if (gas < 0.3f) {
        // At 0.22 and 0.48, the ends of the band, the blend gives the plain pedal; a pedal of 0.26
        // is half hold, half pedal.
        const float b = Clamp((gas - 0.22f) / 0.08f, 0.0f, 1.0f);
        t = b * pid + (1.0f - b) * gas;
    } else if (gas > 0.41f) {
        const float b = Clamp((gas - 0.41f) / 0.07f, 0.0f, 1.0f);
        t = (1.0f - b) * pid + b * gas;
    }
    // The hold fades in with speed: none up to 13, half at 15.5, full from 18.
    const float s = Clamp((inputs.speed - 13.0f) / 5.0f, 0.0f, 1.0f);
    t = (1.0f - s) * gas + s * t;
    return Clamp(t, 0.0f, 1.0f);
}

float ThrottleRacing::CalcThrottle(const ThrottleInputs &inputs, float dT, bool updateInternals) {
    const float gas = inputs.gasInput;
    if (gas > 0.22f && gas < 0.48f && inputs.averageTraction > 0.98f && inputs.gear >= G_SECOND &&
        !inputs.isNosBeingUsed)
        return SpeedHold(inputs, dT, updateInternals);
    mCruiseControlEnabled = false;
    float t = gas;
    if (inputs.gear == G_FIRST)
        t = TableValue(t, kFirstGearThrottle);
    else if (inputs.gear == G_SECOND)
        t = TableValue(t, kSecondGearThrottle);
    return DownshiftGuard(inputs, t);
}

float ThrottleDrag::CalcThrottle(const ThrottleInputs &inputs, float, bool) {
    return inputs.gasInput;
}

float ThrottleDrift::CalcThrottle(const ThrottleInputs &inputs, float, bool) {
    return DownshiftGuard(inputs, inputs.gasInput);
}

} // namespace Physics::Core
