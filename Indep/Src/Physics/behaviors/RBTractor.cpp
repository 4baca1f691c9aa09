/*
 * Runs a truck body that makes, tows and drops its own trailer, and the body of a trailer. The
 * truck's constructor creates the trailer vehicle and hitches it; SetHitch makes or releases the
 * joint and starts or stops a physics task. That task passes the truck's brakes on and unhitches
 * when either body tips, the two tilt apart or wheels stay off the ground too long. mHitched says
 * whether the joint exists, and mTrailer goes null when the trailer is removed or detached, after
 * which the truck drives on alone.
 */
#include "Physics/behaviors/RBTractor.hpp"

#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/EJointDetached.hpp"

using Dynamics::Collision::Moment;
using Dynamics::Collision::Plane;

namespace {

constexpr float kTrailerTaskRate = 0.1f;
// Compared with the y of an up vector, so a body may lean about 41 degrees before the joint lets
// go.
constexpr float kMinUpright = 0.75f;
// Compared with the dot product of both up vectors, about 37 degrees apart. Turning flat around
// the hitch does not change it.
constexpr float kMinFold = 0.8f;
constexpr float kMaxAirborne = 2.0f;
const UCrc32 k5thWheel(EventSys::Hash32("5THWHEEL"));

// A truck or trailer is never held immobile against an immobile body.
void KeepMobile(const RigidBody &other, Moment &moment) {
    if (static_cast<const Dynamics::IEntity &>(other).IsImmobile())
        moment.MakeImmobile(false, 0.0f);
}

} // namespace

Behavior *RBTractor::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = CheckParams(bp, "RBTractor");
    if (!params)
        return nullptr;
    const RBComplexParams copy(*params);
    return new RBTractor(bp, copy);
}

// Each early return leaves mTrailer null, which the other methods take as a truck without a
// trailer.
RBTractor::RBTractor(const BehaviorParams &bp, const RBComplexParams &params)
    : RBVehicle(bp, params), IArticulatedVehicle(bp.fowner), IVehicleCache(bp.fowner), mTrailer(nullptr),
      mIInput(nullptr), mTrailerTask(HSIMTASK{}), mHitched(false), m5thWheel(0.0f, 0.0f, 0.0f),
      mTrailer5thWheel(0.0f, 0.0f, 0.0f), mDetachTimer(0.0f) {
    mIInput = Behavior::GetOwner()->Find<IInput>();
    if (!mVehicle)
        return;
    const Attrib::Collection *trailer = mVehicle->GetVehicleAttributes().Trailer().GetCollection();
    if (!trailer)
        return;
    const Attrib::Gen::pvehicle attributes(trailer);
    const UMath::Vector3 forward = RigidBody::GetForwardVector();
    const UMath::Vector3 position = RigidBody::GetPosition();
    VehicleParams vp(this, DRIVER_NONE, attributes, forward, position, 0);
    ISimable *made =
        UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(UCrc32(EventSys::Hash32("PVehicle")), vp);
    if (!made)
        return;
    IVehicle *vehicle = made->QueryInterface<IVehicle>();
    if (!vehicle) {
        // An object that is no vehicle cannot be towed, and is killed here because no pointer to
        // it is kept.
        made->Kill();
        return;
    }
    mTrailer = vehicle;
    if (ISimable *owner = GetIOwner())
        owner->Attach(mTrailer);
    SetHitch(true);
}

// Releases the joint before the trailer is killed, while both ends still exist. Unlike
// SetHitch(false), it sends no detach events.
RBTractor::~RBTractor() {
    if (mHitched) {
        Dynamics::Articulation::Release(static_cast<Dynamics::IEntity *>(this));
        mHitched = false;
    }
    if (mTrailer) {
        if (ISimable *s = mTrailer->GetSimable())
            s->Kill();
        mTrailer = nullptr;
    }
    if (mTrailerTask != HSIMTASK{}) {
        RemoveTask(mTrailerTask);
        mTrailerTask = HSIMTASK{};
    }
}

