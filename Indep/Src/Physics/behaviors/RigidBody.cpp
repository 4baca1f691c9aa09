/*
 * Builds, places, wakes and tears down pooled rigid bodies, and answers the questions the
 * collision code asks of them. Construct runs CheckParams before the constructor, which fills the
 * pooled state, joins the active list and the grid, and enters the body in mMaps last. SetActive
 * moves a body in and out of the list and grid while it keeps its slot. Orientation exists as
 * quaternion, matrix and inverse world tensor, which the SetOrientation overloads bring up to date
 * together. A move through PlaceObject or Reset ends in UpdateCollider, so that the world collider
 * and the owner's ground position follow the body.
 */
#include "Physics/behaviors/RigidBody.hpp"

#include <cmath>

#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "Sim/common/Sim.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WWorldPos.hpp"
#include "eventsys/EventSequencer.hpp"

using Dynamics::RotateByRows;
using Dynamics::RotateIntoRows;
using Dynamics::Xyz;

namespace {
constexpr unsigned int kDetachStimulus = 0xC91B90D9u;
constexpr unsigned int kTriggerFlagBodyActivated = 0x40;
constexpr Attrib::Key kDefaultCollection = 0xEEC2271Au; // "default"
} // namespace

UCrc32 RBComplexParams::TypeName() {
    static const UCrc32 key(stringhash32("RBComplexParams"));
    return key;
}

// Being noexcept, a null from the allocator makes the new expression yield null without running
// the constructor.
void *RigidBody::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "RigidBody");
}

// The size goes back to the allocator with the block. The virtual destructor makes it the size of
// the object's real class, also when a derived body is deleted through a base pointer.
void RigidBody::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "RigidBody");
}

// Finds the lowest free slot without reserving it: with 0, 1 and 3 taken it answers 2, and keeps
// answering 2 until a constructor writes mMaps[2]. CheckParams can therefore call it purely as a
// test for room.
unsigned int RigidBody::AssignSlot() {
    for (unsigned int i = 0; i < kMaxBodies; ++i)
        if (!mMaps[i])
            return i;
    return kNoSlot;
}

// An empty slot and an index of 64 or more, such as kNoSlot or kNoIndex, both give null.
IRigidBody *RigidBody::Get(unsigned int index) {
    RigidBody *body = GetBody(index);
    return body ? static_cast<IRigidBody *>(body) : nullptr;
}

// Pairs with PopSP around a pass. The state block can move here, so a State reference taken before
// the call should be fetched again through mState afterwards.
void RigidBody::PushSP(void *workspace) {
    ScratchPtr<State, kMaxBodies>::Push(workspace);
}

void RigidBody::PopSP() {
    ScratchPtr<State, kMaxBodies>::Pop();
}

void RigidBody::InitRigidBodySystem() {}

void RigidBody::ShutdownRigidBodySystem() {}

// A run-time copy of a collection (a matched car, a car given another body)
// has a key of its own that names no specs: it answers for the stored
// collection it was copied from.
static Attrib::Key StoredKey(const Attrib::Collection *c) {
    while (c && c->IsDynamic() && Attrib::GetCollectionParent(c))
        c = Attrib::GetCollectionParent(c);
    return Attrib::GetCollectionKey(c);
}

// The owner's own "rigidbodyspecs" reference, else the collection of the
// owner's key, else "default".
const Attrib::Collection *RigidBody::ChooseSpecs(const ISimable *owner) {
    // The order of preference is the referenced collection itself, then a collection found by key,
    // then the default one. An owner without attributes goes straight to the default.
    const Attrib::Key classKey = Attrib::Gen::rigidbodyspecs::ClassKey();
    Attrib::Key key = kDefaultCollection;
    if (owner && owner->GetAttributes().GetConstCollection()) {
        const Attrib::Instance &attributes = owner->GetAttributes();
        const void *ref = attributes.GetAttributePointer(classKey, 0);
        if (ref) {
            if (const Attrib::Collection *named = static_cast<const Attrib::RefSpec *>(ref)->GetCollection())
                return named;
            // The reference names a key but has no collection attached, so the key is looked up
            // below, and the default stands in when that finds nothing.
            key = static_cast<const Attrib::RefSpec *>(ref)->GetCollectionKey();
        } else {
            key = attributes.GetCollection();
            // The owner's key serves only if a specs collection has the same key. A run-time copy
            // has a key of its own, so its stored ancestor's key is tried instead.
            if (!Attrib::FindCollection(classKey, key))
                key = StoredKey(attributes.GetConstCollection());
        }
    }
    if (const Attrib::Collection *c = Attrib::FindCollection(classKey, key))
        return c;
    return Attrib::FindCollection(classKey, kDefaultCollection);
}

