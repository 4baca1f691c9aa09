// Distant cars leave the full simulation: the AI places them itself along
// the solved drive line, on the ground, at their drive speed. Also the two
// wall-seeking rays ahead and the spawn bookkeeping.
#include <cmath>

#include "AI/DriveLine/DriveLineSpeed.hpp"
#include "AI/common/AIVehicle.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/ITransmission.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "eventsys/EventSequencer.hpp"
#include "UMath/UVector3.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WWorldPos.hpp"

namespace {

// A w of 0 marks a pure direction, so the three axis rows of the orientation carry no translation.
UMath::Vector4 Row(const UVector3 &v) {
    return UMath::Vector4(v.x, v.y, v.z, 0.0f);
}

} // namespace

// Crosses two edges of the triangle and flips the result when it points down, so the winding of
// the face does not matter. A triangle without area has no normal and counts as level ground.
UMath::Vector3 AIVehicle::FaceUpNormal(const WCollisionTri &f) {
    const UVector3 a(f.fPt1.x - f.fPt0.x, f.fPt1.y - f.fPt0.y, f.fPt1.z - f.fPt0.z);
    const UVector3 b(f.fPt0.x - f.fPt2.x, f.fPt0.y - f.fPt2.y, f.fPt0.z - f.fPt2.z);
    UVector3 n = a.Cross(b);
    const float len = n.Magnitude();
    if (!(len > 0.0f))
        return UMath::Vector3(0.0f, 1.0f, 0.0f);
    n *= 1.0f / len;
    if (n.y < 0.0f)
        n = -n;
    // The cap leaves the vector a hair off unit length, which is why UpdateSimplePhysics
    // normalizes it once more.
    if (n.y >= 0.9999f)
        n.y = 0.9999f;
    return n;
}

// Repeated calls change nothing and the answer is true either way. Without a vehicle only the flag
// is set.
bool AIVehicle::EnableSimplePhysics() {
    if (mSimplePhysicsEnabled)
        return true;
    if (mVehicle)
        mVehicle->SetPhysicsMode(PHYSICS_MODE_EMULATED);
    mSimplePhysicsEnabled = true;
    return true;
}

// Returns whether the car was put on the ground. A forced switch without ground therefore does
// leave simple physics and still answers false, as does a call when simple physics was not on.
// Unforced and without ground, the car stays in simple physics.
bool AIVehicle::DisableSimplePhysics(bool force_even_if_there_is_no_ground) {
    if (!mSimplePhysicsEnabled)
        return false;
    // Spin and speed are read before the car is placed and its physics mode changes, so they can
    // be put back afterwards and the car carries on at its former pace.
    IRigidBody *body = GetIOwner()->GetRigidBody();
    UMath::Vector3 forward(0.0f, 0.0f, 1.0f), spin = UMath::Vector3::kZero, position = UMath::Vector3::kZero;
    if (body) {
        body->GetForwardVector(forward);
        spin = body->GetAngularVelocity();
        position = body->GetPosition();
    }
    const float speed = mVehicle ? mVehicle->GetSpeed() : 0.0f;
    const bool grounded = mVehicle && mVehicle->SetVehicleOnGround(position, forward, true);
    if (!grounded && !force_even_if_there_is_no_ground)
        return false;
    mSimplePhysicsEnabled = false;
    // Only the emulated mode is lifted; a vehicle in another mode keeps it.
    if (mVehicle && mVehicle->GetPhysicsMode() == PHYSICS_MODE_EMULATED)
        mVehicle->SetPhysicsMode(PHYSICS_MODE_SIMULATED);
    if (body)
        body->SetAngularVelocity(spin);
    if (mVehicle)
        mVehicle->SetSpeed(speed);
    if (IRBVehicle *rb = Behavior::GetOwner()->Find<IRBVehicle>())
        rb->SetInvulnerability(INVULNERABLE_FROM_PHYSICS_SWITCH, 1.0f);
    return grounded;
}