// Asking for a hitch twice is harmless, since the joint and the task are each made only if absent.
// The task starts even if the joint fails.
void RBTractor::SetHitch(bool hitched) {
    if (hitched) {
        if (mTrailer && !mHitched) {
            if (auto *theirs = mTrailer->QueryInterface<CollisionGeometry::IBoundable>()) {
                mHitched = CollisionGeometry::CreateJoint(static_cast<CollisionGeometry::IBoundable *>(this),
                                                          k5thWheel, theirs, k5thWheel, &m5thWheel,
                                                          &mTrailer5thWheel, 0) != 0;
                if (mHitched)
                    Pose();
            }
        }
        if (mTrailerTask == HSIMTASK{})
            mTrailerTask = AddTask(Schedule::Physics, kTrailerTaskRate, 0.0f, Sim::TASK_FRAME_FIXED);
        return;
    }
    if (mHitched && mTrailer) {
        // The task that passes the brakes on stops below, so a trailer let go while braking would
        // otherwise keep its last brake values.
        if (IInput *input = mTrailer->QueryInterface<IInput>()) {
            input->SetControlBrake(0.0f);
            input->SetControlHandBrake(0.0f);
        }
        Dynamics::Articulation::Release(static_cast<Dynamics::IEntity *>(this));
        mHitched = false;
        const ISimable *mine = GetIOwner();
        const ISimable *theirs = mTrailer->GetSimable();
        EJointDetached::Create(mine ? mine->GetInstanceHandle() : HSIMABLE{});
        EJointDetached::Create(theirs ? theirs->GetInstanceHandle() : HSIMABLE{});
    }
    if (mTrailerTask != HSIMTASK{}) {
        RemoveTask(mTrailerTask);
        mTrailerTask = HSIMTASK{};
    }
}

// Puts the trailer where both hitch points meet. With the truck's point at local z -2 and the
// trailer's at 5, the trailer's origin goes to -7 in the truck's frame. This holds only if both
// face the same way, hence the truck's forward vector. The points come from CreateJoint, so a
// joint must exist first.
bool RBTractor::Pose() {
    if (!mTrailer || !mHitched)
        return false;
    mDetachTimer = 0.0f;
    UMath::Vector3 r(m5thWheel.x - mTrailer5thWheel.x, m5thWheel.y - mTrailer5thWheel.y,
                     m5thWheel.z - mTrailer5thWheel.z);
    ConvertLocalToWorld(r, false);
    const UMath::Vector3 &p = RigidBody::GetPosition();
    r = UMath::Vector3(r.x + p.x, r.y + p.y, r.z + p.z);
    return mTrailer->SetVehicleOnGround(r, RigidBody::GetForwardVector(), true);
}

bool RBTractor::OnTask(HSIMTASK task, float dT) {
    if (task != mTrailerTask || task == HSIMTASK{})
        return false;
    if (mTrailer && mTrailer->IsActive())
        UpdateTrailer(dT);
    return true;
}

// Needs a trailer, which OnTask has checked. Once SetHitch(false) has run, the remaining checks
// are skipped.
void RBTractor::UpdateTrailer(float dT) {
    if (mIInput) {
        if (IInput *theirs = mTrailer->QueryInterface<IInput>()) {
            theirs->SetControlBrake(mHitched ? mIInput->GetControlBrake() : 0.0f);
            theirs->SetControlHandBrake(mHitched ? mIInput->GetControlHandBrake() : 0.0f);
        }
    }
    if (!mHitched)
        return;
    const UMath::Vector3 &up = RigidBody::GetUpVector();
    if (up.y < kMinUpright) {
        SetHitch(false);
        return;
    }
    if (const ICollisionBody *body = mTrailer->QueryInterface<ICollisionBody>()) {
        const UMath::Vector3 &theirs = body->GetUpVector();
        const float fold = theirs.x * up.x + theirs.y * up.y + theirs.z * up.z;
        if (theirs.y < kMinUpright || fold < kMinFold) {
            SetHitch(false);
            return;
        }
    }
    const IChassis *theirChassis = mTrailer->QueryInterface<IChassis>();
    if (mChassis && theirChassis) {
        // Fewer than two wheels down on either body counts as airborne. The time must build up
        // without a break: one tick with both back on two wheels starts it again from zero.
        if (mChassis->GetNumWheelsOnGround() < 2 || theirChassis->GetNumWheelsOnGround() < 2)
            mDetachTimer += dT;
        else
            mDetachTimer = 0.0f;
        if (mDetachTimer > kMaxAirborne)
            SetHitch(false);
    }
}

