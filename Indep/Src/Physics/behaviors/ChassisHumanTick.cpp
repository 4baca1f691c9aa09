// The player chassis' tick: from the car's snapshot and the driver's
// controls, brakes, transmission, steering, suspension, tyres, stability
// management and aerodynamics, in that order, into forces on the body; with
// brake stands, hand-brake turns, the hold at rest, tripping a sliding car,
// the snap back into grip, a yaw scale, the drag pitch limit and a tail kick.

#include <algorithm>
#include <cmath>

#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Interfaces/Simables/IDamagePhysics.hpp"
#include "Math/Noise.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/SteeringHuman.hpp"
#include "Physics/Wind.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "UMath/UVector3.hpp"
#include "World/common/WCollisionMgr.hpp"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr float kTiny = 1e-6f;
constexpr float kDegrees = 57.2958f;
constexpr float kMph = 2.23699f;

// The surfaces a drifting car counts its wheels on, zero-terminated.
constexpr uint32_t kBandSurfaces[] = {0x19DB2F1Eu, 0x6D30229Bu, 0x35187254u, 0x5121E703u, 0x6CA26F9Bu,
                                      0x7CBF9DDDu, 0x3830BABBu, 0x33DAEB6Eu, 0xA23AD1ECu, 0xA0885033u,
                                      0x6AD7F00Fu, 0x64ED295Du, 0u};

// Several callers pass a dot product through this before acos, since rounding just past 1 would
// make acos return NaN.
float Clamp(float v, float a, float b) {
    return std::min(std::max(v, a), b);
}

UVector3 Row(const UMath::Vector4 &r) {
    return UVector3(r.x, r.y, r.z);
}

UVector3 Unit(const UVector3 &v) {
    const float m = v.Magnitude();
    return m > 0.0f ? v * (1.0f / m) : v;
}

// The rows are the body's axes in world space, so this turns a body vector into a world one
// without moving it; ToLocal is its inverse as long as the rows stay unit length and
// perpendicular.
UVector3 Rotate(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    return Row(m.v0) * v.x + Row(m.v1) * v.y + Row(m.v2) * v.z;
}

UVector3 ToLocal(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    return UVector3(Row(m.v0).Dot(v), Row(m.v1).Dot(v), Row(m.v2).Dot(v));
}

bool IsBand(uint32_t key) {
    for (const uint32_t *k = kBandSurfaces; *k; ++k)
        if (*k == key)
            return true;
    return false;
}

} // namespace

// Scratch values for one tick, zeroed at its start. OnTaskSimulate fills the mode flags and
// speeds, DoSuspension the rest state, earlier wheel count and camber, and DoWheelForces the
// totals that DoTripping and DoSlipToGrip then use.
struct ChassisHuman::Tick {
    int raceType;
    bool dragRace, wheelieRace, driftRace;
    int style;
    bool fourWD, staging, dragStaging;
    float forwardMph, slipRadians;
    bool pitchLimited;
    float roadOffset;
    bool isAtRest;
    // Wheels on the ground before this tick's suspension pass overwrites the count;
    // DoLandingAndHold needs it to see a touchdown.
    unsigned int earlierWheels;
    float camber[4]; // degrees
    UVector3 totalForce, totalTorque;
    bool someForce, touched;
    float catchSum;
    int catchCount;
};

// Copies a surface's values only when the wheel moves onto another collection. Without a
// collection they are read again on each call, so nothing stale is kept.
const ChassisHuman::SurfaceSpecs &ChassisHuman::SurfaceOf(unsigned int w) {
    SurfaceSpecs &s = mSurfaces[w];
    const SimSurface &surface = mWheels[w].GetSurface();
    const Attrib::Collection *c = surface.GetConstCollection();
    if (c != s.surface || !c) {
        s.surface = c;
        s.key = surface.GetCollection();
        s.driveGrip = surface.DRIVE_GRIP();
        s.rollResistance = surface.ROLLING_RESISTANCE();
        s.rugosityAmplitude = surface.RugosityAmplitude();
        s.rugosityFrequency = surface.RugosityFrequency();
        s.percentChanceToCatch = surface.PercentChanceToCatch();
    }
    return s;
}

void ChassisHuman::DoBrakes(const Tick &t, const Chassis::State &state) {
    for (unsigned int w = 0; w < 4; ++w) {
        Physics::Core::Tire::State &tyre = mTireState[w];
        // w / 2 is the axle, 0 in front and 1 behind. A split of 0 drives the rear only, 1 the
        // front only, and anything between drives both: at 0.4 the distances are 0.4 and 0.6.
        const bool driven = std::fabs(static_cast<float>(w / 2) - state.torque_split) > kTiny;
        // The spinning wheels get a brake that grows with speed, from 0 at a standstill towards
        // 0.5 at 10 mph, in place of both the pedal and the stability system.
        if (state.gas_input > 0.8f && state.brake_input > 0.5f && std::fabs(t.forwardMph) < 10.0f && driven) {
            // A brake stand: the driven wheels spin while the others hold.
            tyre.brake = std::fabs(t.forwardMph) * 0.05f;
        } else {
            // A stability amount above zero replaces the pedal value, even when the pedal asks for
            // more.
            tyre.brake = state.brake_input;
            if (mStabilityManagementResult.brakesAmount[w] > 0.0f)
                tyre.brake = mStabilityManagementResult.brakesAmount[w];
        }
        if (w < 2) {
            tyre.eBrake = 0.0f;
        } else {
            tyre.eBrake = state.ebrake_input;
            if (state.ebrake_input > 0.2f && t.slipRadians > EBrake180Yaw && t.forwardMph < EBrake180Speed)
                tyre.eBrake += 0.5f;
        }
    }
}