// Takes speed and heading from the drive gates, clamps the new position to the route's
// cross-section, finds tilt and height from the ground face, and only then writes everything to
// the body. Does nothing while simple physics is off.
void AIVehicle::UpdateSimplePhysics(float dT) {
    if (!mSimplePhysicsEnabled)
        return;
    IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return;
    const UVector3 P = body->GetPosition();
    const float vehicleSpeed = mVehicle ? mVehicle->GetSpeed() : 0.0f;

    // A standing car still creeps, so its heading stays defined.
    float s = vehicleSpeed > 0.000001f ? vehicleSpeed : 0.000001f;
    unsigned int index = 0;
    UMath::Vector3 walked = P;
    driveline::walk_timestep_along_driveline(mDriveGates, dT, index, walked, s);

    const Attrib::Gen::vehicle car(VehicleCollection(mVehicle));
    // Entry 1 is the second one, so at least two must exist. With a limiter of 100 and a speed
    // level of 1 the cap is 100 * 0.97 * 0.44703, about 43.4 metres per second.
    if (car.GetLayoutPointer() && car.Num_SPEED_LIMITER() >= 2) {
        // The limiter is in miles per hour.
        const float cap = car.SPEED_LIMITER(1) * mSpeedLevel * 0.97f * 0.44703f;
        if (s > cap)
            s = cap;
    }

    // A second walk from the same start, a full second long whatever dT is, gives the heading; a
    // single tick's step would be too short to aim by.
    index = 0;
    UMath::Vector3 ahead = P;
    float aheadSpeed = vehicleSpeed;
    driveline::walk_timestep_along_driveline(mDriveGates, 1.0f, index, ahead, aheadSpeed);
    UVector3 direction = UVector3(ahead.x, ahead.y + 1.0f, ahead.z) - P;
    // With hardly any distance walked, the raised target would lie almost straight above the car,
    // so the body's own forward vector serves instead.
    if ((UVector3(ahead) - P).Magnitude() < 0.001f) {
        UMath::Vector3 f;
        body->GetForwardVector(f);
        direction = f;
    } else {
        direction.Normalize();
    }

    UVector3 N = P + direction * (s * dT);

    const bool trail = mDriveToNav && mDriveToNav->HasCookieTrail();
    if (trail) {
        const NavCookie &c = mDriveToNav->GetCurrentCookie();
        // Signed sideways distance from the centre of the cross-section, positive towards its
        // right. With a right offset of 4 and e at 5.5, k becomes -1.5 and the car is moved back
        // exactly onto the edge. This relies on Forward having unit length.
        const float e = c.Forward.y * (N.x - c.Centre.x) - c.Forward.x * (N.z - c.Centre.z);
        float k = 0.0f;
        if (e < c.LeftOffset)
            k = c.LeftOffset - e;
        else if (e > c.RightOffset)
            k = c.RightOffset - e;
        N.x += c.Forward.y * k;
        N.z -= c.Forward.x * k;
    }

    WWorldPos &ground = GetIOwner()->GetWPos();
    ground.FindClosestFace(P, true);
    // A car flagged as off the world ignores the face that was found and takes its height from the
    // route instead.
    const bool onFace = !(mVehicle && mVehicle->IsOffWorld()) && ground.OnValidFace();
    UVector3 up(0.0f, 1.0f, 0.0f);
    // A face that is too steep still gives the height below, but not the tilt.
    bool haveNormal = false;
    if (onFace) {
        UVector3 n = FaceUpNormal(ground.GetFace());
        n.Normalize();
        // Slopes over 45 degrees are not driven on.
        if (n.y >= 0.707f) {
            up = n;
            haveNormal = true;
        }
    }

    UMath::Matrix4 m = UMath::Matrix4::kIdentity;
    UVector3 side = up.Cross(direction);
    // The side vector's length is the sine of the angle between up and heading. At 0.5 or less the
    // two are within 30 degrees of one line and give no dependable side, so the identity
    // orientation stays.
    if (side.Magnitude() > 0.5f) {
        side.Normalize();
        UVector3 rowUp, rowForward;
        // On a usable face the up axis is kept and the forward axis is bent into the slope;
        // without one the heading is kept and the up axis is derived. Either way the three rows
        // end up at right angles.
        if (haveNormal) {
            rowUp = up;
            rowForward = side.Cross(up).Normalize();
        } else {
            rowForward = direction;
            rowUp = direction.Cross(side).Normalize();
        }
        m.v0 = Row(side);
        m.v1 = Row(rowUp);
        m.v2 = Row(rowForward);
    }

    float y = trail ? mDriveToNav->GetCurrentCookie().Centre.y + 1.0f : walked.y + 1.0f;
    if (onFace)
        y = ground.HeightAtPoint(P);
    float ride = 0.0f;
    if (mISuspension) {
        // The largest of the four ride heights counts, so no wheel ends up below the ground height
        // used.
        ride = mISuspension->GetRideHeight(0);
        for (unsigned int w = 1; w < 4; ++w)
            ride = std::fmax(ride, mISuspension->GetRideHeight(w));
    }
    N.y = y + ride + body->GetDimension().y;

    body->SetPosition(N);
    body->SetOrientation(m);
    body->SetLinearVelocity(direction * s);
    body->SetAngularVelocity(UMath::Vector3::kZero);
}

