// Putting a car down on the road, setting its speed or velocity, the
// speeds and slip derived from its body every tick, its heading and the
// off-world test.

#include <cmath>

#include "AI/common/AITarget.hpp"
#include "Generated/Messages/MJumpCut.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Physics/PVehicle.hpp"
#include "Sim/common/SimPacket.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Sim/common/SimUtil.hpp"
#include "World/WorldConn.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventHash.hpp"

namespace {

// Places a car on the ground from the heights under its four wheels, sets its velocity, and
// derives speed, slip, heading and the off-world flag from its body. The setters write the body's
// linear velocity first and then call MatchSpeeds, which brings chassis, engine, local velocities
// and trailer into line. UpdateLocalVelocities is where the stored speeds are read back from the
// body, so mSpeed follows the body rather than the value last asked for. Axes are matrix rows: v0
// to the side, v1 up, v2 forward.
constexpr float kTwoPi = 6.28318530717958647692f;

UMath::Vector3 Plus(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
UMath::Vector3 Minus(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
UMath::Vector3 Times(const UMath::Vector3 &a, float s) {
    return UMath::Vector3(a.x * s, a.y * s, a.z * s);
}
float Dot(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
UMath::Vector3 Cross(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// A vector shorter than 1e-6 has no direction: the fallback is used.
UMath::Vector3 Normalize(const UMath::Vector3 &v, const UMath::Vector3 &fallback) {
    const float len = std::sqrt(Dot(v, v));
    return len > 1.0e-6f ? Times(v, 1.0f / len) : fallback;
}
UMath::Vector3 Row(const UMath::Vector4 &r) {
    return UMath::Vector3(r.x, r.y, r.z);
}
// Axis rows are written with w = 0, the position row with w = 1.
void SetRow(UMath::Vector4 &r, const UMath::Vector3 &v, float w) {
    r = UMath::Vector4(v.x, v.y, v.z, w);
}
// A car-frame vector in the world by the matrix's rows.
UMath::Vector3 ToWorld(const UMath::Matrix4 &m, const UMath::Vector3 &v) {
    return Plus(Plus(Times(Row(m.v0), v.x), Times(Row(m.v1), v.y)), Times(Row(m.v2), v.z));
}

// The ground query of placement and of the off-world test.
bool GroundHeight(const UMath::Vector3 &point, float &height) {
    const WCollisionMgr mgr(0);
    return mgr.GetWorldHeightAtPointRigorous(point, height, nullptr);
}

} // namespace

// Places the car even when it returns false: without ground under the point or under any one wheel
// it goes to resetPos exactly as given. Only a missing body or collision body leaves it untouched.
bool PVehicle::SetVehicleOnGround(const UMath::Vector3 &resetPos, const UMath::Vector3 &initialVec,
                                  bool resetEverything) {
    IRigidBody *body = GetRigidBody();
    if (!body || !mCollisionBody)
        return false;
    bool success = true;
    MJumpCut(GetWorldID()).Send(EventSys::Hash32("CameraMessagePort"));

    const UMath::Vector3 dim = body->GetDimension();
    // The ground query starts above the requested point by the body's y dimension, so a point
    // lying right on the road is tested from above it.
    UMath::Vector3 pos(resetPos.x, resetPos.y + dim.y, resetPos.z);
    UMath::Matrix4 mat = Util_GenerateMatrix(initialVec, nullptr);
    // Both velocities are cleared before placing, so the car does not carry its old motion to the
    // new spot.
    body->SetLinearVelocity(UMath::Vector3::kZero);
    body->SetAngularVelocity(UMath::Vector3::kZero);
    // The weight of the car, used below to estimate how far each spring is pressed in at rest.
    const float load = mCollisionBody->GetGravity() * body->GetMass();

    float h = 0.0f;
    if (!GroundHeight(pos, h)) {
        success = false;
        pos = resetPos;
    } else if (!mChassis) {
        // Without a chassis there are no wheels to measure, so the car keeps its heading and rests
        // at the ground height plus its y dimension.
        pos = UMath::Vector3(resetPos.x, h + dim.y, resetPos.z);
    } else {
        const UMath::Vector3 base(resetPos.x, h, resetPos.z);
        UMath::Vector3 axle(0.0f, 0.0f, 0.0f);
        UMath::Vector3 w[4];
        WWorldPos ground(dim.y);
        bool allFound = true;
        for (unsigned int i = 0; i < 4; ++i) {
            const UMath::Vector3 &local = mChassis->GetWheelLocalPos(i);
            const UMath::Vector3 l(local.x, 0.0f, local.z);
            // Adds a quarter of each wheel position, giving the mean of the four in the car's
            // frame. Wheels at z 1.4 and -1.2 give 0.1, the offset taken off again at the end.
            axle = Plus(axle, Times(l, 0.25f));
            w[i] = Plus(ToWorld(mat, l), base);
            ground.FindClosestFace(w[i], true);
            // Raises the wheel point to the height the body will have there at rest. With ground
            // at 10, a y dimension of 0.7, ride height 0.3 and compression 0.1 that is 10.9.
            // Leaving out the compression would set the car too high, and it would drop onto its
            // springs.
            if (ground.OnValidFace())
                w[i].y = dim.y + ground.HeightAtPoint(w[i]) +
                         (mChassis->GetRideHeight(i) - mChassis->GuessCompression(i, load));
            else
                allFound = false;
        }
        if (!allFound) {
            success = false;
            pos = resetPos;
        } else {
            // Wheels 0 and 1 form the front pair, 2 and 3 the rear; 0 and 2 share one side, 1 and
            // 3 the other. The midpoints smooth out a single wheel on a bump.
            const UMath::Vector3 front = Times(Plus(w[0], w[1]), 0.5f);
            const UMath::Vector3 rear = Times(Plus(w[2], w[3]), 0.5f);
            const UMath::Vector3 sideA = Times(Plus(w[0], w[2]), 0.5f);
            const UMath::Vector3 sideB = Times(Plus(w[1], w[3]), 0.5f);
            const UMath::Vector3 forward = Normalize(Minus(front, rear), Row(mat.v2));
            const UMath::Vector3 side0 = Normalize(Minus(sideB, sideA), Row(mat.v0));
            // On uneven ground forward and side0 need not be at right angles. Up is taken
            // perpendicular to both, then side is rebuilt from up and forward, so the three rows
            // form a proper rotation. The order of the factors matters: swapping them turns the
            // axis around.
            const UMath::Vector3 up = Normalize(Cross(forward, side0), Row(mat.v1));
            const UMath::Vector3 side = Normalize(Cross(up, forward), Row(mat.v0));
            SetRow(mat.v0, side, 0.0f);
            SetRow(mat.v1, up, 0.0f);
            SetRow(mat.v2, forward, 0.0f);
            const UMath::Vector3 centre =
                Times(Plus(Times(Plus(front, rear), 0.5f), Times(Plus(sideA, sideB), 0.5f)), 0.5f);
            // The wheels' mean is not the body's origin. The offset between them is turned by the
            // new matrix, not the old one, because the car may now be tilted.
            pos = Minus(centre, ToWorld(mat, axle));
        }
    }
    body->PlaceObject(mat, pos);

    UMath::Matrix4 placed = mat;
    // The packet carries position and rotation in one matrix, so the position goes into the fourth
    // row of a copy.
    SetRow(placed.v3, pos, 1.0f);
    WorldConn::Pkt_Body_Send packet(placed, GetWorldID());
    Sim::SendService(UCrc32("WORLD"), &packet);
    // Online players are told of the new spot when they exist.
    if (mArticulation && !mArticulation->Pose())
        success = false;
    // Runs after placing, so the behaviours restart from the new position. SetSpeed comes last and
    // brings the freshly reset chassis and engine to zero as well.
    if (resetEverything) {
        ResetBehavior(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION));
        ResetBehavior(UCrc32(BEHAVIOR_MECHANIC_ENGINE));
        ResetBehavior(UCrc32(BEHAVIOR_MECHANIC_AI));
        ResetBehavior(UCrc32(BEHAVIOR_MECHANIC_RESET));
        SetSpeed(0.0f);
    }
    // The flag takes the result of the placement directly, so it is right before the next
    // CheckOffWorld.
    mOffWorld = !success;
    AITarget::Track(this);
    return success;
}

// Expects the body's velocity to be set already, because UpdateLocalVelocities reads it back. A
// trailer gets the speed along its own forward axis through its own SetSpeed.
void PVehicle::MatchSpeeds(float speed) {
    if (mChassis)
        mChassis->MatchSpeed(speed);
    if (mEngine)
        mEngine->MatchSpeed(speed);
    UpdateLocalVelocities();
    if (mArticulation)
        if (IVehicle *trailer = mArticulation->GetTrailer())
            trailer->SetSpeed(speed);
}

// Ends any perfect launch, and a negative speed drives the car backwards along its forward axis.
// Without a body only the stored speed changes.
void PVehicle::SetSpeed(float speed) {
    mSpeed = speed;
    mPerfectLaunch.Clear();
    IRigidBody *body = GetRigidBody();
    if (!mCollisionBody || !body)
        return;
    UMath::Vector3 f(0.0f, 0.0f, 1.0f);
    f = mCollisionBody->GetForwardVector();
    body->SetLinearVelocity(Times(f, speed));
    MatchSpeeds(speed);
}

// Both angles are in degrees. The rotation is measured from the car's present heading, and the
// pitch tilts the velocity up or down without turning the car.
void PVehicle::SetVelocity(float speed, float anglePitch, float angleRotation) {
    mSpeed = speed;
    mPerfectLaunch.Clear();
    IRigidBody *body = GetRigidBody();
    if (!mCollisionBody || !body)
        return;
    UMath::Vector3 f(0.0f, 0.0f, 1.0f);
    f = mCollisionBody->GetForwardVector();
    // acos is defined on [-1, 1] only; rounding may step past it.
    const float cx = f.x < -1.0f ? -1.0f : f.x > 1.0f ? 1.0f : f.x;
    float hd = std::acos(cx) * 360.0f / kTwoPi;
    // acos covers just half a turn, so the sign of z tells the two halves apart.
    if (f.z < 0.0f)
        hd = -hd;
    // Heading minus rotation, in turns. A car facing +z has heading 90; rotation 0 gives a = 0.25
    // and a velocity along +z, rotation 90 gives a = 0 and a velocity along +x.
    const float a = (hd - angleRotation) / 360.0f;
    const float p = anglePitch / 360.0f;
    const float cp = std::cos(p * kTwoPi), sp = std::sin(p * kTwoPi);
    const float ca = std::cos(a * kTwoPi), sa = std::sin(a * kTwoPi);
    body->SetLinearVelocity(UMath::Vector3(speed * cp * ca, speed * sp, speed * cp * sa));
    MatchSpeeds(speed);
}

// Without a body all four values are zeroed, so readers don't see the speed of a body that is
// gone.
void PVehicle::UpdateLocalVelocities() {
    IRigidBody *body = GetRigidBody();
    if (!body || !mCollisionBody) {
        mAbsSpeed = 0.0f;
        mLocalVel = UMath::Vector3(0.0f, 0.0f, 0.0f);
        mSlipAngle = 0.0f;
        mSpeed = 0.0f;
        return;
    }
    const UMath::Vector3 v = body->GetLinearVelocity();
    mLocalVel = v;
    body->ConvertWorldToLocal(mLocalVel, false);
    // Slip in turns, positive towards the car's +x side. Equal sideways and forward speeds give
    // 0.125. Because of fabs it stays within a quarter turn either way and reads the same in
    // reverse.
    mSlipAngle = std::atan2(mLocalVel.x, std::fabs(mLocalVel.z)) / kTwoPi;
    UMath::Vector3 f(0.0f, 0.0f, 1.0f);
    f = mCollisionBody->GetForwardVector();
    mSpeed = body->GetSpeed();
    // The body's speed has no direction, so the sign comes from the forward axis: negative when
    // the car moves against it.
    if (Dot(f, v) < 0.0f)
        mSpeed = -mSpeed;
    mAbsSpeed = std::fabs(mSpeed);
}

// Gives a direction that stays steady at low speed: the car's forward axis at rest, its direction
// of travel from 1 m/s up, and a blend between.
void PVehicle::ComputeHeading(UMath::Vector3 *v) {
    IRigidBody *body = GetRigidBody();
    if (!v)
        return;
    if (!body) {
        *v = UMath::Vector3(0.0f, 0.0f, 1.0f);
        return;
    }
    const float s = body->GetSpeed();
    UMath::Vector3 f(0.0f, 0.0f, 1.0f);
    body->GetForwardVector(f);
    UMath::Vector3 d = body->GetLinearVelocity();
    // Slower than this the velocity is too short for a reliable direction. It is left unscaled,
    // and its weight below is at most 0.01.
    if (s > 0.01f)
        d = Normalize(d, f);
    // The speed itself is the weight: at 0.25 the result is a quarter direction of travel and
    // three quarters forward axis.
    const float b = s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s;
    // Rolling back at about 0.5 m/s the blend can cancel out: the forward axis then.
    *v = Normalize(Plus(Times(d, b), Times(f, 1.0f - b)), Normalize(f, UMath::Vector3(0.0f, 0.0f, 1.0f)));
}

// With an active suspension the surfaces under the car decide; otherwise, as when the mechanics
// are paused, a height query at the car's position does.
void PVehicle::CheckOffWorld() {
    if (IsBehaviorActive(UCrc32(BEHAVIOR_MECHANIC_SUSPENSION))) {
        if (GetWPos().fSurface != SimSurface::kNull.GetConstCollection()) {
            mOffWorld = false;
            return;
        }
        if (!mChassis) {
            mOffWorld = true;
            return;
        }
        int onNull = 0;
        for (int i = 0; i < mChassis->GetNumWheels(); ++i)
            if (mChassis->GetWheelRoadSurface(static_cast<unsigned int>(i)).GetConstCollection() ==
                SimSurface::kNull.GetConstCollection())
                ++onNull;
        // One wheel off the known surface is tolerated; two put the car off world.
        mOffWorld = onNull >= 2;
        return;
    }
    float h = 0.0f;
    mOffWorld = !GroundHeight(GetPosition(), h);
}
