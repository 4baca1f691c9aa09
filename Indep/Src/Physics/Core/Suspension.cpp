/*
 * Works out how far each wheel is compressed this step and the strut force and tyre load that
 * follow. Compute sets the anti-roll forces first, from the previous compressions, because Strut
 * adds them to spring and damper. NewCompression then runs for each wheel, and Strut only for one
 * that is compressed and aligned with the road. The resulting compression has to come back as the
 * next State's, since the damper speed is the difference between the two.
 */
#include "Physics/Core/Suspension.hpp"

#include "Physics/Core/CoreMath.hpp"

#include <cmath>

namespace Physics::Core {

float ENABLE_ROLL_STOPS_THRESHOLD = 0.2f;

namespace Suspension {

namespace {

constexpr float kGravity = 9.81f;

// Speed of a change over the step; a step of no time moves nothing.
float PerStep(float delta, float time) {
    return time > 0.0f ? delta / time : 0.0f;
}

void SwayBars(const State &s, Result &r) {
    // The two wheels of an axle get equal and opposite forces: compressions 0.10 and 0.06 at
    // stiffness 1000 give 40 and -40.
    r.sway_stiffness[0] = (s.compression[0] - s.compression[1]) * s.sway_specs[0];
    r.sway_stiffness[1] = -r.sway_stiffness[0];
    r.sway_stiffness[2] = (s.compression[2] - s.compression[3]) * s.sway_specs[1];
    r.sway_stiffness[3] = -r.sway_stiffness[2];
}

float NewCompression(const State &s, Result &r, int wheel, float upDot) {
    // Wheels 0 and 1 map to axle 0, wheels 2 and 3 to axle 1.
    const int a = wheel >> 1;
    const float prev = s.compression[wheel];
    float comp = s.penetration[wheel] + upDot * s.ride_height_specs[a];
    // A fully extended wheel reports how far beyond its travel it lands.
    if (prev == 0.0f)
        r.maxDelta = std::fmax(r.maxDelta, comp - s.travel_specs[a]);
    comp = std::fmax(comp, 0.0f);
    // At rest only part of the change is taken: from 0.10 towards 0.20 in 0.02 s gives 0.10 +
    // 0.037 + 0.005 = 0.142.
    if (s.isAtRest)
        comp = prev + 0.37f * (comp - prev) + 0.001f * PerStep(comp - prev, s.time);
    if (comp > s.travel_specs[a]) {
        r.maxDelta = std::fmax(r.maxDelta, comp - s.travel_specs[a]);
        comp = s.travel_specs[a];
    }
    return comp;
}

float Damper(const State &s, Result &r, int wheel, float comp) {
    const int a = wheel >> 1;
    float v = PerStep(comp - s.compression[wheel], s.time);
    r.digression[wheel] = 0.0f;
    const float valving = s.shock_valving[a];
    if (valving > 1e-6f && s.shock_digression[a] < 1.0f && std::fabs(v) > valving) {
        // Above the valving speed the damper speed grows by a power below 1: valving 0.5, exponent
        // 0.5 and speed 2 give 0.5 * sqrt(4) = 1.
        const float d = valving * std::pow(std::fabs(v) / valving, s.shock_digression[a]);
        r.digression[wheel] = d;
        v = v < 0.0f ? -d : d;
    }
    float damper = v > 0.0f ? v * s.shock_specs[a] : v * s.shock_ext_specs[a];
    if (s.isAtRest)
        damper *= 1.6f;
    if (damper > s.shockBlowout * s.mass * kGravity)
        damper = 0.0f; // a blown damper
    return damper;
}

void Strut(const State &s, Result &r, int wheel, float comp) {
    const int a = wheel >> 1;
    ++r.numberOfWheelsOnGround;
    const float spring = comp * s.spring_specs[a] * (1.0f + comp * s.progression[a]);
    const float damper = Damper(s, r, wheel, comp);
    // The floor of 0 keeps the strut from pulling the wheel and body together.
    r.springForce[wheel] = std::fmax(damper + spring + r.sway_stiffness[wheel], 0.0f);
    const UVector3 &heading = s.steeringNormal[wheel];
    const UVector3 &ground = s.groundNormal[wheel];
    // For unit vectors this is 1 minus the squared dot product, so 1 when they are perpendicular;
    // 0.9 scales the load by 0.6, and below 0.825 the floor of 0.3 holds.
    const float d = heading.Cross(ground).Cross(heading).Dot(ground);
    r.load[wheel] = r.springForce[wheel] * std::fmax(4.0f * d - 3.0f, 0.3f);
}

} // namespace

void Compute(const State &suspensionState, Result &suspensionResult) {
    const State &s = suspensionState;
    Result &r = suspensionResult;
    r.numberOfWheelsOnGround = 0;
    r.bodyRideHeight = 0.0f;
    r.maxDelta = 0.0f;
    SwayBars(s, r);
    float height[4];
    for (int wheel = 0; wheel < 4; ++wheel) {
        const float upDot = Clamp(s.groundNormal[wheel].Dot(s.vehicleUpVector), 0.0f, 1.0f);
        const float comp = NewCompression(s, r, wheel, upDot);
        r.compression[wheel] = comp;
        if (comp > 0.0f && upDot > ENABLE_ROLL_STOPS_THRESHOLD)
            Strut(s, r, wheel, comp);
        else
            r.springForce[wheel] = 0.0f;
        // The lower limit also keeps the rear height, a divisor below, above 0.
        height[wheel] = Clamp(std::fabs(s.ride_height_specs[wheel >> 1] - comp), 0.01f, 10.0f);
    }
    const float front = (height[0] + height[1]) * 0.5f;
    const float rear = (height[2] + height[3]) * 0.5f;
    r.bodyRideHeight = std::fmin(front, rear);
    r.frontToRearHeightRatio = front / rear;
}

} // namespace Suspension
} // namespace Physics::Core
