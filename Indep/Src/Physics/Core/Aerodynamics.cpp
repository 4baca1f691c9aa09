/*
 * Turns one State of a car into drag, downforce or lift, side and wind forces, the world-space
 * points they act at and a spin-damping torque. Compute splits on groundEffect: an airborne body
 * gets drag per face and a push down, a grounded one road drag and a coefficient shaped by ride
 * height and slip. That coefficient times squared speed is the down value Centres and Forces
 * share, so it has to be found first. The lift hold lasts across calls through liftTimer, read
 * from State and written to Result.
 */
#include "Physics/Core/Aerodynamics.hpp"

#include "Physics/Core/CoreMath.hpp"

#include <cmath>
#include <cstring>

float Tweak_DownForceStableHeightRangePercentage = 0.1f;
float Tweak_FrontToRearHeightRatioLiftMin = 1.2f;
float Tweak_FrontToRearHeightRatioLiftMax = 1.55f;
float Tweak_FrontTorRearHeifhtRatioLiftMinHeightRatio = 0.3f;
bool Tweak_UseFrontToRearHightRatioEffectOnLift = true;
float Tweak_FlyingCarAeroCoefficient = 3.0f;
float Tweak_LiftAeroCenter = 60.0f;
float Tweak_WindAeroCoefficient = 10.0f;
float Tweak_WindAeroCenter = 65.0f;
float Tweak_PlaneDynamics = 0.0f;
float OffThrottleDragCenterHeight = -0.1f;
bool Tweak_ShowDebugAeroForces = false;