// Runs before DoTires, so wheel speeds and slips are the previous tick's; the torques it leaves in
// mTireState are what DoTires works with.
void ChassisHuman::DoTransmission(const Tick &t, const Chassis::State &state) {
    Physics::Core::Transmission::State &s = mTransmissionState;
    s.forwardVector = mCollisionBody->GetForwardVector();
    s.upVector = mCollisionBody->GetUpVector();
    s.simulateDriveShaftTorque =
        t.style == STYLE_DRAG && s.torqueSplit < 1.0f && mSuspensionResult.numberOfWheelsOnGround >= 2;
    s.simulateTorqueSteer = t.style == STYLE_DRAG && s.torqueSplit > 0.0f;
    s.driveTorque = state.drive_torque;
    s.engineBrakingTorque = state.engine_braking_torque;
    // A four-wheel-drive car in staging is treated as rear-driven: the front wheels read as not
    // turning and the split drops to 0. DoTires holds the same wheels at zero speed, and the two
    // must agree.
    const bool heldFront = t.staging && t.fourWD;
    for (unsigned int w = 0; w < 4; ++w) {
        const Physics::Core::Tire::Result &r = mTireResult[w];
        s.forwardVelocity[w] = r.forwardVelocity;
        s.lateralVelocity[w] = r.lateralVelocity;
        s.slipRatio[w] = r.slipRatio;
        s.idealTorque[w] = r.idealTorque;
        s.longitudeSlip[w] = r.slip;
        s.angularVelocity[w] = heldFront && w < 2 ? 0.0f : r.angularVelocity;
        s.isOnGround[w] = mWheels[w].GetCompressionValue() > 0.0f;
        s.escTorqueBias[w] = mStabilityManagementResult.torqueAmount[w];
    }
    s.torqueSplit = heldFront ? 0.0f : mHuman.torqueSplit;
    Physics::Core::Transmission::Result result;
    Physics::Core::Transmission::Compute(s, result);
    if (s.simulateDriveShaftTorque)
        mRB->ResolveTorque(result.driveshaftTorqueOnCarBody);
    for (unsigned int w = 0; w < 4; ++w) {
        mTireState[w].driveTorque = result.wheelDriveTorque[w];
        mTireState[w].engineBrakingTorque = result.wheelEngineBrakingTorque[w];
    }
}

// Steering normals and compression still hold the previous tick's values here, since DoSuspension
// runs next.
void ChassisHuman::DoWheels(const Tick &t, const Chassis::State &state) {
    const bool animating = mVehicle && mVehicle->IsAnimating();
    const float vx = std::fabs(state.linear_vel.x), vz = std::fabs(state.linear_vel.z);
    for (unsigned int w = 0; w < 4; ++w) {
        HumanWheel &wheel = mWheels[w];
        // A trailing average of each wheel's heading: every tick closes 8% of the gap, about half
        // of it in eight ticks. DoWheelForces measures the dynamic slip angle against it.
        mMeanPastForward[w] = UVector3(mMeanPastForward[w]) +
                              (UVector3(mSuspensionState.steeringNormal[w]) - mMeanPastForward[w]) * 0.08f;
        bool still;
        // A held wheel is updated with zero velocities. In drag staging the front wheels are
        // always held and the rear ones only in neutral; in gear those follow the car's real
        // motion.
        if (t.dragStaging)
            still = w < 2 || state.gear == G_NEUTRAL;
        else if (animating)
            still = state.gas_input < 0.05f && (state.brake_input > 0.8f || state.ebrake_input > 0.8f) &&
                    vx < 0.4f && vz < 0.4f;
        else
            still = state.driver_class == DRIVER_REMOTE && vx < 0.3f && vz < 0.3f;
        const UMath::Vector3 zero(0.0f, 0.0f, 0.0f);
        wheel.UpdatePosition(still ? zero : state.angular_vel, still ? zero : state.linear_vel, state.matrix,
                             state.world_cog, state.time, mTireState[w].radius, true, state.collider,
                             2.0f * state.dimension.y);
        wheel.SetCompressionValue(std::max(mSuspensionResult.compression[w], 0.0f));
    }
}

