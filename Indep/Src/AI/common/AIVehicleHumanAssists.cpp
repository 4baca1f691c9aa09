// The player's driver aids: the racing-line and track-boundary steering
// assists, the standstill hold and braking assist, and the drift help.
// Each takes its strength from the car's driver-aid levels.

#include <cmath>

#include "AI/common/AIVehicleHuman.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "UMath/UVector3.hpp"

namespace {

#include "AI/common/AIHumanAssists.inc"

// The lower bound is tested first. A value that is not a number fails both tests and comes back
// unchanged.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Driver-aid levels index 21-entry tables: a level outside them is held to
// the ends.
int AidLevel(const IVehicle *vehicle, DriverAidType type) {
    const int level = vehicle ? vehicle->GetDriverAidLevel(type) : 0;
    return level < 0 ? 0 : (level > 20 ? 20 : level);
}

// The angle of a sine, in turns.
float Revolutions(float s, float limit) {
    // Clamping first keeps a sine that rounding has pushed past 1 from making asin return NaN. The
    // result stays within a quarter turn either way: 0.5 gives 0.0833, and an angle of 150 degrees
    // reads the same as one of 30.
    return std::asin(Clamp(s, -limit, limit)) * 0.159154937f;
}

float Length2(float x, float y) {
    return std::sqrt(x * x + y * y);
}

float Sign(float v) {
    return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
}

UVector3 Unit(const UMath::Vector3 &v) {
    return UVector3(v).Normalize();
}

// The midpoint of a cookie's edges at its centre's height.
UMath::Vector3 CookieMiddle(const NavCookie &c) {
    return UMath::Vector3((c.Left.x + c.Right.x) * 0.5f, c.Centre.y, (c.Left.y + c.Right.y) * 0.5f);
}

// A ratio of a level to its maximum, 0 without a maximum.
float LevelRatio(int level, int max) {
    const float m = static_cast<float>(max);
    // Level 3 of 10 gives 0.3. A level past the maximum gives 1, and a maximum of zero or less
    // gives 0 instead of a division.
    return m > 0.000001f ? Clamp(static_cast<float>(level) / m, 0.0f, 1.0f) : 0.0f;
}

} // namespace

// Returns the x part of the car's forward axis and writes the z part through the reference, so
// callers must make the call in its own statement before they read z. Without a collision body the
// car counts as facing +Z.
float AIVehicleHuman::CarForwardX(float &z) const {
    const ICollisionBody *body = GetCollisionBody();
    if (!body) {
        z = 1.0f;
        return 0.0f;
    }
    const UMath::Matrix4 &m = body->GetMatrix4();
    z = m.v2.z;
    return m.v2.x;
}

// The result is the cross product of the two directions, a sine for unit vectors, and is not
// converted to turns as the racing-line angle is. Its caller here uses only the sign. A gate index
// out of range gives 0, which reads as aligned.
float AIVehicleHuman::CalcualteAngle_CarHeadingVsRoadForward(int n) const {
    if (n < 0 || n >= static_cast<int>(mDriveGates.size()))
        return 0.0f;
    const driveline::road_gate &g = mDriveGates[static_cast<std::size_t>(n)];
    // The gate's direction runs across the road.
    const float rx = -g.direction.y, ry = g.direction.x;
    float fz = 0.0f;
    const float fx = CarForwardX(fz);
    return rx * fz - fx * ry;
}

// Measures the signed angle, in turns, from the car's heading to a point on gate n. Gates are
// flat, so their y is compared with the world's z. Facing +Z with the point 10 to the +x side and
// 10 ahead, the sine is 0.707 and the result 0.125.
float AIVehicleHuman::CalcualteAngle_CarHeadingVsBestRaceline(int n) const {
    if (n < 0 || n >= static_cast<int>(mDriveGates.size()))
        return 0.0f;
    const driveline::road_gate &g = mDriveGates[static_cast<std::size_t>(n)];
    const ICollisionBody *body = GetCollisionBody();
    if (!body)
        return 0.0f;
    const UMath::Vector3 &p = body->GetPosition();
    // The point lies on the gate's own line, cross units along its direction from its position.
    float dx = g.position.x + g.direction.x * g.cross - p.x;
    float dy = g.position.y + g.direction.y * g.cross - p.z;
    float l = Length2(dx, dy);
    // When the car is on the point itself, the floor avoids dividing by zero and the angle comes
    // out as 0.
    l = l < 0.000001f ? 0.000001f : l;
    dx /= l;
    dy /= l;
    float fz = 0.0f;
    const float fx = CarForwardX(fz);
    return Revolutions(dx * fz - fx * dy, 1.0f);
}

