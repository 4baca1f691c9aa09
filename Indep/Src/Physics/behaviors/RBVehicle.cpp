/*
 * Steers a vehicle's rigid body through the physics step by overriding the hooks that the base
 * RigidBody offers. The permission hooks decide whether a contact is tested at all, the modify
 * hooks then reshape the Moment that describes this body in the contact, and the post-collision
 * hook limits the speeds that come out. The per-step task keeps the frame count, the
 * invulnerability time and the wreck time that those hooks read. Wheel counts come from the
 * chassis and driver class from the vehicle, and either pointer may be null. The last functions
 * turn the deformation of a collision primitive into lost energy and a restitution.
 */
#include "Physics/behaviors/RBVehicle.hpp"

#include <algorithm>
#include <cmath>

#include "Animation/AnimCarReplay.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bMath.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "Sim/common/Sim.hpp"

using Dynamics::RotateByRows;
using Dynamics::RotateIntoRows;
using Dynamics::Xyz;
using Dynamics::Collision::Moment;
using Dynamics::Collision::Plane;

namespace {

constexpr uint32_t kVehicleCollisionsOff = 32; // bit 5 of the collision mask
constexpr unsigned int kTriggerFlag_PlayerActivated = 4;
constexpr unsigned int kTriggerFlag_AIActivated = 8;
constexpr unsigned int kTriggerFlag_VehicleActivated = 32;
constexpr unsigned int kTriggerFlag_CopActivated = 131072;

// A NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Expands along the first row. DamageEnergyLoss calls it four times for each solve by Cramer's
// rule.
float Det3(const float m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Readers of an entry past the table get this one, bound to nothing.
const Attrib::Gen::collisionreactions &Unbound() {
    // A function-local static is built on the first call and lives until exit, so the reference
    // handed out stays valid.
    static const Attrib::Gen::collisionreactions unbound(static_cast<const Attrib::Collection *>(nullptr));
    return unbound;
}

} // namespace

Behavior *RBVehicle::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = CheckParams(bp, "RBVehicle");
    if (!params)
        return nullptr;
    const RBComplexParams copy(*params);
    return new RBVehicle(bp, copy);
}

// Bit 5 of the collision mask switches vehicle contacts off: a mask of 32 gives (32 >> 5) & 1 = 1,
// so mVehicleCollisionsEnabled starts false. The reaction table starts with each entry bound to
// nothing, which ModifyCollision reads as "no reaction" until SetReactions fills it.
RBVehicle::RBVehicle(const BehaviorParams &bp, const RBComplexParams &params)
    : RigidBody(bp, params), IRBVehicle(bp.fowner), mVehicle(nullptr), mChassis(nullptr), mDeadOnWheels(0.0f),
      mGeoms(nullptr), mFrame(0), mCollisionCOG(0.0f, 0.0f, 0.0f), mCollisionMass(0.0f),
      mObjectCollisionsEnabled(true), mVehicleCollisionsEnabled(((params.fCollisionMask >> 5) & 1) == 0),
      mHaveTargetPosition(false), mTargetPosition(0.0f, 0.0f, 0.0f), mTumblingFlag(false), mTumblingIndex(0),
      mInvulnerableState(INVULNERABLE_NONE), mInvulnerableTimer(0.0f), mLastPenetration(0.0f),
      mReactions{
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
          Attrib::Gen::collisionreactions(static_cast<const Attrib::Collection *>(nullptr)),
      } {
    static_assert(kVehicleCollisionsOff == 1u << 5);
    // Either lookup may give null, so the methods below test both pointers before use.
    mVehicle = Behavior::GetOwner()->Find<IVehicle>();
    mChassis = Behavior::GetOwner()->Find<IChassis>();
    mGeoms = params.fgeoms ? params.fgeoms->fCollection.get() : nullptr;
}

RBVehicle::~RBVehicle() {}

bool RBVehicle::IsPlayerOwned() const {
    const ISimable *owner = GetIOwner();
    return owner && owner->IsPlayer();
}

// A new suspension brings a new chassis, and the old pointer must not outlive it. If none is
// found, WheelsOnGround and Wheels both count 0.
void RBVehicle::OnBehaviorChange(const UCrc32 &mechanic) {
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_SUSPENSION.mHash32)
        mChassis = Behavior::GetOwner()->Find<IChassis>();
}