void ChassisHuman::DoSuspension(Tick &t, const Chassis::State &state, const UMath::Vector3 &left,
                                const UMath::Vector3 &right) {
    Physics::Core::Suspension::State &s = mSuspensionState;
    const UVector3 up = state.GetUpVector();
    s.vehicleUpVector = up;
    s.vehicleForwardVector = state.GetForwardVector();
    // DoWheelForces sets no force on a removed wheel, so last tick's force would be pushed into
    // the body again without this reset.
    for (HumanWheel &wheel : mWheels)
        wheel.SetForce(UMath::Vector3(0.0f, 0.0f, 0.0f));
    const unsigned int k0 = std::fabs(state.speed) > 80.0f ? 2u : 0u;
    for (unsigned int a = 0; a < 2; ++a) {
        s.shock_specs[a] = mShock_specs[a + k0];
        s.shock_ext_specs[a] = mShock_ext_specs[a + k0];
    }
    const float rearToe = mHuman.toe.At(Bucket(state.speed)).Rear / 360.0f * kTwoPi;
    const float st = std::sin(rearToe), ct = std::cos(rearToe);
    s.steeringNormal[2] = Rotate(state.matrix, UMath::Vector3(st, 0.0f, ct));
    s.steeringNormal[3] = Rotate(state.matrix, UMath::Vector3(-st, 0.0f, ct));
    s.steeringNormal[0] = left;
    s.steeringNormal[1] = right;
    s.time = state.time;
    for (unsigned int w = 0; w < 4; ++w) {
        const UMath::Vector4 &n = mWheels[w].GetNormal();
        const UVector3 g(n.x, n.y, n.z);
        s.groundNormal[w] = g;
        if (!mForcedCompression) {
            s.penetration[w] = n.w;
            s.compression[w] = mSuspensionResult.compression[w];
        } else {
            // With a forced compression the penetration is worked back from it: 0.1 compression
            // and a 0.3 ride height on level ground give -0.2. The tilt factor is clamped so that
            // it does not go negative.
            s.penetration[w] = s.compression[w] - s.ride_height_specs[w / 2] * Clamp(g.Dot(up), 0.0f, 1.0f);
        }
        s.lateralNormal[w] = Unit(g.Cross(s.steeringNormal[w]));
        if (Tweak_SimulateSurfaceTypes) {
            const SurfaceSpecs &surface = SurfaceOf(w);
            if (surface.rugosityAmplitude > kTiny) {
                const float F = surface.rugosityFrequency;
                const UMath::Vector3 &p = mWheels[w].GetPosition();
                s.penetration[w] += surface.rugosityAmplitude * Math::SimplePerlinNoise(F * p.x, F * p.y);
            }
        }
    }
    // A forced compression lasts one tick outside drag races.
    if (!t.dragRace)
        mForcedCompression = false;
    s.mass = state.mass;
    const UMath::Vector4 &gn = mCollisionBody->GetGroundNormal();
    // The cross product with world up has the length of the sine of the ground's tilt, 0.5 at 30
    // degrees. There the car can count as at rest below a speed of 0.15 with gas below 0.1.
    const float slope = UVector3(gn.x, gn.y, gn.z).Cross(UMath::Vector3(0.0f, 1.0f, 0.0f)).Magnitude();
    t.isAtRest = state.speed < 0.2f * slope + 0.05f && mSuspensionResult.numberOfWheelsOnGround == 4 &&
                 state.brake_input + state.ebrake_input > 0.0f && state.gas_input < 0.2f * slope &&
                 UVector3(state.angular_vel).Magnitude() < 0.25f;
    s.isAtRest = t.isAtRest;
    t.earlierWheels = mSuspensionResult.numberOfWheelsOnGround;
    Physics::Core::Suspension::Compute(s, mSuspensionResult);
    Physics::Core::Suspension::Result &r = mSuspensionResult;
    // On its rear wheels alone, a nearly even car gets exactly equal loads, so both rear tyres are
    // computed with the same load.
    if (t.style == STYLE_DRAG && t.wheelieRace && r.numberOfWheelsOnGround == 2 && r.load[0] < kTiny &&
        r.load[1] < kTiny && std::fabs(r.load[2] - r.load[3]) < 200.0f)
        r.load[2] = r.load[3];
    const unsigned int i = Bucket(state.speed);
    const float sinCaster = std::sin(mHuman.caster / kDegrees);
    // Steering leans a front wheel through its caster: straight ahead gives acos(0), so 0 degrees,
    // while 10 degrees of caster and a wheel angle of 30 give about -5.
    const float steer0 = std::acos(sinCaster * std::sin(mSteeringWheelAngles[0])) * kDegrees - 90.0f;
    const float steer1 = std::acos(sinCaster * std::sin(mSteeringWheelAngles[1])) * kDegrees - 90.0f;
    t.camber[0] = mHuman.camberLeft.At(i).Front + steer0;
    // Table camber is mirrored on the right side, so it is subtracted here and negated for the
    // rear; the steering part is not mirrored.
    t.camber[1] = steer1 - mHuman.camberRight.At(i).Front;
    t.camber[2] = mHuman.camberLeft.At(i).Rear;
    t.camber[3] = -mHuman.camberRight.At(i).Rear;
}