bool RBTractor::CanCollideWith(const RigidBody &other) const {
    // The hitched trailer overlaps its truck at the joint, so the pair must not collide; once
    // unhitched they do. A body without an owner is ruled out first, or two nulls would match.
    if (mHitched && mTrailer && other.GetOwner() && other.GetOwner() == mTrailer->GetSimable())
        return false;
    return RBVehicle::CanCollideWith(other);
}

void RBTractor::ModifyCollision(const RigidBody &other, const Plane &plane, Moment &moment) {
    RBVehicle::ModifyCollision(other, plane, moment);
    // Comes after the base call, so that its change to the moment has the last word.
    KeepMobile(other, moment);
}

// The truck moves first because Pose reads its new place. A dropped trailer is hitched again, and
// the second Pose is needed when the hitch already held, as SetHitch then does nothing to the
// position.
void RBTractor::PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) {
    RBVehicle::PlaceObject(orientation, position);
    if (mTrailer) {
        SetHitch(true);
        Pose();
    }
}

// A dropped trailer no longer shares the truck's state.
void RBTractor::SetInvulnerability(eInvulnerablitiy state, float seconds) {
    if (mTrailer && mHitched) {
        if (IRBVehicle *theirs = mTrailer->QueryInterface<IRBVehicle>())
            theirs->SetInvulnerability(state, seconds);
    }
    RBVehicle::SetInvulnerability(state, seconds);
}

// Asks to be kept informed about its own trailer alone; OnRemovedVehicleCache then clears the
// pointer.
eVehicleCacheResult RBTractor::OnQueryVehicleCache(const IVehicle *vehicle, const IVehicleCache *) const {
    return vehicle == mTrailer ? VCR_WANT : VCR_DONTCARE;
}

void RBTractor::OnRemovedVehicleCache(IVehicle *vehicle) {
    if (vehicle == mTrailer)
        mTrailer = nullptr;
}

void RBTractor::OnBehaviorChange(const UCrc32 &mechanic) {
    // A new AI behaviour can bring another input object, so the pointer found in the constructor
    // is looked up again.
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_AI.mHash32)
        mIInput = Behavior::GetOwner()->Find<IInput>();
    RBVehicle::OnBehaviorChange(mechanic);
}

// Detaching the trailer kills it; other attachments are ignored.
void RBTractor::OnOwnerDetached(IAttachable *attachable) {
    if (!mTrailer || !attachable || attachable->GetOwner() != mTrailer->GetOwner())
        return;
    if (ISimable *s = mTrailer->GetSimable())
        s->Kill();
    mTrailer = nullptr;
}

Behavior *RBTrailer::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = CheckParams(bp, "RBTrailer");
    if (!params)
        return nullptr;
    const RBComplexParams copy(*params);
    return new RBTrailer(bp, copy);
}

// As with the truck, an immobile body must not pin the trailer, which would hold the truck through
// the joint.
void RBTrailer::ModifyCollision(const RigidBody &other, const Plane &plane, Moment &moment) {
    RBVehicle::ModifyCollision(other, plane, moment);
    KeepMobile(other, moment);
}