// Runs the base step first, then the clocks that other hooks read. With 2 s of invulnerability and
// a last refused penetration at time 10, the countdown starts after time 11 and ends at about 13.
void RBVehicle::OnTaskSimulate(float dT) {
    RigidBody::OnTaskSimulate(dT);
    ++mFrame;
    // Frozen while penetrations are being suppressed and for a second after.
    if (mInvulnerableState != INVULNERABLE_NONE && Sim::GetTime() > mLastPenetration + 1.0f) {
        mInvulnerableTimer -= dT;
        if (mInvulnerableTimer <= 0.0f) {
            mInvulnerableTimer = 0.0f;
            mInvulnerableState = INVULNERABLE_NONE;
        }
    }
    // Counts how long a destroyed computer car has stood on more than half its wheels; with four
    // wheels that means at least three. One step that fails the test sets the time back to 0.
    // ShouldSleep reads the result.
    if (!mChassis || !mVehicle || !mVehicle->IsDestroyed() || IsPlayerOwned())
        mDeadOnWheels = 0.0f;
    else if (WheelsOnGround() > Wheels() / 2)
        mDeadOnWheels += dT;
    else
        mDeadOnWheels = 0.0f;
}

// While the car is staging, the base step may change its height, pitch and roll, but not move it
// along the ground or turn it. An animated car, a replay or a body that is not modeling gets the
// plain base step.
void RBVehicle::OnBeginFrame(float dT) {
    const bool hold = mVehicle && mVehicle->IsStaging() && IsModeling() && !mVehicle->IsAnimating() &&
                      !TheAnimCarReplay.mIsPlayback;
    if (!hold) {
        RigidBody::OnBeginFrame(dT);
        return;
    }
    // Read before the base step, because x and z are put back from this copy afterwards.
    UMath::Vector3 p = GetPosition();
    RigidBody::OnBeginFrame(dT);
    UMath::Vector3 w = GetAngularVelocity(), v = GetLinearVelocity();
    // The cuts are made in the car's own axes, so they hold whichever way it faces on the grid. Of
    // the linear velocity just the part along its up axis survives; of the angular velocity just
    // the turn about that axis is dropped.
    ConvertWorldToLocal(w, false);
    ConvertWorldToLocal(v, false);
    v.x = 0.0f;
    v.z = 0.0f;
    w.y = 0.0f;
    // Takes the new height but keeps the old x and z, so the suspension can still settle.
    p.y = GetPosition().y;
    ConvertLocalToWorld(v, false);
    ConvertLocalToWorld(w, false);
    IRigidBody &body = *this;
    body.SetPosition(p);
    body.SetAngularVelocity(w);
    body.SetLinearVelocity(v);
}

// A target position overrides what the integration worked out, so it has to be set after the base
// call. It holds for one step and is then dropped.
void RBVehicle::DoIntegration(float dT) {
    RigidBody::DoIntegration(dT);
    if (mHaveTargetPosition) {
        static_cast<IRigidBody *>(this)->SetPosition(mTargetPosition);
        mHaveTargetPosition = false;
    }
}

// A car with a wheel down stays awake until it has been a wreck on its wheels for 2 s. For a car
// that is not destroyed, mDeadOnWheels stays 0, so one wheel on the ground is enough to keep it
// awake. With no wheel down the base decides.
bool RBVehicle::ShouldSleep() const {
    if (mVehicle && mVehicle->IsAnimating())
        return false;
    if (HasHadObjectCollision())
        return false;
    if (WheelsOnGround() > 0 && mDeadOnWheels < 2.0f)
        return false;
    return RigidBody::ShouldSleep();
}

bool RBVehicle::CanCollideWith(const RigidBody &other) const {
    if (!mObjectCollisionsEnabled)
        return false;
    const ISimable *mine = GetIOwner();
    const ISimable *theirs = other.GetOwner();
    const HSIMABLE a = mine ? mine->GetOwnerHandle() : HSIMABLE{};
    const HSIMABLE b = theirs ? theirs->GetOwnerHandle() : HSIMABLE{};
    // Bodies of the same owner skip each other while the other one is not integrating. Two bodies
    // without an owner both get the default handle and so count as the same owner.
    if (a == b && !other.IsIntegrating())
        return false;
    if (other.GetSimableType() == SIMABLE_VEHICLE && !mVehicleCollisionsEnabled)
        return false;
    return RigidBody::CanCollideWith(other);
}