void ChassisHuman::DoTires(const Tick &t, const Chassis::State &state) {
    const unsigned int i = Bucket(state.speed);
    const AxlePair mu = mHuman.mu0.At(i);
    const bool safe = mVehicle && mVehicle->GetDriverStyle() == STYLE_DRIFT &&
                      (mSteeringType == kWheelSpeedSensitive || mSteeringType == kWheelSpeedInsensitive ||
                       mSteeringType == kWiiRemote);
    const float throttle = safe ? mThrottleControlSafe.GetValue(state.gas_input)
                                : mHuman.throttleControl->GetValue(state.gas_input);
    const bool animating = mVehicle && mVehicle->IsAnimating();
    const float boost = state.perfect_launch_error > kTiny ? -state.perfect_launch_error : mDragBoost;
    const Physics::Core::Suspension::State &s = mSuspensionState;
    for (unsigned int w = 0; w < 4; ++w) {
        Physics::Core::Tire::State &tyre = mTireState[w];
        const UVector3 g = s.groundNormal[w];
        float slope = 0.0f;
        if (t.style != STYLE_DRIFT) {
            // The angle from acos has no sign; the wheel's forward direction gives it, positive
            // uphill and negative downhill. Drift style skips this and keeps 0.
            slope = std::acos(Clamp(g.y, -1.0f, 1.0f));
            if (!(s.steeringNormal[w].y > 0.0f))
                slope = -slope;
        }
        tyre.slope = slope;
        tyre.angularVelocity = t.staging && t.fourWD && w < 2 ? 0.0f : mTireResult[w].angularVelocity;
        tyre.time = state.time;
        tyre.antiBrakeLockSystemLevel = state.abs_level;
        tyre.gasInput = state.gas_input;
        tyre.brakeInput = state.brake_input;
        tyre.carMass = state.mass;
        tyre.carSpeed = state.speed;
        tyre.carSlipAngle = t.slipRadians;
        tyre.clutchEngaged = state.clutch_engaged != 0.0f;
        tyre.driverStyle = state.driver_style;
        tyre.gear = state.gear;
        float grip = w < 2 ? mu.Front : mu.Rear;
        // Extra grip grows from none at an offset of 0.4 to 35% at 0.8; an offset of 0.6 gives
        // half of it, a factor of 1.175.
        if (IsCornerSaving())
            grip *= 1.0f + 0.35f * Clamp((std::fabs(t.roadOffset) - 0.4f) / 0.4f, 0.0f, 1.0f);
        tyre.staticGrip = grip;
        tyre.throttleControlValue = throttle;
        tyre.camber = t.camber[w] / kDegrees;
        // During drag staging the load is fixed by mass alone, 1471.5 per wheel for a mass of
        // 1000, so suspension movement does not reach the tyres.
        tyre.load = t.dragStaging ? state.mass * 1.4715f : std::max(mSuspensionResult.load[w], 0.0f);
        if (Tweak_SimulateSurfaceTypes) {
            const SurfaceSpecs &surface = SurfaceOf(w);
            tyre.surfaceDriveGrip = surface.driveGrip;
            tyre.surfaceRollResistance = surface.rollResistance * 0.01f;
        } else {
            tyre.surfaceDriveGrip = 1.0f;
            tyre.surfaceRollResistance = 0.0f;
        }
        tyre.groundNormal = g;
        tyre.forwardNormal = s.steeringNormal[w];
        tyre.lateralNormal = s.lateralNormal[w];
        const UVector3 v(mWheels[w].GetVelocity());
        tyre.tireVelocity = t.staging && v.Magnitude() < 0.1f ? UVector3() : v;
        tyre.longitudinal_Fxo = mTireResult[w].longitudinal_Fxo;
        tyre.dragBoost = boost;
        tyre.brakeSpec = mHuman.brakes[w / 2];
        if (state.brake_input > Tweak_BrakeControlBrakeInputLinearMax && state.abs_level == 0) {
            // A locked-wheel stop without anti-lock.
            tyre.brakeSpec *= 5.0f;
            tyre.staticGrip *= 0.8f;
        }
        tyre.isAnimating = animating;
        Physics::Core::Tire::Compute(tyre, mTirePatchState[w], mTireResult[w], &mTirePatchState[w]);
        if (mWheels[w].GetCompressionValue() <= 0.0f)
            mTireResult[w].longitudeForce = mTireResult[w].lateralForce = 0.0f;
    }
}

void ChassisHuman::DoDriftBookkeeping(const Chassis::State &state) {
    mNumberOfWheelsOnBand = 0;
    if (state.driver_style != STYLE_DRIFT)
        return;
    for (unsigned int w = 0; w < 4; ++w) {
        HumanWheel &wheel = mWheels[w];
        wheel.SetAirTime(mSuspensionResult.compression[w] == 0.0f ? wheel.GetAirTime() + state.time : 0.0f);
        if (IsBand(wheel.GetSurface().GetCollection()))
            ++mNumberOfWheelsOnBand;
    }
}