// While reversing it returns before touching the outputs, so the caller's normals keep their old
// values. Otherwise both are zeroed first, and a side without a hit stays zero.
bool AIVehicle::GetWorldAvoidanceInfo(float, UMath::Vector3 &leftCollNormal,
                                      UMath::Vector3 &rightCollNormal) const {
    if (mITransmission && mITransmission->IsReversing())
        return false;
    leftCollNormal = UMath::Vector3::kZero;
    rightCollNormal = UMath::Vector3::kZero;
    const IRigidBody *body = GetIOwner()->GetRigidBody();
    if (!body)
        return false;
    UMath::Vector3 f, r;
    body->GetForwardVector(f);
    body->GetRightVector(r);
    const UVector3 forward(f), right(r), position(body->GetPosition());
    const UMath::Vector3 &dim = body->GetDimension();
    const UMath::Vector3 &v = body->GetLinearVelocity();
    const float horizontal = std::sqrt(v.x * v.x + v.z * v.z);
    const float radius = body->GetRadius();
    // The reach grows with speed only above 10, where a quarter of the speed passes the fixed 2.5.
    // At 20 it is the radius plus 5.
    const float length =
        radius + 2.5f > radius + 0.25f * horizontal ? radius + 2.5f : radius + 0.25f * horizontal;
    bool hit = false;
    for (int k = -1; k <= 1; k += 2) {
        const float side = static_cast<float>(k);
        // Each ray starts at a front corner, but its reach is measured from the body's centre. The
        // quarter of sideways vector turns it outward by about 14 degrees.
        const UVector3 start = position + right * (side * dim.x) + forward * dim.z;
        UVector3 ray = forward + right * (side * 0.25f);
        ray.Normalize();
        const UVector3 end = position + ray * length;
        const UMath::Vector4 seg[2] = {UMath::Vector4(start.x, start.y, start.z, 1.0f),
                                       UMath::Vector4(end.x, end.y, end.z, 1.0f)};
        WCollisionMgr mgr(0);
        WCollisionMgr::WorldCollisionInfo info;
        if (mgr.CheckHitWorld(seg, info, 2) && info.HitSomething()) {
            hit = true;
            UMath::Vector3 &out = k < 0 ? leftCollNormal : rightCollNormal;
            out = UMath::Vector3(info.fNormal.x, info.fNormal.y, info.fNormal.z);
        }
    }
    return hit;
}

void AIVehicle::SetSpawned() {
    ResetInternals();
    PhysicsObject *owner = Behavior::GetOwner();
    if (IDamageReset *damage = owner->Find<IDamageReset>())
        damage->ResetDamage();
    if (EventSequencer::IEngine *sequencer = owner->GetEventSequencer())
        sequencer->Reset(Sim::GetTime());
    // A towed trailer has an AI of its own, which must go through the same reset.
    if (const IArticulatedVehicle *tractor = owner->Find<IArticulatedVehicle>())
        if (IVehicle *trailer = tractor->GetTrailer())
            if (IVehicleAI *ai = trailer->GetAIVehiclePtr())
                ai->SetSpawned();
    mCanRespawn = false;
}

void AIVehicle::UnSpawn() {
    if (mSimplePhysicsEnabled)
        DisableSimplePhysics(false);
    ClearGoal();
    if (mVehicle)
        mVehicle->Deactivate();
    if (IPursuitAI *pursuit = Behavior::GetOwner()->Find<IPursuitAI>())
        pursuit->SetSupportGoal(UCrc32(""));
}

// A call with respawnAvailable false sets mCanRespawn, which holds until SetSpawned clears it.
// While it is set, a mLastSpawnTime above 8 is enough; otherwise it takes more than 10. At 9 the
// answer therefore depends on that flag alone.
bool AIVehicle::CanRespawn(bool respawnAvailable) {
    if (!respawnAvailable)
        mCanRespawn = true;
    if (mCanRespawn && mLastSpawnTime > 8.0f)
        return true;
    return respawnAvailable && mLastSpawnTime > 10.0f;
}