// The type is checked first because the later tests read the block. The mass test is written as a
// negated comparison so that NaN is refused along with zero and negative values.
const RBComplexParams *RigidBody::CheckParams(const BehaviorParams &bp, const char *className) {
    const RBComplexParams *params = bp.fparams.Fetch<RBComplexParams>();
    if (!params) {
        bPrintf("Physics: %s refused: its parameter block is of another type\n", className);
        return nullptr;
    }
    if (AssignSlot() == kNoSlot) {
        bPrintf("Physics: %s refused: the pool holds %u bodies\n", className, kMaxBodies);
        return nullptr;
    }
    // 1 / mass would be infinite and every impulse divide by zero.
    if (!(params->finitMass > 0.0f)) {
        const ISimable *owner = bp.fowner ? static_cast<const ISimable *>(bp.fowner) : nullptr;
        const Attrib::Instance *attributes = owner ? &owner->GetAttributes() : nullptr;
        bPrintf("Physics: %s refused: the mass %g of \"%08X\" is not positive\n", className,
                static_cast<double>(params->finitMass),
                attributes && attributes->GetConstCollection() ? attributes->GetCollection() : 0u);
        return nullptr;
    }
    return params;
}

Behavior *RigidBody::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = CheckParams(bp, "RigidBody");
    if (!params)
        return nullptr;
    // The copy duplicates the references, not the vectors and matrix behind them, so the caller's
    // values must still live until the constructor returns.
    const RBComplexParams copy(*params);
    return new RigidBody(bp, copy);
}