// Traffic that has not yet hit anything skips world tests by its speed. Below 2 (squared: 4) it is
// tested on one frame in four, below 15 (squared: 225) on one in two, and above that on each
// frame. The first collision ends the saving.
bool RBVehicle::CanCollideWithWorld() const {
    if (mVehicle && mVehicle->GetDriverClass() == DRIVER_TRAFFIC && !HasHadCollision()) {
        const UVector3 v(GetLinearVelocity());
        const float speed2 = v.Dot(v);
        if (speed2 < 4.0f) {
            if (mFrame & 3)
                return false;
        } else if (speed2 < 225.0f) {
            if (mFrame & 1)
                return false;
        }
    }
    if (IsPlayerOwned())
        return true;
    return RigidBody::CanCollideWithWorld();
}

// The test for three wheels also keeps out a chassis that reports no wheels, where 0 on the ground
// would equal 0 in total.
bool RBVehicle::CanCollideWithGround() const {
    if (IsPlayerOwned())
        return RigidBody::CanCollideWithGround();
    // Standing on all of at least three wheels, the tyres carry it.
    if (mChassis && WheelsOnGround() == Wheels() && Wheels() >= 3 && !HasHadObjectCollision())
        return false;
    return RigidBody::CanCollideWithGround();
}

unsigned int RBVehicle::GetTriggerFlags() const {
    unsigned int flags = RigidBody::GetTriggerFlags();
    // Zero from the base means the body sets off no triggers, so no vehicle bits may be added to
    // it.
    if (!flags)
        return 0;
    flags |= kTriggerFlag_VehicleActivated;
    flags |= IsPlayerOwned() ? kTriggerFlag_PlayerActivated : kTriggerFlag_AIActivated;
    // Comes on top of the AI or player bit: a computer-driven police car carries the vehicle, AI
    // and cop bits together.
    if (mVehicle && mVehicle->GetDriverClass() == DRIVER_COP)
        flags |= kTriggerFlag_CopActivated;
    return flags;
}

void RBVehicle::PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) {
    RigidBody::PlaceObject(orientation, position);
    // A wreck put somewhere new gets its full 2 s awake again, so it can settle there before
    // ShouldSleep lets it rest.
    mDeadOnWheels = 0.0f;
}

bool RBVehicle::IsInGroundContact() const {
    if (mChassis && WheelsOnGround() > 0)
        return true;
    return mState->leversInContact != 0;
}

// Adds the body's own contacts to the wheels that touch, so a car on four wheels with one corner
// scraping reports 5.
int RBVehicle::GetNumContactPoints() const {
    return mState->leversInContact + (mChassis ? WheelsOnGround() : 0);
}

// Refuses penetration while invulnerable and notes the time. That note holds back the countdown in
// OnTaskSimulate, so protection does not run out while bodies still overlap.
bool RBVehicle::DoPenetration(const RigidBody &) {
    if (mInvulnerableState != INVULNERABLE_NONE) {
        mLastPenetration = Sim::GetTime();
        return false;
    }
    return true;
}

void RBVehicle::SetTargetPosition(const UMath::Vector3 &pos) {
    mTargetPosition = pos;
    mHaveTargetPosition = true;
}

// Replaces whatever protection was running, even a longer one. INVULNERABLE_NONE ends it at once,
// since DoPenetration and the countdown both test the state and not the time.
void RBVehicle::SetInvulnerability(eInvulnerablitiy state, float seconds) {
    mInvulnerableState = state;
    mInvulnerableTimer = seconds;
}

void RBVehicle::SetReactions(DriverClass dc, const Attrib::Gen::collisionreactions &reactions) {
    // A class past the table would write past it.
    if (static_cast<unsigned int>(dc) >= DRIVER_MAX)
        return;
    mReactions[dc] = reactions;
}