void ChassisHuman::DoWheelForces(Tick &t, const Chassis::State &state, float dT) {
    const UVector3 up = state.GetUpVector();
    const float casterRad = mHuman.caster / kDegrees;
    const float sc = std::sin(casterRad), cc = std::cos(casterRad);
    UVector3 offset[4];
    // Camber and caster move the contact point off the wheel's centre line. At 5 degrees of camber
    // and a radius of 0.35 it shifts 0.0305 sideways and 0.0013 up, before caster adds its part.
    for (unsigned int w = 0; w < 4; ++w) {
        const float th = t.camber[w] / kDegrees;
        const float R = mTireState[w].radius;
        offset[w] = UVector3(std::sin(th), (1.0f - std::cos(th)) + (1.0f - cc), w < 2 ? sc : 0.0f) * R;
    }
    t.someForce = false;
    for (unsigned int w = 0; w < 4; ++w) {
        const Physics::Core::Tire::Result &r = mTireResult[w];
        mTraction[w] = std::max(0.0f, 1.0f - std::fabs(r.slipRatio));
        const UVector3 sn = mSuspensionState.steeringNormal[w];
        const UVector3 ln = mSuspensionState.lateralNormal[w];
        const UVector3 gn = mSuspensionState.groundNormal[w];
        UVector3 v = sn * r.forwardVelocity + ln * r.lateralVelocity;
        const float p = v.Magnitude();
        if (p != 0.0f)
            v = v * (1.0f / p);
        // At a standstill the direction stays zero, acos(0) gives a right angle, and the fade
        // below brings it to 0.
        const float a = std::acos(Clamp(v.Dot(mMeanPastForward[w]), -1.0f, 1.0f));
        const float fade = std::min(p, 1.0f);
        // Below a speed of 1 the angle fades to 0 going forward and to pi going backward: 3.0 at
        // speed 0.5 becomes 3.1416 - 0.1416 * 0.5 = 3.0708.
        mDynamicSlipAngle[w] = a <= kPi / 2.0f ? a * fade : kPi - (kPi - a) * fade;
        UVector3 lat = ln * r.lateralForce;
        // This cross product is the wheel's forward direction laid flat on the ground, so drive
        // and braking do not push into the road.
        UVector3 lon = Unit(ln.Cross(gn)) * r.longitudeForce;
        UVector3 spring = up * mSuspensionResult.springForce[w];
        // A resting car keeps only the vertical spring force: tyre forces and the sideways part of
        // a tilted spring could make it creep down the slope.
        if (t.isAtRest) {
            lat = lon = UVector3();
            spring = UVector3(0.0f, spring.y, 0.0f);
            // Once per wheel, so four times per tick.
            UVector3 av(mRB->GetAngularVelocity());
            // With dT at 0.02 the four passes leave 0.98^4, or 92%, of the speed after one tick.
            av.y *= 1.0f - dT;
            mRB->SetAngularVelocity(av);
            mRB->SetLinearVelocity(UVector3(mRB->GetLinearVelocity()) * (1.0f - dT));
        }
        if (!mWheelRemoved[w]) {
            mWheels[w].SetForce(lat + lon + spring);
            t.someForce = true;
        }
    }
    if (!t.someForce)
        return;
    const UVector3 position = state.GetPosition();
    t.totalForce = UVector3();
    t.totalTorque = UVector3();
    t.touched = false;
    t.catchSum = 0.0f;
    t.catchCount = 0;
    const bool countCatch = Tweak_SimulateSurfaceTypes && !Tweak_RunDyno;
    for (unsigned int w = 0; w < 4; ++w) {
        HumanWheel &wheel = mWheels[w];
        if (!(wheel.GetCompressionValue() > 0.0f))
            continue;
        t.touched = true;
        // The contact point sits below the mount by what is left of the ride height: 0.3 less 0.1
        // compression puts it 0.2 down, plus the camber offset.
        const UVector3 arm =
            UVector3(wheel.GetLocalArm()) +
            UVector3(0.0f, wheel.GetCompressionValue() - mSuspensionState.ride_height_specs[w / 2], 0.0f) +
            offset[w];
        const UVector3 P = Rotate(state.matrix, arm) + position;
        wheel.SetPosition(P);
        // world_cog is an offset from the body's position, so both come off to measure the lever
        // from the centre of gravity.
        const UVector3 lever = P - state.world_cog - position;
        t.totalForce += wheel.GetForce();
        t.totalTorque += lever.Cross(wheel.GetForce());
        if (countCatch) {
            t.catchSum += SurfaceOf(w).percentChanceToCatch;
            ++t.catchCount;
        }
    }
    DoTripping(t, state, dT);
    if (!t.touched)
        return;
    if (mHumanAI && mHumanAI->IsPlayerSteering())
        DoSlipToGrip(t, state, dT);
    // Only the part about the body's up axis is scaled: 1000 with a factor of 1.2 gains 200, and
    // pitch and roll are untouched. The torque DoSlipToGrip added is scaled along with it.
    const float y = up.Dot(t.totalTorque);
    float k = mHuman.yawSpeed.At(Bucket(state.speed));
    if (t.style == STYLE_DRAG)
        k *= 1.6f;
    t.totalTorque += up * (y * k - y);
    mRB->Resolve(t.totalForce, t.totalTorque);
}

// Decides from the surface and the length of a sideways slide whether the car trips. The result is
// a set of offsets that SetCOG takes in the next tick, as it runs before this method.
void ChassisHuman::DoTripping(Tick &t, const Chassis::State &state, float dT) {
    float c = t.catchCount ? t.catchSum / static_cast<float>(t.catchCount) : 0.0f;
    if (t.style == STYLE_DRAG)
        c *= 0.5f;
    else if (t.style == STYLE_DRIFT)
        c *= 0.25f;
    const UMath::Vector4 &n4 = mCollisionBody->GetGroundNormal();
    const UVector3 n(n4.x, n4.y, n4.z);
    const UVector3 v(mRB->GetLinearVelocity());
    const UVector3 ground = v - n * n.Dot(v);
    const bool right = v.Dot(mCollisionBody->GetRightVector()) > 0.0f;
    mTumblingExtraRide = mTumblingExtraSide = mTumblingExtraShift = 0.0f;
    // 0.138889 of a turn is 50 degrees. Up to that angle, or slower than 3 along the ground, the
    // slide is over and its time starts again from 0.
    if (!(ground.Magnitude() >= 3.0f) || !(std::fabs(state.slipangle) > 0.138889f)) {
        mSlidingSideWays = 0.0f;
        return;
    }
    mSlidingSideWays += dT;
    if (!(mSlidingSideWays >= 0.1f))
        return;
    // A 50% chance gives a threshold of 0.0693, 10% gives 0.0105. The cut near 100 keeps log away
    // from 0.
    const float T = c >= 99.9999f ? 1.0f : -0.1f * std::log(1.0f - c / 100.0f);
    // From one second on the draw is fixed at 1, so outside drift style the time alone decides; in
    // drift style only a threshold of at least 1 or the override still trips the car.
    const float x = mSlidingSideWays < 1.0f ? bRandom(1.0f) : 1.0f;
    const bool trips = x <= T || (mSlidingSideWays >= 1.0f && t.style != STYLE_DRIFT) || bAICatchOverride;
    // A slide that does not trip keeps counting: a surface without a
    // chance to catch trips the car after a second of it.
    if (!trips)
        return;
    const UMath::Vector3 &d = mRB->GetDimension();
    mTumblingExtraRide = d.y;
    mTumblingExtraSide = right ? d.x : -d.x;
    mTumblingExtraShift = 0.0f;
    // Holding the time at 1 makes the next tick trip again as well, outside drift style, for as
    // long as the slide lasts.
    mSlidingSideWays = 1.0f;
}