RigidBody::RigidBody(const BehaviorParams &bp, const RBComplexParams &params)
    : Behavior(bp, 0), IRigidBody(bp.fowner), ICollisionBody(bp.fowner),
      IDynamicsEntity(bp.fowner), CollisionGeometry::IBoundable(bp.fowner), mState(),
      mSpecs(ChooseSpecs(GetIOwner())), mInvWorldTensor(UMath::Matrix4::kIdentity),
      mGroundNormal(0.0f, 1.0f, 0.0f, 0.0f), mDimension(1.0f, 1.0f, 1.0f), mWCollider(nullptr),
      mCOG(0.0f, 0.0f, 0.0f), mGeoms(params.fgeoms), mGrid(nullptr), mCollisionMask(params.fCollisionMask),
      mSimableType(GetIOwner() ? GetIOwner()->GetSimableType() : SIMABLE_INVALID), mDetachForce(0.0f) {
    // A body without a pool slot stays out of the list, starts with STATUS_INACTIVE and gets
    // kNoIndex. SetActive refuses it later and the destructor skips the map and list steps for it.
    const bool slotted = mState.IsValid();
    if (slotted)
        TheRigidBodies.AddTail(this);
    else
        bPrintf(
            "Physics: RigidBody has no state slot: the pool holds %u bodies; it is left out of the passes\n",
            kMaxBodies);
    State &s = *mState;
    s.force = s.torque = UMath::Vector3::kZero;
    // The map entry is written only at the end of the constructor, so AssignSlot still sees this
    // slot as free here.
    s.index = slotted ? static_cast<uint8_t>(AssignSlot()) : kNoIndex;
    s.mass = params.finitMass;
    s.leversInContact = 0;
    s.position = params.finitPos;
    // A body created inactive loses its starting velocities and begins asleep. That differs from
    // STATUS_INACTIVE: with a slot it is still in the active list and the grid.
    s.linearVel = params.factive ? params.finitVel : UMath::Vector3::kZero;
    s.angularVel = params.factive ? params.finitAngVel : UMath::Vector3::kZero;
    s.bodyMatrix = UMath::Matrix4::kIdentity;
    s.inertiaTensor = UVector3(params.finitMoment);
    s.status = s.statusPrev = slotted ? 0u : static_cast<uint32_t>(State::STATUS_INACTIVE);
    s.mode = State::MODE_AWAKE;
    s.oom = 1.0f / s.mass;
    // The radius is the half diagonal of the box, so the sphere holds it at any rotation: half
    // extents (2, 1, 2) give sqrt(4 + 1 + 4) = 3.
    const float extent = UVector3(params.fdimension).Magnitude();
    s.radius = extent;
    // Must follow the inertia tensor assignment, because it derives the inverse world tensor from
    // it.
    SetOrientation(params.finitMat);
    mGrid = RBGrid::Add(s.index, *this, params.finitPos, extent);
    mCOG = Xyz(mSpecs.CG());
    // Each half extent is kept at 0.001 or more, so a flat box such as (1, 0, 2) is stored as (1,
    // 0.001, 2).
    mDimension = UMath::Vector3(params.fdimension.x > 0.001f ? params.fdimension.x : 0.001f,
                                params.fdimension.y > 0.001f ? params.fdimension.y : 0.001f,
                                params.fdimension.z > 0.001f ? params.fdimension.z : 0.001f);
    if (!params.factive)
        s.mode = State::MODE_SLEEPING;
    // A vector's dot product with itself is positive as soon as one component is non-zero, so drag
    // along a single axis is enough to set the bit.
    const UVector3 drag = Xyz(mSpecs.DRAG()), angularDrag = Xyz(mSpecs.DRAG_ANGULAR());
    SetStatusBit(State::STATUS_LINEARDRAG, drag.Dot(drag) > 0.0f);
    SetStatusBit(State::STATUS_ANGULARDRAG, angularDrag.Dot(angularDrag) > 0.0f);
    if (mSimableType == SIMABLE_VEHICLE)
        s.SetStatus(State::STATUS_WORLDCOLLIDE);
    mWCollider = WCollider::Create(GetIOwner() ? GetIOwner()->GetWorldID() : 0,
                                   WCollider::kColliderShape_Cylinder, 0x1C, mCollisionMask);
    CreateGeometries();
    ++mCount;
    // From here on Get and GetBody find the body and AssignSlot passes over its slot.
    if (slotted)
        mMaps[s.index] = this;
}

// Undoes the constructor while mState can still be read: the index is needed to free the map entry
// and the status to tell whether the body is in the list. Joints are released here too, since they
// would otherwise go on referring to a destroyed entity.
RigidBody::~RigidBody() {
    RBGrid::Remove(mGrid);
    mGrid = nullptr;
    --mCount;
    if (mState.IsValid())
        mMaps[mState->index] = nullptr;
    if (mWCollider)
        WCollider::Destroy(mWCollider);
    mWCollider = nullptr;
    Dynamics::Articulation::Release(static_cast<Dynamics::IEntity *>(this));
    if (IsActive())
        TheRigidBodies.Remove(this);
}

// Drops what the collider holds and gathers it again around the present position; the dynamic
// state is left alone.
void RigidBody::Reset() {
    if (mWCollider)
        mWCollider->Clear();
    UpdateCollider();
}

UVector3 RigidBody::WorldCOG() const {
    return RotateByRows(mCOG, mState->bodyMatrix);
}

float RigidBody::GetSpeed() const {
    return UVector3(mState->linearVel).Magnitude();
}

// Leaves out the vertical part: a velocity of (3, 10, 4) gives 5 here, while GetSpeed gives about
// 11.2.
float RigidBody::GetSpeedXZ() const {
    const UMath::Vector3 &v = mState->linearVel;
    return std::sqrt(v.x * v.x + v.z * v.z);
}