const Attrib::Gen::collisionreactions &RBVehicle::GetReactions(DriverClass dc) const {
    if (static_cast<unsigned int>(dc) >= DRIVER_MAX)
        return Unbound();
    return mReactions[dc];
}

// The side of the centre that the contact lies on picks front or rear, and the angle of the normal
// picks head-on or side. 0.707 is the cosine of 45 degrees: ahead of the centre, |normal .
// forward| = 0.9 gives FRONT and 0.5 gives FRONTSIDE. A contact exactly level with the centre
// counts as rear.
const CollisionReactionRecord &RBVehicle::ChooseReaction(DriverClass dc, const Plane &plane) const {
    const Attrib::Gen::collisionreactions &r = GetReactions(dc);
    const UVector3 arm = UVector3(plane.point) - GetPosition();
    const UVector3 f(RigidBody::GetForwardVector());
    const float a = std::fabs(UVector3(plane.normal).Dot(f));
    if (arm.Dot(f) > 0.0f)
        return a < 0.707f ? r.FRONTSIDE_REACTION() : r.FRONT_REACTION();
    return a < 0.707f ? r.REARSIDE_REACTION() : r.REAR_REACTION();
}

// The steps build on each other, so their order matters: the reaction scales the mass, a fixed
// collision mass then replaces that result, the multiplayer change works on the inertia left by
// both, and mCollisionCOG is added last.
void RBVehicle::ModifyCollision(const RigidBody &other, const Plane &plane, Moment &moment) {
    RigidBody::ModifyCollision(other, plane, moment);
    const ISimable *otherOwner = other.GetOwner();
    if (mVehicle && mVehicle->IsAnimating()) {
        moment.MakeImmobile(true, 0.0f);
    } else if (other.GetSimableType() == SIMABLE_VEHICLE) {
        const IVehicle *otherVehicle = otherOwner ? otherOwner->QueryInterface<IVehicle>() : nullptr;
        const DriverClass dc = otherVehicle ? otherVehicle->GetDriverClass() : DRIVER_MAX;
        // The row is chosen by the class of the driver that was hit, not by this car's own. An
        // unbound row leaves the moment as the base made it.
        if (otherVehicle && GetReactions(dc).GetConstCollection()) {
            const CollisionReactionRecord &r = ChooseReaction(dc, plane);
            // The reaction adds to the elasticity, and the sum must stay a valid restitution: 0.3
            // + 0.9 is cut to 1.
            moment.SetElasticity(Clamp(moment.GetElasticity() + r.Elasticity, 0.0f, 1.0f));
            // Mass and inertia are scaled together so that the body keeps its shape of resistance
            // to turning. A scale of 0 means no change, not a weightless car.
            if (r.MassScale > 0.0f) {
                moment.SetInertia(moment.GetInertia() * r.MassScale);
                moment.SetMass(moment.GetMass() * r.MassScale);
            }
            moment.SetCG(moment.GetCG() + UVector3(0.0f, r.RollHeight, r.WeightBias));
        }
    } else if (other.GetSimableType() == SIMABLE_SMACKABLE &&
               !static_cast<const Dynamics::IEntity &>(other).IsImmobile() && otherOwner) {
        // Such a prop cannot push the car.
        const Attrib::Gen::smackable prop(otherOwner->GetAttributes());
        if (prop.NO_CAR_EFFECT())
            moment.MakeImmobile(true, 0.0f);
    }
    // Replaces the mass and scales the inertia by the same ratio: mass 1500 with a collision mass
    // of 3000 doubles both. An immobile moment is left alone.
    if (mCollisionMass > 1.0e-6f && !moment.IsImmobile()) {
        const float m = moment.GetMass();
        const float s = m > 0.0f ? mCollisionMass / m : 0.0f;
        moment.SetInertia(moment.GetInertia() * s);
        moment.SetMass(mCollisionMass);
    }
    int multiplayer = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_MULTIPLAYER, multiplayer, 0, 0, 0);
    // For a car not owned by a player that meets a player in multiplayer, inertia grows by 2.625
    // about x and z and by 1.75 about y. The centre drops along the car's up axis, which makes it
    // harder to tip over.
    if (multiplayer && !IsPlayerOwned() && otherOwner && otherOwner->IsPlayer()) {
        const UVector3 &i = moment.GetInertia();
        moment.SetInertia(UVector3(i.x * 1.5f * 1.75f, i.y * 1.75f, i.z * 1.5f * 1.75f));
        const float drop = RigidBody::GetDimension().y * 0.6f;
        moment.SetCG(moment.GetCG() - UVector3(RigidBody::GetUpVector()) * drop);
    }
    moment.SetCG(moment.GetCG() + mCollisionCOG);
}