// A slide past outOfGripAngle arms the band. Coming back to backInGripAngle with little rear slip
// fires it once, for slipToGripTime. It can fire again only after the time has run out, the angle
// has been small and a new slide has armed it.
void ChassisHuman::DoSlipToGrip(Tick &t, const Chassis::State &state, float dT) {
    RubberBand &b = mRubberBand;
    const float a = std::fabs(state.slipangle * 360.0f);
    const float s = Clamp(std::fabs(state.speed) / 50.0f, 0.0f, 1.0f);
    // Strength blends with speed: at 25, half of each end gives 1.775e8, and from 50 on it stays
    // at 3.5e8, before the car's own factor.
    const float K = mHuman.slipToGripStrength * ((1.0f - s) * 5e6f + s * 3.5e8f);
    const float q = (std::fabs(mTireResult[2].slipRatio) + std::fabs(mTireResult[3].slipRatio)) / 2.0f;
    if (b.timeDoingRubberBand > 0.0f) {
        b.timeDoingRubberBand -= dT;
    } else if (a > mHuman.outOfGripAngle) {
        b.allowRubberBand = true;
    } else if (b.startedRubberBand) {
        b.allowRubberBand = b.startedRubberBand = false;
    }
    if (a <= mHuman.backInGripAngle && q <= 0.18f && b.allowRubberBand && !b.startedRubberBand) {
        b.timeDoingRubberBand = mHuman.slipToGripTime;
        b.startedRubberBand = true;
    }
    // slipangle is in turns, so a steering input of 1 weighs as much as 0.36 degrees of slip.
    if (b.timeDoingRubberBand > 0.0f)
        t.totalTorque.y += K * (state.slipangle + state.steer_input * 0.001f) * dT;
}

void ChassisHuman::DoLandingAndHold(const Tick &t, const Chassis::State &state) {
    const float delta = mSuspensionResult.maxDelta;
    // Body and wheels are raised by the same amount, so their distance stays as the suspension
    // left it.
    if (delta > 0.0f) {
        for (HumanWheel &wheel : mWheels)
            wheel.SetPosition(UVector3(wheel.GetPosition()) + UMath::Vector3(0.0f, delta, 0.0f));
        mRB->ModifyYPos(delta);
    }
    if (mSuspensionResult.numberOfWheelsOnGround > 0 && t.earlierWheels == 0) {
        // Touching down takes half the yaw and roll out; pitch stays.
        UMath::Matrix4 m;
        mRB->GetMatrix4(m);
        // The halving is done in body axes, where y is yaw and z roll; on world axes a tilted car
        // would lose some pitch too.
        UVector3 local = ToLocal(m, mRB->GetAngularVelocity());
        local.y *= 0.5f;
        local.z *= 0.5f;
        mRB->SetAngularVelocity(Rotate(m, local));
    }
    if (state.brake_input > 0.8f && state.gas_input < 0.05f && mRB->GetSpeed() < 0.35f) {
        bool still = true;
        for (const Physics::Core::Tire::State &tyre : mTireState)
            still = still && std::fabs(tyre.angularVelocity) < 0.1f;
        if (still) {
            mRB->SetLinearVelocity(UMath::Vector3(0.0f, 0.0f, 0.0f));
            // The wheel speed is cleared in the result too, because DoTires starts from that copy
            // in the next tick.
            for (unsigned int w = 0; w < 4; ++w)
                mTireState[w].angularVelocity = mTireResult[w].angularVelocity = 0.0f;
        }
    }
}