// Takes the player's steering and returns it with the pull towards the racing line added. A
// speed-insensitive wheel gets its value back untouched, and every other path is held to -1..1.
float AIVehicleHuman::SteeringAIAssisted_RaceLine(float s) {
    IChassis *chassis = GetSuspension();
    const SteeringType type = chassis ? chassis->GetSteeringType() : kGamePad;
    if (type == kWheelSpeedInsensitive)
        return s;
    const int level = AidLevel(mVehicle, RACELINE_ASSIST);
    if (mVehicle && mVehicle->GetDriverStyle() == STYLE_DRAG && type == kWiiRemote) {
        // While the car stages, each call renews the offset to steer for, and the last one stays
        // in force once staging ends. Without a road navigation that target is simply the car's
        // present offset.
        if (mVehicle->IsDragStaging()) {
            const float offset = GetRoadOffset();
            mDragAutoSteerTargetOffset = offset;
            if (const WRoadNav *nav = GetDriveToNav()) {
                const NavCookie &c = nav->GetCurrentCookie();
                const float w = (Length2(c.Left.x, c.Left.y) + Length2(c.Right.x, c.Right.y)) * 0.5f;
                UMath::Vector3 dim(0.0f, 0.0f, 0.0f);
                if (const IRigidBody *body = GetIOwner()->GetRigidBody())
                    dim = body->GetDimension();
                mDragAutoSteerTargetOffset = Sign(offset) * 0.5f * std::fabs((w + 0.4f + dim.x) / w);
            }
        }
        if (mVehicle->IsDriverAidOn(RACELINE_ASSIST) && !mVehicle->IsDragStaging() &&
            !mVehicle->IsStaging()) {
            const float a = CalcualteAngle_CarHeadingVsRoadForward(5);
            const float e = GetRoadOffset() - mDragAutoSteerTargetOffset;
            // The correction is added only while the heading value and the offset error have
            // opposite signs, so it stops when they agree. With an error of 2 and a table
            // magnitude of 1 it adds -0.1.
            if (a * e < 0.0f)
                s += e * (Tweak_AIAssistedSteering_RaceLine_Magnitude[level] * -0.05f);
        }
        return Clamp(s, -1.0f, 1.0f);
    }
    float m = Tweak_AIAssistedSteering_RaceLine_Magnitude[level];
    if (type == kGamePad) {
        // The assist fades in over small stick deflections and out near full.
        const float u = std::fabs(GetControlSteering());
        // The stick at 0.01 or less gets no help, 0.055 gets half, and 0.1 to 0.9 gets all of it.
        // Past that it falls again, to half at 0.945 and nothing from 0.99.
        if (u < 0.5f)
            m *= Clamp((u - 0.01f) / 0.09f, 0.0f, 1.0f);
        else
            m *= 1.0f - Clamp((u - 0.9f) / 0.0900000334f, 0.0f, 1.0f);
    }
    // With fewer than six gates the angle is 0, so no correction follows.
    float c = CalcualteAngle_CarHeadingVsBestRaceline(5) * m;
    // Steering of 0.13 or less passes without the correction, so the assist never steers for a
    // player who is hardly turning.
    if (std::fabs(s) > 0.13f) {
        // It may cancel the player's steering, never turn it round.
        if (c * s < 0.0f)
            c = Clamp(c, -std::fabs(s), std::fabs(s));
        // Steering of 0.3 against a correction of -0.5 ends at 0, not at -0.2. A correction of the
        // same sign is limited only by the final clamp.
        s += c;
    }
    return Clamp(s, -1.0f, 1.0f);
}