// Against scenery a computer car has its centre brought to height 0 and keeps the elasticity the
// base gave it. A player's car keeps a fifth of the height, so 0.5 becomes 0.1.
void RBVehicle::ModifyCollision(const SimSurface &surface, const Plane &plane, Moment &moment) {
    RigidBody::ModifyCollision(surface, plane, moment);
    UVector3 cg = moment.GetCG();
    if (!IsPlayerOwned()) {
        cg.y = 0.0f;
        moment.SetCG(cg);
        return;
    }
    // Holds for every pair of unit vectors: a player's wall hit never bounces.
    if (-UVector3(plane.normal).Dot(RigidBody::GetForwardVector()) >= -1.0f)
        moment.SetElasticity(0.0f);
    cg.y *= 0.2f;
    moment.SetCG(cg);
}

void RBVehicle::ModifyGroundCollision(const SimSurface &, const int &, const Plane &plane, Moment &moment) {
    // A missing chassis counts as no wheel on the ground.
    if (WheelsOnGround() > 0)
        return;
    const UMath::Vector3 &d = RigidBody::GetDimension();
    const UMath::Vector3 &right = RigidBody::GetRightVector(), &up = RigidBody::GetUpVector(),
                         &forward = RigidBody::GetForwardVector();
    // Separate statements fix the order of the three draws; as arguments of one call, C++ would
    // leave that order open.
    const float r0 = bRandom(0.2f);
    const float r1 = bRandom(0.2f);
    const float r2 = bRandom(0.2f);
    // Each axis counts by how far it points up. For a level car right.y and forward.y are 0, so
    // just the height term is left; for a car on its side the width term takes over.
    const UVector3 cg((0.2f + r1) * d.x * right.y, (0.2f + r0) * d.y * up.y, (0.2f + r2) * d.z * forward.y);
    const UVector3 v(GetLinearVelocity()), n(plane.normal);
    // Removes the part of the velocity along the normal, leaving the slide over the ground: (3,
    // -2, 0) on flat ground gives (3, 0, 0). The centre then moves 0.15 that way. A car with no
    // slide skips the division by zero.
    UVector3 t = v - n * n.Dot(v);
    const float len = t.Magnitude();
    if (len != 0.0f)
        t = t * (1.0f / len);
    moment.SetCG(cg + t * 0.15f);
}

void RBVehicle::ModifyGroundPostCollision(const SimSurface &, const int &, const Plane &, Moment &moment) {
    const UVector3 v(GetLinearVelocity());
    // A ground hit may throw the car up at 4 at most, unless it was already rising faster. From 1,
    // a result of 6 is cut to 4; from 5, it is cut to 5. Sideways speed keeps the result of the
    // collision.
    if (moment.GetLinearVelocity().y > 4.0f) {
        UVector3 d = moment.GetLinearVelocity() - v;
        d.y = std::max(4.0f - v.y, 0.0f);
        moment.SetLinearVelocity(v + d);
    }
    const UMath::Matrix4 &m = mState->bodyMatrix;
    // The limits differ by axis, so both spins are turned into the body's axes first and the
    // result is turned back at the end.
    const UVector3 wM = RotateIntoRows(moment.GetAngularVelocity(), m);
    const UVector3 wC = RotateIntoRows(GetAngularVelocity(), m);
    UVector3 d = wM - wC;
    // The ground may not speed a roll up beyond 7 rad/s.
    if ((wC.z > 7.0f && d.z > 0.0f) || (wC.z < -7.0f && d.z < 0.0f))
        d.z = 0.0f;
    UVector3 w = wC + d;
    w.x = Clamp(w.x, -6.0f, 6.0f);
    w.y = Clamp(w.y, -6.0f, 6.0f);
    w.z = Clamp(w.z, -12.0f, 12.0f);
    moment.SetAngularVelocity(RotateByRows(w, m));
}