void ChassisHuman::DoAero(const Chassis::State &state) {
    Physics::Core::Aerodynamics::State &a = mAeroState;
    a.windVelocity = mWind->GetMaxSpeed() > kTiny && state.speed > 1.0f ? UMath::Vector3(mWind->GetVelocity())
                                                                        : UMath::Vector3(0.0f, 0.0f, 0.0f);
    a.gasInput = state.gas_input;
    a.carSpeed = state.speed;
    a.linearVelocity = state.linear_vel;
    a.angularVelocity = state.angular_vel;
    a.carLocalVelocity = state.local_vel;
    a.centerOfGravity = state.cog;
    a.groundEffect = state.ground_effect;
    a.bodyMatrix = state.matrix;
    a.slipAngle = state.slipangle;
    a.driver_style = static_cast<float>(state.driver_style);
    a.deltaHeightSlope = 0.00635f;
    a.bodyRideHeight = mSuspensionResult.bodyRideHeight;
    a.frontToRearHeightRatio = mSuspensionResult.frontToRearHeightRatio;
    a.aeroFrontZ = mWheels[0].GetLocalArm().z;
    a.aeroRearZ = mWheels[2].GetLocalArm().z;
    // Hands the last tick's timer back to Compute; the result struct holds it between ticks.
    a.liftTimer = mAeroResult.liftTimer;
    a.dT = state.time;
    // Without a damage-physics behaviour the coefficients are the car's own.
    const IDamagePhysics *d = mDamagePhysics;
    const HumanSpecs &h = mHuman;
    a.aeroCoefficient = d ? d->CalcDamagedDownforceCoef(h.aeroCoefficient) : h.aeroCoefficient;
    a.aeroCoefficientMaxGroundEffect =
        d ? d->CalcDamagedDownforceCoef(h.aeroMaxGroundEffect) : h.aeroMaxGroundEffect;
    a.aeroCoefficientMaxLift = d ? d->CalcDamagedDownforceCoef(h.aeroMaxLift) : h.aeroMaxLift;
    a.aeroCoefficient90DegLoss = d ? d->CalcDamagedDownforceCoef(h.aero90DegLoss) : h.aero90DegLoss;
    a.dragCoefficient = d ? d->CalcDamagedDragCoef(h.dragCoefficient) : h.dragCoefficient;
    a.draftingCoefficient = state.drafting_coefficient;
    a.draftedCoefficient = state.drafted_coefficient;
    Physics::Core::Aerodynamics::Compute(a, mAeroResult);
    if (Tweak_DisableAerodynamics)
        return;
    const Physics::Core::Aerodynamics::Result &r = mAeroResult;
    mRB->ResolveForce(r.sideForce, r.sideCenter);
    mRB->ResolveForce(r.downForce, r.downCenter);
    mRB->ResolveForce(r.dragForce, r.dragCenter);
    mRB->ResolveForce(r.windForce, r.windCenter);
    mRB->ResolveTorque(r.dragTorque);
}

void ChassisHuman::DoDrafting(const Tick &t) {
    if (!GRaceStatus::fObj || !Tweak_WantDraftingEffect || t.dragRace || t.driftRace)
        return;
    const GRacerInfo *racer = GRaceStatus::fObj->GetRacerInfo(GetIOwner());
    if (!racer || racer->GetState() != GRacerInfo::kState_Racing)
        return;
    UMath::Vector3 force;
    ComputeDraftingForce(force);
    mRB->Resolve(force, UMath::Vector3(0.0f, 0.0f, 0.0f));
}

void ChassisHuman::DoPitchLimit(const Tick &t) {
    if (!t.pitchLimited)
        return;
    const UVector3 p(mRB->GetPosition());
    const UVector3 f(mCollisionBody->GetForwardVector());
    WCollisionMgr mgr(0);
    mgr.fPrimitiveMask = 3;
    // Road heights one unit ahead and behind give the road's own slope, so the limit is measured
    // against the road and not the horizon.
    UVector3 front = p + f, back = p - f;
    float hf = 0.0f, hb = 0.0f;
    UMath::Vector3 m;
    if (!mgr.GetWorldHeightAtPointRigorous(front, hf, nullptr) ||
        !mgr.GetWorldHeightAtPointRigorous(back, hb, &m))
        return;
    front.y = hf;
    back.y = hb;
    const UVector3 g = Unit(front - back);
    const float pitch = std::acos(Clamp(g.Dot(f), -1.0f, 1.0f));
    const float L = (mGoingBackward ? 4.5f : 10.0f) / kDegrees;
    if (!(pitch > L))
        return;
    UMath::Matrix4 mat;
    mRB->GetMatrix4(mat);
    // Adding tan(L) times a unit normal to the unit road direction tilts it by L where the two are
    // perpendicular: 0.176 for 10 degrees.
    const UVector3 forward = Unit(g + UVector3(m) * std::tan(L));
    const UVector3 rightRow = Row(mat.v0);
    // The right row is kept and up is rebuilt from it, so the correction does not roll the car.
    const UVector3 upRow = forward.Cross(rightRow);
    mat.v1 = UMath::Vector4(upRow.x, upRow.y, upRow.z, 0.0f);
    mat.v2 = UMath::Vector4(forward.x, forward.y, forward.z, 0.0f);
    mRB->SetOrientation(mat);
}