// Eases the steering off when the car is near an edge of the road and also pointing towards it.
// Heading angle and offset share one sign convention, so a positive product of the two means the
// car is heading further out on its own side.
float AIVehicleHuman::SteeringAIAssisted_TrackBoundaries(float s) {
    const WRoadNav *nav = GetDriveToNav();
    const ICollisionBody *body = GetCollisionBody();
    if (!nav || !body)
        return s;
    const NavCookie &cookie = nav->GetCurrentCookie();
    const float Fx = cookie.Forward.x, Fy = cookie.Forward.y;
    float fz = 0.0f;
    const float fx = CarForwardX(fz);
    const UMath::Vector3 &p = body->GetPosition();
    const float h0 = Revolutions(fx * Fy - Fx * fz, 1.0f);
    // The road ahead turning across the heading: the player's line, not ours.
    if (const WRoadNav::Trail *trail = nav->GetCookieTrail()) {
        // Looks at up to six cookies, the fourth to the ninth past the current one, and stops at
        // the end of the trail. One whose direction puts the heading on the other side is enough
        // to leave the steering alone.
        const int from = nav->GetCookieIndex() + 4;
        for (int k = from; k < from + 6 && k < trail->Count(); ++k) {
            const NavCookie &c = trail->Get(k);
            if (Revolutions(fx * c.Forward.y - c.Forward.x * fz, 1.0f) * h0 < 0.0f)
                return s;
        }
    }
    const float width = cookie.RightOffset - cookie.LeftOffset;
    // A cookie of no width has no edges to keep off.
    if (width == 0.0f)
        return s;
    const float dx = p.x - cookie.Centre.x, dy = p.z - cookie.Centre.z;
    const float o = dx * Fy - Fx * dy;
    // Maps the offset to -1 at the left edge, 0 in the middle and 1 at the right edge. With edges
    // at -5 and 5, an offset of 4 gives 0.8.
    const float u = 2.0f * ((o - cookie.LeftOffset) / width - 0.5f);
    // The middle 30 percent towards either edge is a dead zone. From 0.8, 0.5 is left, which makes
    // a correction of 0.025 below.
    const float q = u < 0.0f ? std::fmin(0.0f, u + 0.3f) : std::fmax(0.0f, u - 0.3f);
    const float h = Revolutions(fx * Fy - Fx * fz, 0.999999f);
    float c = Clamp(q * 0.05f, -0.06f, 0.06f);
    // Steering with the same sign as the offset strengthens the correction once it passes about
    // 0.17. At 0.5 the factor is 2, so 0.025 becomes 0.05.
    if (o * s > 0.0f)
        c *= std::fmax(1.0f, std::fabs(s) * 3.0f + 0.5f);
    // A car almost in line with the road gets as little as a fifth of the correction. The full
    // amount applies from 0.016 turns, about 6 degrees.
    c *= std::fmin(1.0f, std::fabs(h) * 50.0f + 0.2f);
    // The correction must point the way the car is heading. If it has the sign of the steering it
    // must also be the smaller, so the subtraction cannot reverse the player: 0.5 less 0.05 leaves
    // 0.45.
    if (c * h > 0.0f && (std::fabs(c) < std::fabs(s) || s * c <= 0.0f))
        s -= c;
    return s;
}

// Does one of two jobs: holds a car that is nearly at rest, or brakes a fast one for the road
// ahead. The hold returns early, so both never act in one call.
void AIVehicleHuman::DoAutoBraking(float gas, float brake, float clutch) {
    ITransmission *box = GetTransmission();
    if (!box || !mVehicle)
        return;
    const int gear = box->GetGear();
    const float v = mVehicle->GetSpeed();
    const float mph = v * 2.23698997f;
    const WRoadNav *nav = GetDriveToNav();
    const float outOfBounds = nav ? nav->GetOutOfBounds() : 0.0f;
    const bool drivingOff = gas > 0.0f && gear != G_NEUTRAL && clutch < 0.99f;
    // Speed is in metres per second and negative when rolling back. Driving off takes gas, a gear
    // and a clutch value below 0.99; until then the hold stays on.
    if (brake <= 0.0f && v <= 1.0f && !drivingOff) {
        // Hold a nearly stopped car.
        if (gear == G_REVERSE)
            SetControlBrake(1.0f - 0.75f * Clamp(-v, 0.0f, 1.0f));
        else if (v < 0.5f)
            SetControlBrake(1.0f - 0.75f * Clamp(v / 0.5f, 0.0f, 1.0f));
        return;
    }
    const int level = AidLevel(mVehicle, BRAKING_ASSIST);
    // The size test also guards the reads of gates 30 and 1 below.
    if (!(mph > 45.0f) || mWrongWay || !(outOfBounds < 0.2f) || mDriveGates.size() < 31)
        return;
    const driveline::road_gate &ahead = mDriveGates[30];
    if (!(ahead.right - ahead.left < 30.0f))
        return;
    const float diff = v - mDriveGates[1].speed;
    const float full = Tweak_BrakingAssist_FullPowerDelta[level];
    const float start = Tweak_BrakingAssist_StartBrakingDelta[level];
    // The braking rises from 0 to 1 between the two speed excesses of the level. With a start of 5
    // and a full value of 15, being 10 too fast gives 0.5. A full value not above the start gives
    // none.
    const float x = full - start > 0.000001f ? Clamp((diff - start) / (full - start), 0.0f, 1.0f) : 0.0f;
    const float b = std::fmax(x, brake);
    // The stronger of player and assist wins, and 0.79 caps either one.
    SetControlBrake(std::fmin(b, 0.79f));
    // The gas drops by the uncapped braking plus 0.12: full gas with braking of 0.5 leaves 0.38.
    if (b > 0.0f)
        SetControlGas(std::fmax(0.0f, gas - b - 0.12f));
}