// Finds the stretch along x, y and z that explains how the triangle's three edges changed, then
// returns its elastic energy. Each edge gives one equation: the change in squared length equals
// twice the sum of squared component times strain. An even strain of 0.1 has no shear part and
// costs 0.5 * compression * 0.03.
float RBVehicle::DamageEnergyLoss(const _PrimitivePoints_ &prevPoints, const _PrimitivePoints_ &curPoints,
                                  const float &compression, const float &shear) {
    auto edges = [](const _PrimitivePoints_ &p, UVector3 e[3]) {
        e[0] = UVector3(p.primitivePointY) - p.primitivePointX;
        e[1] = UVector3(p.primitivePointZ) - p.primitivePointY;
        e[2] = UVector3(p.primitivePointX) - p.primitivePointZ;
    };
    UVector3 ep[3], ec[3];
    edges(prevPoints, ep);
    edges(curPoints, ec);
    float A[3][3], b[3];
    for (int i = 0; i < 3; ++i) {
        b[i] = ec[i].Dot(ec[i]) - ep[i].Dot(ep[i]);
        A[i][0] = 2.0f * ep[i].x * ep[i].x;
        A[i][1] = 2.0f * ep[i].y * ep[i].y;
        A[i][2] = 2.0f * ep[i].z * ep[i].z;
    }
    // If the three points share one coordinate, say the same z, that column is all zero and so is
    // the determinant.
    const float det = Det3(A);
    // A degenerate primitive has no strain to solve for.
    if (det == 0.0f || !std::isfinite(det))
        return 0.0f;
    float eps[3];
    // Cramer's rule: column k is replaced by the right-hand side, and the ratio of determinants is
    // the strain along axis k.
    for (int k = 0; k < 3; ++k) {
        float Ak[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                Ak[i][j] = j == k ? b[i] : A[i][j];
        eps[k] = Det3(Ak) / det;
    }
    // The mean is the pure change of volume. What each axis differs from it is the change of
    // shape, which the shear term charges for.
    const float mean = (eps[0] + eps[1] + eps[2]) * (1.0f / 3.0f);
    const float dx = eps[0] - mean, dy = eps[1] - mean, dz = eps[2] - mean;
    return 0.5f * compression * (eps[0] * eps[0] + eps[1] * eps[1] + eps[2] * eps[2]) +
           shear * (dx * dx + dy * dy + dz * dz);
}

namespace {
// A restitution from 1 - lost energy over the impact's energy: in [0, 1],
// 0 where the impact has no energy to lose.
float RestitutionFromRatio(float ratio) {
    if (!std::isfinite(ratio))
        return 0.0f;
    // A ratio of 0.75 leaves a quarter of the energy, and the root of 0.25 gives a restitution of
    // 0.5. A negative ratio would give more than 1 and is held at 1.
    const float r = 1.0f - ratio;
    return r > 0.0f ? (r < 1.0f ? std::sqrt(r) : 1.0f) : 0.0f;
}
} // namespace

float RBVehicle::GetMobileRestitution(const float &damageEnergy, const float &m1, const float &m2,
                                      const float &vn1, const float &vn2) {
    // Compares the damage with the energy of the closing speed, 0.5 * m1 * m2 / (m1 + m2) * dv^2.
    // Two bodies of 1000 closing at 10 carry 25000; damage of 18750 is 0.75 of that, so the result
    // is 0.5.
    const float dv = vn1 - vn2;
    const float divisor = m1 * m2 * dv * dv;
    if (divisor == 0.0f)
        return 0.0f;
    return RestitutionFromRatio(2.0f * damageEnergy * (m1 + m2) / divisor);
}

float RBVehicle::GetStaticRestitution(const float &damageEnergy, const float &m, const float &vn) {
    // Against something that cannot move, the energy is 0.5 * m * vn^2: mass 1000 at speed 10 has
    // 50000, and damage of 37500 gives 0.5. No mass or no speed leaves nothing to bounce back.
    if (m == 0.0f || vn == 0.0f)
        return 0.0f;
    return RestitutionFromRatio(damageEnergy * 2.0f / m / vn / vn);
}