// One snapshot of the car serves all the steps, and their order matters: stability results feed
// the brakes and transmission, those feed the tyres, and the tyres feed the wheel forces. The
// squat, staging and pitch steps place the body after the wheel forces.
void ChassisHuman::OnTaskSimulate(float dT) {
    if (!mCollisionBody || !mRB || !mCollisionBody->IsModeling())
        return;
    Chassis::State state;
    ComputeState(dT, state);
    mWind->Update(dT, state.speed);

    Tick t{};
    t.raceType = GRaceStatus::GetRaceType();
    // Types 16 to 22 are drag races, 19 to 21 among them wheelie races, and 23 to 31 drift races.
    t.dragRace = t.raceType >= 16 && t.raceType < 23;
    t.wheelieRace = t.raceType >= 19 && t.raceType < 22;
    t.driftRace = t.raceType >= 23 && t.raceType < 32;
    t.style = state.driver_style;
    t.fourWD = mHuman.torqueSplit > 0.0f && mHuman.torqueSplit < 1.0f;
    t.staging = mVehicle && mVehicle->IsStaging();
    t.dragStaging = mVehicle && mVehicle->IsDragStaging();
    t.forwardMph = state.local_vel.z * kMph;
    t.slipRadians = state.slipangle * kTwoPi;

    const float f = UVector3(state.linear_vel).Dot(state.GetForwardVector());
    // Between -1 and 1 the last direction is kept, so it does not flicker around a standstill.
    if (f < -1.0f)
        mGoingBackward = true;
    else if (f > 1.0f)
        mGoingBackward = false;

    // Unless the dyno runs, a wheelie race going forward is left out, so the nose may rise there.
    t.pitchLimited = Tweak_RunDyno || (t.style == STYLE_DRAG && GetNumWheelsOnGround() >= 1 &&
                                       (!t.wheelieRace || mGoingBackward));
    SetCOG(state, t.pitchLimited ? 4.0f : 0.0f, mTumblingExtraRide, mTumblingExtraSide, mTumblingExtraShift);

    t.roadOffset = mVehicleAI ? mVehicleAI->GetRoadOffset() : 0.0f;
    const float steering = mSteering ? mSteering->GetSteering() : 0.0f;
    // Needs the rear wheels slipping the same way, hence the product of their angles. DoTires
    // turns the flag into extra grip this tick.
    SetCornerSaving(mSteeringType == kWiiRemote && state.driver_class == DRIVER_HUMAN && mVehicleAI &&
                    t.roadOffset * steering < 0.0f && std::fabs(t.roadOffset) > 0.4f && state.speed > 15.0f &&
                    GetWheelSlipAngle(2) * GetWheelSlipAngle(3) > 0.0f && GetNumWheelsOnGround() >= 3);

    Physics::Core::StabilityManagement::State &sm = mStabilityManagementState;
    sm.speed = state.speed;
    // mPreviousSpeed is written at the very end of the tick, so it still holds the last speed
    // here; a zero step gives no acceleration.
    sm.acceleration = dT > 0.0f ? (state.speed - mPreviousSpeed) / dT : 0.0f;
    sm.time = dT;
    sm.slipAngle = t.slipRadians;
    sm.yawRate = state.angular_vel.y;
    sm.steerInput = state.steer_input;
    sm.underSteerTimer = mStabilityManagementResult.underSteerTimer;
    Physics::Core::StabilityManagement::Compute(sm, mStabilityManagementResult);

    DoBrakes(t, state);
    DoTransmission(t, state);
    UMath::Vector3 right, left;
    // DoSteering hands out right before left, while DoSuspension takes left before right; the
    // types are the same, so a mix-up would compile.
    DoSteering(state, right, left, dT);
    DoWheels(t, state);
    DoSuspension(t, state, left, right);
    DoTires(t, state);
    DoDriftBookkeeping(state);
    DoWheelForces(t, state, dT);
    DoLandingAndHold(t, state);
    if (mForcedCompression && t.dragRace)
        DoStagingSquat(state);
    DoAero(state);
    DoDrafting(t);
    if (t.dragStaging)
        DoStaging(dT);
    else if (mDragStgHasPreStagingAngle)
        DoStagingRelease();
    DoPitchLimit(t);

    if (mSteering) {
        const bool dynamic = state.gear != G_REVERSE && Tweak_UseNewDynamicSteerRange && mHumanAI &&
                             mHumanAI->IsPlayerSteering();
        mSteering->SetMaximumSteering(dynamic ? SimulateSteeringRangeOutput(state) : 45.0f);
    }
    for (HumanWheel &wheel : mWheels)
        wheel.UpdateTime(dT);
    DoSleep(state);
    Chassis::OnTaskSimulate(dT);
    if (t.style == STYLE_DRIFT && mVehicleAI)
        mVehicleAI->DriftHelp(mVehicleInfo, mSteering && mSteering->IsCounterSteering(), mPreviousSpeed, dT);
    FishTailEnhancer(state, mHuman.extraFishTailTorque);
    mPreviousSpeed = state.speed;
}

void ChassisHuman::FishTailEnhancer(const Chassis::State &state, float torque) {
    if (torque < kTiny)
        return;
    const float q = (mTireResult[2].slipRatio + mTireResult[3].slipRatio) / 2.0f;
    const float b = (mTireResult[2].slipAngle + mTireResult[3].slipAngle) / 2.0f * kDegrees;
    bool allDown = true;
    for (const HumanWheel &w : mWheels)
        allDown = allDown && w.GetCompressionValue() > 0.0f;
    if (q > 1.5f && std::fabs(b) < 8.0f && state.gas_input > 0.99f && allDown &&
        !(mTransmissionState.torqueSplit > 0.0f)) {
        float d;
        // While the rear slip angle is below 3 degrees, a steering input picks the side. Otherwise
        // the kick goes against the sign of that angle, and an angle of 0 kicks positive.
        if (b < 3.0f && std::fabs(state.steer_input) > kTiny)
            d = state.steer_input > 0.0f ? 1.0f : -1.0f;
        else
            d = b <= 0.0f ? 1.0f : -1.0f;
        // A kick in the same direction may repeat every tick and sets the timer back to 1; the
        // other direction has to wait until the timer has run out.
        if (d == mExtraFishTailDirection || mExtraFishTailTimer <= 0.0f) {
            mRB->ResolveTorque(UVector3(mCollisionBody->GetUpVector()) * (torque * d));
            mExtraFishTailDirection = d;
            mExtraFishTailTimer = 1.0f;
        }
    }
    if (mExtraFishTailTimer > 0.0f)
        mExtraFishTailTimer -= state.time;
}