namespace Physics::Core::Aerodynamics {

namespace {

using UMath::Vector3;

// Scales pi/2 radians to 1, so the pitch in Centres runs from -1 to 1.
constexpr float kQuarterTurnsPerRadian = 4.0f / 6.2831855f;
constexpr int kHighSpeedStyle = 3;

float Dot(const Vector3 &a, const Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const Vector3 &v) {
    return std::sqrt(Dot(v, v));
}

// The matrix rows are the body axes in world space, so a dot product with row i gives a world
// vector's component along that axis.
Vector3 Row(const UMath::Matrix4 &m, int i) {
    const UMath::Vector4 &r = i == 0 ? m.v0 : (i == 1 ? m.v1 : m.v2);
    return Vector3(r.x, r.y, r.z);
}

// A body-frame direction in world axes.
Vector3 ToWorld(const UMath::Matrix4 &m, const Vector3 &v) {
    return Vector3(v.x * m.v0.x + v.y * m.v1.x + v.z * m.v2.x, v.x * m.v0.y + v.y * m.v1.y + v.z * m.v2.y,
                   v.x * m.v0.z + v.y * m.v1.z + v.z * m.v2.z);
}

// A body-frame point in world space.
Vector3 ToWorldPoint(const UMath::Matrix4 &m, const Vector3 &p) {
    const Vector3 d = ToWorld(m, p);
    return Vector3(d.x + m.v3.x, d.y + m.v3.y, d.z + m.v3.z);
}

// Between the rear and the front aero points, by percent.
float AeroZ(const State &s, float percent) {
    return s.aeroRearZ + (s.aeroFrontZ - s.aeroRearZ) * 0.01f * percent;
}

void TumblingDrag(const State &s, Result &r) {
    const float width = s.carBodyDimension.x;
    const float height = s.carBodyDimension.y;
    const float length = s.carBodyDimension.z;
    // Entry i is the area of the face that body axis i points through, so x, the width axis, meets
    // height times length.
    const float area[3] = {height * length, width * length, width * height};
    // The floor keeps the division below from being 0/0 for a body at rest.
    const float speed = std::fmax(Length(s.linearVelocity), 1e-6f);
    Vector3 drag(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const Vector3 row = Row(s.bodyMatrix, i);
        const float d = Dot(row, s.linearVelocity);
        // Squaring d loses its sign, which Sign(d) restores so that the force opposes the motion.
        // The ratio fades a face out as it turns from the airflow: at 10 straight along an axis
        // with area 2, f is -0.33 * 1 * 100 * 2 = -66.
        const float f = -Sign(d) * 0.33f * (std::fabs(d) / speed) * d * d * area[i];
        drag = Vector3(drag.x + f * row.x, drag.y + f * row.y, drag.z + f * row.z);
    }
    r.dragForce = drag;
    // Spin damping about each body axis.
    const Vector3 w(Dot(Row(s.bodyMatrix, 0), s.angularVelocity),
                    Dot(Row(s.bodyMatrix, 1), s.angularVelocity),
                    Dot(Row(s.bodyMatrix, 2), s.angularVelocity));
    const float rx = length * 0.5f;
    const float rz = width * 0.5f;
    const float rx4 = rx * rx * rx * rx;
    const float rz4 = rz * rz * rz * rz;
    const Vector3 torque(-Sign(w.x) * 2.0f * rx4 * w.x * w.x * width,
                         -Sign(w.y) * 2.0f * rx4 * w.y * w.y * height,
                         -Sign(w.z) * 2.0f * rz4 * w.z * w.z * length);
    r.dragTorque = ToWorld(s.bodyMatrix, torque);
}

void RoadDrag(const State &s, Result &r) {
    // The larger share counts, not the sum: 0.3 and 0.5 leave half the drag. The clamp stops a
    // share above 1 from turning drag into thrust.
    const float drafting = Clamp(1.0f - std::fmax(s.draftingCoefficient, s.draftedCoefficient), 0.0f, 1.0f);
    // Closing the throttle doubles the drag.
    const float k = -s.carSpeed * s.dragCoefficient * drafting * (2.0f - s.gasInput);
    r.dragForce = Vector3(s.linearVelocity.x * k, s.linearVelocity.y * k, s.linearVelocity.z * k);
    r.dragTorque = Vector3(0.0f, 0.0f, 0.0f);
}

void Drag(const State &s, bool airborne, Result &r) {
    if (airborne)
        TumblingDrag(s, r);
    else
        RoadDrag(s, r);
    Vector3 centre = s.centerOfGravity;
    // Shifted in body axes, before the move to world space. With the throttle closed the drag acts
    // 0.1 below the centre of gravity, which tips the nose down.
    if (s.groundEffect >= 0.5f)
        centre.y += OffThrottleDragCenterHeight * (1.0f - s.gasInput);
    r.dragCenter = ToWorldPoint(s.bodyMatrix, centre);
}

float Coefficient(const State &s, bool airborne, Result &r) {
    float c = Tweak_FlyingCarAeroCoefficient;
    if (!airborne) {
        // The initialiser is positional and its members are all floats, so a changed order in
        // CoefficientInputs would still compile and mix up the values.
        const CoefficientInputs in{s.aeroCoefficient,
                                   s.aeroCoefficientMaxGroundEffect,
                                   s.aeroCoefficientMaxLift,
                                   s.aeroCoefficient90DegLoss,
                                   s.groundEffectHeightRatio,
                                   s.liftHeightRatio,
                                   s.minHeightAtRest,
                                   s.bodyRideHeight,
                                   s.bodyRideHeightNoDownforce,
                                   s.frontToRearHeightRatio,
                                   s.slipAngle};
        c = DownforceCoefficient(in);
        // Reaching the lift limit starts a 0.4 s hold. While a hold already runs for the
        // high-speed style, the countdown below overwrites this value.
        if (std::fabs(c - s.aeroCoefficientMaxLift) < 0.1f)
            r.liftTimer = 0.4f;
    }
    // The high-speed style holds lift for a moment once it is reached.
    if (s.liftTimer > 0.0f && s.driver_style == static_cast<float>(kHighSpeedStyle)) {
        // The weight falls from 1 to 0 as the timer runs out: with 0.2 s left, c lies halfway
        // between its own value and the lift limit.
        const float w = Clamp(s.liftTimer / 0.4f, 0.0f, 1.0f);
        c = c * (1.0f - w) + s.aeroCoefficientMaxLift * w;
        r.liftTimer = s.liftTimer - s.dT;
    }
    return c;
}

void Centres(const State &s, bool airborne, float down, float side, Result &r) {
    Vector3 downCentre = s.centerOfGravity;
    Vector3 sideCentre = s.centerOfGravity;
    Vector3 windCentre = s.centerOfGravity;
    if (down > 1e-6f || std::fabs(side) > 1e-6f) {
        if (!airborne) {
            sideCentre.z = AeroZ(s, s.aeroCG);
            downCentre.z = down >= 0.0f ? sideCentre.z : AeroZ(s, Tweak_LiftAeroCenter);
        } else if (s.carSpeed > 0.0f && Tweak_PlaneDynamics > 0.0f) {
            const Vector3 &v = s.carLocalVelocity;
            // Falling along the body's own down axis makes the pitch positive and moves the centre
            // towards the front point; rising moves it to the rear. At 45 degrees the pitch is
            // 0.5, half the way when Tweak_PlaneDynamics is 1.
            const float pitch = std::atan2(-v.y, std::fabs(v.z)) * kQuarterTurnsPerRadian;
            const float cz = s.centerOfGravity.z;
            downCentre.z =
                cz + (pitch > 0.0f ? s.aeroFrontZ - cz : cz - s.aeroRearZ) * pitch * Tweak_PlaneDynamics;
            sideCentre = downCentre;
        }
    }
    if (!airborne)
        windCentre.z = AeroZ(s, Tweak_WindAeroCenter);
    r.downCenter = ToWorldPoint(s.bodyMatrix, downCentre);
    r.sideCenter = ToWorldPoint(s.bodyMatrix, sideCentre);
    r.windCenter = ToWorldPoint(s.bodyMatrix, windCentre);
}

void Forces(const State &s, bool airborne, float down, float side, Result &r) {
    if (airborne) {
        // A push straight down, whatever the attitude.
        r.downForce = Vector3(0.0f, -down, 0.0f);
        r.sideForce = Vector3(0.0f, 0.0f, 0.0f);
        r.windForce = Vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    // The push follows the car's own axes, so it stays square to a banked road; a negative down
    // value becomes lift.
    r.downForce = ToWorld(s.bodyMatrix, Vector3(0.0f, -down, 0.0f));
    r.sideForce = ToWorld(s.bodyMatrix, Vector3(side, 0.0f, 0.0f));
    // Length times vector makes the force grow with the square of the wind: speed 3 gives 3 * 10 *
    // 3 = 90.
    const float wind = Length(s.windVelocity) * Tweak_WindAeroCoefficient;
    r.windForce = Vector3(s.windVelocity.x * wind, s.windVelocity.y * wind, s.windVelocity.z * wind);
}

} // namespace

float DownforceCoefficient(const CoefficientInputs &in) {
    float c = in.aeroCoefficient;
    const float m = in.minHeightAtRest;
    const float h = in.bodyRideHeight;
    // Half the stable band, on either side of the no-downforce height: with m = 1 and that height
    // 1, c is left alone from 0.95 to 1.05.
    const float range = m * Tweak_DownForceStableHeightRangePercentage * 0.5f;
    const float low = in.bodyRideHeightNoDownforce - range;
    const float high = in.bodyRideHeightNoDownforce + range;
    if (h < low) {
        const float full = m * in.groundEffectHeightRatio * 0.01f;
        const float span = low - full;
        // Blend is 1 at the band's edge and 0 at the full-effect height. With low 0.95 and full
        // 0.75, a height of 0.85 gives 0.5, halfway to maxGroundEffect. An empty span gives the
        // full effect at once.
        const float blend = span > 1e-6f ? Clamp((h - full) / span, 0.0f, 1.0f) : 0.0f;
        c += (in.maxGroundEffect - c) * (1.0f - blend);
    }
    if (h > high) {
        const float full = m * in.liftHeightRatio * 0.01f;
        const float span = full - high;
        // Runs the other way, from 0 at the band's edge to 1 at full lift, so an empty span leaves
        // c unchanged.
        const float blend = span > 1e-6f ? Clamp((h - high) / span, 0.0f, 1.0f) : 0.0f;
        c += (in.maxLift - c) * blend;
    }
    const float liftMin = Tweak_FrontToRearHeightRatioLiftMin;
    const float liftMax = Tweak_FrontToRearHeightRatioLiftMax;
    if (Tweak_UseFrontToRearHightRatioEffectOnLift && in.frontToRearHeightRatio > liftMin &&
        h > Tweak_FrontTorRearHeifhtRatioLiftMinHeightRatio * m && c > in.maxLift) {
        const float span = liftMax - liftMin;
        const float blend =
            span > 1e-6f ? Clamp((in.frontToRearHeightRatio - liftMin) / span, 0.0f, 1.0f) : 0.0f;
        // A nose-up ratio of 1.375, midway between 1.2 and 1.55, takes c half the way to maxLift.
        // The test c > maxLift means this step can lower c but not raise it.
        c += (in.maxLift - c) * blend;
    }
    // Slip saturates at a quarter turn, and the cube keeps small angles mild: an eighth of a turn
    // adds 0.125 of loss90. The term is added, so loss90 must be negative to reduce c.
    const float slip = std::fmin(std::fabs(in.slipAngle), 0.25f) / 0.25f;
    return c + in.loss90 * slip * slip * slip;
}

// A cleared state counts as airborne, since groundEffect is 0.
void InitState(State &state) {
    std::memset(static_cast<void *>(&state), 0, sizeof(state));
}

// This clears liftTimer too, which Compute otherwise keeps unless the lift hold sets it.
void InitResultState(Result &result) {
    std::memset(static_cast<void *>(&result), 0, sizeof(result));
}

void Compute(const State &aeroState, Result &aeroResult) {
    const State &s = aeroState;
    const bool airborne = s.groundEffect <= 1e-6f;
    Drag(s, airborne, aeroResult);
    const float c = Coefficient(s, airborne, aeroResult);
    const float speed2 = s.carSpeed * s.carSpeed;
    const float down = speed2 * c;
    // Uses the base coefficient rather than c, so ride height and the lift hold don't alter the
    // side force.
    const float side = -speed2 * s.aeroCoefficient * UMath::Sina(s.slipAngle);
    Centres(s, airborne, down, side, aeroResult);
    Forces(s, airborne, down, side, aeroResult);
}

} // namespace Physics::Core::Aerodynamics