unsigned int RigidBody::GetTriggerFlags() const {
    if (mState->GetStatus(State::STATUS_NOTRIGGER) || IsSleeping())
        return 0;
    return kTriggerFlagBodyActivated;
}

// The point is in world axes. The lever runs from the centre of gravity, not from the body
// position, so linearVel counts as the velocity of that centre. With a spin of 2 about y, a point
// 1 away from the axis gains 2 on top of linearVel.
void RigidBody::GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const {
    const UVector3 c = UVector3(mState->position) + WorldCOG();
    velocity = UVector3(mState->angularVel).Cross(UVector3(point) - c) + mState->linearVel;
}

void RigidBody::RefreshInverseWorldTensor() {
    Dynamics::Inertia::Tensor(mState->inertiaTensor)
        .GetInverseWorldTensor(mState->bodyMatrix, mInvWorldTensor);
}

// The translation row is reset because bodyMatrix holds rotation only; the position is kept
// separately. The tensor refresh comes last since it reads the new matrix.
void RigidBody::SetOrientation(const UMath::Matrix4 &m) {
    State &s = *mState;
    UMath::Matrix4ToQuaternion(m, s.orientation);
    s.bodyMatrix = m;
    s.bodyMatrix.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    RefreshInverseWorldTensor();
}

void RigidBody::SetOrientation(const UMath::Vector4 &q) {
    State &s = *mState;
    s.orientation = q;
    UMath::QuaternionToMatrix4(q, s.bodyMatrix);
    s.bodyMatrix.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    RefreshInverseWorldTensor();
}

// Goes through the quaternion to update all derived values, then stores the given matrix itself in
// place of the one rebuilt from the quaternion.
void RigidBody::SetRotation(const UMath::Matrix4 &m) {
    UMath::Vector4 q;
    UMath::Matrix4ToQuaternion(m, q);
    static_cast<IRigidBody *>(this)->SetOrientation(q);
    mState->bodyMatrix = m;
}

// Moments of inertia are proportional to mass for an unchanged shape, so they are scaled along:
// going from 1000 to 1500 turns a moment of 2000 into 3000. Zero and negative masses are ignored,
// which keeps oom finite.
void RigidBody::SetMass(float m) {
    State &s = *mState;
    if (m == s.mass || m <= 0.0f)
        return;
    const float ratio = m / s.mass;
    s.mass = m;
    s.oom = 1.0f / m;
    s.inertiaTensor.x *= ratio;
    s.inertiaTensor.y *= ratio;
    s.inertiaTensor.z *= ratio;
}

void RigidBody::SetInertiaTensor(const UMath::Vector3 &moments) {
    mState->inertiaTensor.x = moments.x;
    mState->inertiaTensor.y = moments.y;
    mState->inertiaTensor.z = moments.z;
}

// Wakes a sleeping body as EnableIntegration does, but leaves MODE_NOMODEL as it is.
void RigidBody::DisableIntegration() {
    mState->SetStatus(State::STATUS_NOINTEGRATE);
    if (IsSleeping())
        mState->mode = State::MODE_AWAKE;
}

void RigidBody::EnableIntegration() {
    mState->RemoveStatus(State::STATUS_NOINTEGRATE);
    if (IsSleeping())
        mState->mode = State::MODE_AWAKE;
}

// The early return keeps a body from being linked into the list twice. Its slot, map entry and
// state survive deactivation, so Get still finds it, and reactivation puts it at the tail of the
// list with a new grid entry at its current position and radius.
void RigidBody::SetActive(bool active) {
    if (active == IsActive() || !mState.IsValid())
        return;
    State &s = *mState;
    if (active) {
        s.RemoveStatus(State::STATUS_INACTIVE);
        TheRigidBodies.AddTail(this);
        mGrid = RBGrid::Add(s.index, *this, s.position, s.radius);
    } else {
        TheRigidBodies.Remove(this);
        s.SetStatus(State::STATUS_INACTIVE);
        RBGrid::Remove(mGrid);
        mGrid = nullptr;
    }
}