// Steers a drift along the road by adding acceleration, turning the velocity and damping the spin.
// Slip is in turns, so it is multiplied by 360 to compare with degrees.
void AIVehicleHuman::DriftHelp(const Attrib::Gen::vehicle &attributes, bool isCounterSteering,
                               float prevSpeed, float dT) {
    IRigidBody *body = GetIOwner()->GetRigidBody();
    IChassis *chassis = GetSuspension();
    if (!mVehicle || !body || !chassis)
        return;
    const float curvature = GetRoadCurvature();
    const float slip = mVehicle->GetSlipAngle();
    const float v = mVehicle->GetSpeed();

    // This runs before the drift test, so it takes effect on every call that gets here. It sets
    // the level DoAutoBraking reads: the drift brake level where curvature is exactly 0, none in a
    // bend.
    mVehicle->SetDriverAidLevel(BRAKING_ASSIST, curvature == 0.0f ? chassis->GetDriftDynamicBrakeLevel() : 0,
                                false);
    const int wheels = chassis->GetNumWheelsOnGround();
    const bool drifting = std::fabs(slip) * 360.0f >= 15.0f && wheels >= 3;
    if (!drifting && mDriftForceTimer <= 0.0f)
        return;
    // The added acceleration fades in from 8 to 13 metres per second: at 10.5 it is halved, at 8
    // or less it is gone.
    const float r = Clamp((v - 8.0f) / 5.0f, 0.0f, 1.0f);

    UMath::Vector3 target, roadDir, next, unused;
    if (GetDriftLine(0, 0.0f, 1.0f, target, roadDir)) {
        GetDriftLine(1, 0.0f, 1.0f, next, unused);
    } else {
        target = next = roadDir = UMath::Vector3::kZero;
        if (const WRoadNav *nav = GetDriveToNav()) {
            const WRoadNav::Trail *trail = nav->GetCookieTrail();
            const int k = nav->GetCookieIndex();
            if (trail && k >= 0 && k < trail->Count()) {
                target = CookieMiddle(trail->Get(k));
                next = k + 1 < trail->Count() ? CookieMiddle(trail->Get(k + 1)) : target;
            } else {
                target = next = CookieMiddle(nav->GetCurrentCookie());
            }
            roadDir = UVector3(next) - target;
        }
    }
    roadDir = Unit(roadDir);

    // Slipping with the gas on refills the timer, so the help lasts up to two seconds after the
    // slide ends or the gas is released.
    if (std::fabs(slip) * 360.0f > 15.0f && wheels >= 3 && mGasButton > 0.000001f)
        mDriftForceTimer = 2.0f;
    else
        mDriftForceTimer -= dT;

    // With too few gates the ideal speed is set out of reach, and the speed control never acts.
    const float ideal = mDriveGates.size() >= 2 ? 1.2f * mDriveGates[1].speed : 99999.0f;
    float extra = 0.0f;
    // No step, no rate of change: the speed control sits this one out.
    if (dT > 0.0f) {
        const float a = (v - prevSpeed) / dT;
        // Above the ideal speed any gain is cancelled, then up to 3 more is taken off. Gaining 2
        // at 33 with an ideal of 30 and a full level gives -5.
        if (chassis->IsDriftSpeedControlOn() && v > ideal) {
            if (a > 0.0f)
                extra = -a;
            const float ratio = LevelRatio(chassis->GetDriftSpeedControlLevel(),
                                           mVehicle->GetDriverAidMaxLevel(DRIFT_SPEED_CONTROL));
            extra += Clamp(ideal - v, -3.0f * ratio, 3.0f * ratio);
        } else if (a < 0.0f) {
            const unsigned int n = attributes.Num_DRIFT_EXTRA_THROTTLE_VELOCITY();
            // An empty table adds nothing.
            if (n > 0) {
                // Each table entry covers 20 mph, and the last serves everything above. At 30
                // metres per second, 67 mph, the index is 3.
                unsigned int i = static_cast<unsigned int>(std::fabs(v) * 2.23698997f * 0.05f);
                i = i < n - 1 ? i : n - 1;
                extra = attributes.DRIFT_EXTRA_THROTTLE_VELOCITY(i);
                if (mGasButton < 0.000001f)
                    extra *= 1.0f - GetControlHandBrake();
            }
        }
    }
    const UVector3 forwardAcc = UVector3(roadDir) * extra;

    UVector3 total;
    if (drifting || mDriftForceTimer > 0.0f) {
        const UVector3 u = Unit(body->GetLinearVelocity());
        const float k = 1.0f + 0.5f * Clamp(v / 89.2f, 0.0f, 1.0f);
        const UVector3 d = UVector3(roadDir) - u;
        const float dl = d.Magnitude();
        // The pull turns the travel direction towards the road's, with strength 2 plus twice their
        // difference, times k. At right angles that is about 4.83 k. Equal directions skip the
        // division by zero.
        const UVector3 pull = dl > 0.0f ? d * ((2.0f * dl + 2.0f) * k / dl) : UVector3();
        UVector3 line = (UVector3(next) - mVehicle->GetPosition()) * 0.5f;
        const float ll = line.Magnitude();
        // Half the way to the next point, so a point 8 or more away already gives the limit of 4.
        if (ll > 4.0f)
            line *= 4.0f / ll;
        line *= k;
        total = forwardAcc + pull + line;

        if (chassis->IsDriftGlueToRoadOn()) {
            const WRoadNav *nav = GetDriveToNav();
            const NavCookie *cookie = nav ? &nav->GetCurrentCookie() : nullptr;
            UMath::Vector3 bodyForward, up;
            body->GetForwardVector(bodyForward);
            body->GetUpVector(up);
            const UMath::Vector3 R(cookie ? cookie->Forward.x : 0.0f, bodyForward.y,
                                   cookie ? cookie->Forward.y : 0.0f);
            const UVector3 N = UVector3(R).Cross(up);
            // The velocity is turned only when travel and the drift line lie on opposite sides of
            // the road's direction.
            if (N.Dot(u) * N.Dot(Unit(line)) < 0.0f) {
                const float o = GetRoadOffset();
                const UVector3 V = body->GetLinearVelocity();
                const float v2 = Length2(V.x, V.z);
                const float Fx = cookie ? cookie->Forward.x : 0.0f, Fy = cookie ? cookie->Forward.y : 0.0f;
                // The sine between road and travel on the ground plane. Without a cookie it is 0,
                // so the blend below leaves the velocity as it was.
                const float s = (Fx * V.z - V.x * Fy) / std::fmax(v2, 0.000001f);
                float g = 0.01f;
                if (std::fabs(o) < 4.0f) {
                    const float ratio = LevelRatio(chassis->GetDriftGlueToRoadLevel(),
                                                   mVehicle->GetDriverAidMaxLevel(DRIFT_GLUE_TO_ROAD));
                    g = Clamp(o * ratio, -1.0f, 1.0f);
                }
                float w = s * g * r;
                if ((slip > 0.0f && curvature > 0.0f) || (slip < 0.0f && curvature < 0.0f))
                    w *= 0.05f;
                // Mixes the travel direction with the road's by weight: 0.2 keeps 80 percent of
                // the old one. The height part is put back afterwards, so the turn does not lift
                // or drop the car.
                UVector3 W = (Unit(V) * (1.0f - std::fabs(w)) + UVector3(R) * std::fabs(w)) * V.Magnitude();
                W.y = V.y;
                if ((curvature < 0.0f && o < 0.0f) || (curvature > 0.0f && o > 0.0f)) {
                    const UVector3 change = W - V;
                    // With offset and curvature of the same sign, one call may change the velocity
                    // by at most 0.05.
                    if (change.Magnitude() > 0.05f)
                        W = V + Unit(change) * 0.05f;
                }
                body->SetLinearVelocity(W);
            }
        }
    }

    const UMath::Vector3 &omega = body->GetAngularVelocity();
    // Past 40 degrees of slip, with the spin opposite in sign to the slip, a torque works against
    // the spin: -0.5 gives 3000.
    if (isCounterSteering &&
        ((slip > 0.111111194f && omega.y < 0.0f) || (slip < -0.111111194f && omega.y > 0.0f)))
        body->ResolveTorque(UMath::Vector3(0.0f, -omega.y * 6000.0f, 0.0f));
    body->Accelerate(total * r, dT);
}