// Pass translate as false for directions and velocities, true for points. The result replaces the
// argument.
void RigidBody::ConvertLocalToWorld(UMath::Vector3 &v, bool translate) const {
    UVector3 w = RotateByRows(v, mState->bodyMatrix);
    if (translate)
        w += mState->position;
    v = w;
}

void RigidBody::ConvertWorldToLocal(UMath::Vector3 &v, bool translate) const {
    UVector3 w(v);
    // The inverse of ConvertLocalToWorld undoes its steps in reverse order, so the position comes
    // off before the rotation.
    if (translate)
        w -= mState->position;
    v = RotateIntoRows(w, mState->bodyMatrix);
}

void RigidBody::EnableModeling() {
    if (mState->mode != State::MODE_NOMODEL)
        return;
    mState->mode = State::MODE_AWAKE;
    if (ISimable *owner = GetIOwner())
        owner->GetWPos().Update(mState->position, mGroundNormal, false, nullptr, true);
}

void RigidBody::AttachedToWorld(bool attached, float detachForce) {
    SetStatusBit(State::STATUS_ATTACHED, attached);
    mDetachForce = detachForce;
}

// The cosine of the angle between the body's up axis and the ground normal: 1 upright, 0 on its
// side, -1 on its roof.
float RigidBody::GetOrientToGround() const {
    return UVector3(GetUpVector()).Dot(Xyz(mGroundNormal));
}

// Returns the old mask so that a caller can put it back later. On a change the collider is emptied
// before UpdateCollider, so nothing gathered under the old exclusions stays in it.
unsigned int RigidBody::SetWorldCollisionMask(unsigned int mask) {
    const unsigned int previous = mCollisionMask;
    if (mask != previous) {
        mCollisionMask = mask;
        if (mWCollider) {
            mWCollider->SetExclusions(mask);
            mWCollider->Clear();
        }
        UpdateCollider();
    }
    return previous;
}

bool RigidBody::IsImmobile() const {
    return mSpecs.IMMOBILE_OBJECT_COLLISIONS() || mState->GetStatus(State::STATUS_ATTACHED);
}

// Moves the centre of gravity to the volume-weighted mean of the primitives that meet objects;
// mass and inertia stay unchanged. A volume of 8 at x = 0 and one of 4 at x = 3 give x = 12 / 12 =
// 1. With no such volume the centre becomes the origin and the result is false.
bool RigidBody::DistributeMass() {
    UVector3 cog;
    float total = 0.0f;
    for (const Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext()) {
        if (!p->HasFlags(Primitive::VSOBJECTS))
            continue;
        // The dimensions are half extents, hence 2 * 2 * 2 = 8. A sphere holds its radius three
        // times and so counts as its enclosing cube.
        const float volume = 8.0f * p->mDimension.x * p->mDimension.y * p->mDimension.z;
        cog += UVector3(p->mOffset) * volume;
        total += volume;
    }
    if (total > 0.0f) {
        mCOG = cog * (1.0f / total);
        return true;
    }
    mCOG = UMath::Vector3::kZero;
    return false;
}

// Teleports the body at rest: motion, accumulated forces, ground contacts and the attachment to
// the world are dropped. Unlike Detach it sends no stimulus.
void RigidBody::PlaceObject(const UMath::Matrix4 &m, const UMath::Vector3 &p) {
    State &s = *mState;
    s.mode = State::MODE_AWAKE;
    static_cast<IRigidBody *>(this)->SetOrientation(m);
    s.RemoveStatus(State::STATUS_ATTACHED);
    s.force = s.torque = s.linearVel = s.angularVel = UMath::Vector3::kZero;
    s.position = p;
    s.leversInContact = 0;
    // World collision goes back to its default for the kind of body, but a body with integration
    // switched off keeps the setting it has.
    if (!s.GetStatus(State::STATUS_NOINTEGRATE))
        SetStatusBit(State::STATUS_WORLDCOLLIDE, mSimableType == SIMABLE_VEHICLE);
    // Taken after the status changes above, so the placement itself does not appear as a change
    // since the previous status.
    s.statusPrev = s.status;
    if (mWCollider)
        mWCollider->Clear();
    UpdateCollider();
}

void RigidBody::Detach() {
    if (!mState->GetStatus(State::STATUS_ATTACHED))
        return;
    // The bit is cleared before the stimulus goes out, so a Detach called while it is being
    // handled returns at once and the stimulus is sent once per attachment.
    mState->RemoveStatus(State::STATUS_ATTACHED);
    if (ISimable *owner = GetIOwner())
        if (EventSequencer::IEngine *engine = owner->GetEventSequencer())
            engine->ProcessStimulus(kDetachStimulus, Sim::GetTime(), nullptr, EventSequencer::QUEUE_ALLOW);
}

void RigidBody::ModifyCollision(const RigidBody &other, const Dynamics::Collision::Plane &,
                                Dynamics::Collision::Moment &moment) {
    // Only one side may act as the fixed one. When the other body is immobile already, this one
    // keeps its ordinary moment.
    if (!static_cast<const Dynamics::IEntity &>(other).IsImmobile()) {
        if (mSpecs.IMMOBILE_OBJECT_COLLISIONS())
            moment.MakeImmobile(true, 0.0f);
        else if (mState->GetStatus(State::STATUS_ATTACHED))
            moment.MakeImmobile(true, mDetachForce);
    }
    const UMath::Vector4 &scale = mSpecs.OBJ_MOMENT_SCALE();
    moment.SetInertiaScale(Xyz(scale));
    // A w of zero or less means no mass scaling. With w = 0.5 a mass of 1000 enters the collision
    // as 500, while the body's own mass stays the same.
    if (scale.w > 0.0f)
        moment.SetMass(moment.GetMass() * scale.w);
    if (mState->GetStatus(State::STATUS_ANCHORED))
        moment.SetFixedCG(true);
}

void RigidBody::ModifyCollision(const SimSurface &, const Dynamics::Collision::Plane &,
                                Dynamics::Collision::Moment &moment) {
    moment.SetInertiaScale(Xyz(mSpecs.WORLD_MOMENT_SCALE()));
}

// Only a pair in which both bodies are animating is skipped; an animating body still meets the
// others.
bool RigidBody::CanCollideWith(const RigidBody &other) const {
    return !(mState->GetStatus(State::STATUS_ANIMATING) && other.mState->GetStatus(State::STATUS_ANIMATING));
}

bool RigidBody::CanCollideWithWorld() const {
    return mState->GetStatus(State::STATUS_WORLDCOLLIDE) && !mSpecs.NO_WORLD_COLLISIONS() && !IsSleeping() &&
           mPrimitives.Size() > 0;
}

// Asks for no primitives, unlike the world and object tests, because ground contact works on mesh
// vertices.
bool RigidBody::CanCollideWithGround() const {
    return !mSpecs.NO_GROUND_COLLISIONS() && mState->mode == State::MODE_AWAKE;
}

// Sleeping bodies pass this test, so a moving body can still hit one at rest.
bool RigidBody::CanCollideWithObjects() const {
    return mPrimitives.Size() > 0 && !mSpecs.NO_OBJ_COLLISIONS() && mState->mode != State::MODE_NOMODEL;
}

// The collider follows the body; the ground position searches its triangles.
void RigidBody::UpdateCollider() {
    // The search radius is at least 3: primitives reaching 1.2 give 3, those reaching 4.5 give
    // 4.5. The collider is refreshed first because the ground position update below searches it.
    const float r = mPrimitives.GetRadius() > 3.0f ? mPrimitives.GetRadius() : 3.0f;
    if (mWCollider)
        mWCollider->Refresh(mState->position, r, true);
    if (ISimable *owner = GetIOwner())
        owner->GetWPos().Update(mState->position, mGroundNormal, true, mWCollider, true);
}
