/*
 * Moves the light bodies once a tick and works out what each overlaps, leaving the answers as bits
 * in one map per body. The constructor gives a body a slot, and that number is its entry in mMaps
 * and mCollisionMap and its bit in the maps of other light bodies. Update drives the pass: it
 * switches the pooled records to the workspace, integrates, clears the maps, then tests against
 * the full bodies and between light pairs. A force applied between passes changes the stored
 * velocity and reaches the position at the next integration.
 */
#include "Physics/behaviors/SimpleRigidBody.hpp"

#include <cmath>

#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Sim/common/OBB.hpp"
#include "Sim/common/Sim.hpp"
#include "UMath/UVector3.hpp"

namespace {

constexpr unsigned int kTriggerFlagPlayerActivated = 4;
constexpr unsigned int kTriggerFlagAIActivated = 8;
constexpr unsigned int kTriggerFlagExplosionActivated = 16;
constexpr unsigned int kTriggerFlagBodyActivated = 64;
constexpr unsigned int kTriggerFlagHumanActivated = 65536;

// Every overlap test counts a radius as at least this.
constexpr float kMinRadius = 0.25f;

// A NaN radius fails the comparison and also comes out as the minimum; 0.1 becomes 0.25.
float TestRadius(float r) {
    return r > kMinRadius ? r : kMinRadius;
}

void SetBit(SimCollisionMap &map, unsigned int bit) {
    // Bit 70 lands in word 1 (70 >> 6) at position 6 (70 & 63). The shifted one must be 64 bits
    // wide to reach the upper half of a word.
    map.fBitMap[bit >> 6] |= uint64_t{1} << (bit & 63u);
}

UVector3 Xyz(const UMath::Vector4 &v) {
    return UVector3(v.x, v.y, v.z);
}

} // namespace

UCrc32 RBSimpleParams::TypeName() {
    // Hashed on the first call, so a creator that runs during static initialization still gets a
    // finished key.
    static const UCrc32 key(stringhash32("RBSimpleParams"));
    return key;
}

void *SimpleRigidBody::operator new(std::size_t size) noexcept {
    // Because this operator is noexcept, a null result makes the new expression yield null without
    // running the constructor.
    return gFastMem.Alloc(static_cast<uint32_t>(size), "SimpleRigidBody");
}

void SimpleRigidBody::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "SimpleRigidBody");
}

int SimpleRigidBody::AssignSlot() {
    // This only finds a slot and reserves nothing: the slot stays free until the constructor
    // writes mMaps, so two calls in a row give the same answer.
    for (unsigned int i = 0; i < kMaxBodies; ++i)
        if (!mMaps[i])
            return static_cast<int>(i);
    return kNoSlot;
}

IRigidBody *SimpleRigidBody::Get(unsigned int index) {
    return index < kMaxBodies && mMaps[index] ? static_cast<IRigidBody *>(mMaps[index]) : nullptr;
}

Behavior *SimpleRigidBody::Construct(const BehaviorParams &bp) {
    const RBSimpleParams *params = bp.fparams.Fetch<RBSimpleParams>();
    if (!params) {
        bPrintf("Physics: SimpleRigidBody refused: its parameter block is of another type\n");
        return nullptr;
    }
    // The creators ask the spawn budget first; a 97th body has no slot.
    if (AssignSlot() == kNoSlot) {
        bPrintf("Physics: SimpleRigidBody refused: the pool holds %u bodies\n", kMaxBodies);
        return nullptr;
    }
    // The copy has its own radius and mass, but its reference members still refer to the creator's
    // vectors and matrix.
    const RBSimpleParams copy(*params);
    return new SimpleRigidBody(bp, copy);
}

SimpleRigidBody::SimpleRigidBody(const BehaviorParams &bp, const RBSimpleParams &params)
    : Behavior(bp, 0), IRigidBody(bp.fowner), ISimpleBody(bp.fowner), mData(), mDimension(0.0f, 0.0f, 0.0f) {
    const int slot = AssignSlot();
    // Built directly past a full table (the factory refuses first): such a
    // body takes no part in the pass.
    const bool slotted = mData.IsValid() && slot != kNoSlot;
    // Joining this list is what brings a body into Update, so the bodies met there have a real
    // slot and can index mCollisionMap without a check.
    if (slotted)
        TheSimpleBodies.AddTail(this);
    Volatile &d = *mData;
    // Slots run from 0 to 95, so they fit the byte and cannot collide with kNoIndex (255).
    d.index = slotted ? static_cast<uint8_t>(slot) : kNoIndex;
    d.position = params.finitPos;
    d.linearVel = params.finitVel;
    d.angularVel = params.finitAngVel;
    d.radius = params.finitRadius;
    d.mass = params.finitMass;
    d.flags = 0;
    d.integrate = 1;
    ++mCount;
    if (slotted) {
        // The new body must not start with contacts recorded for an earlier holder of the slot.
        mCollisionMap[slot] = SimCollisionMap{};
        mMaps[slot] = this;
    }
    SetOrientation(params.finitMat);
}

SimpleRigidBody::~SimpleRigidBody() {
    // mCount covers bodies without a slot too, so it drops outside this test. Bits that other
    // bodies hold for this slot stay set until the next pass clears the maps.
    if (Slotted()) {
        TheSimpleBodies.Remove(this);
        mCollisionMap[mData->index] = SimCollisionMap{};
        mMaps[mData->index] = nullptr;
    }
    --mCount;
}

void SimpleRigidBody::ModifyFlags(unsigned int remove, unsigned int add) {
    // Removal comes first, so a bit named in both arguments ends up set. The cast keeps 16 bits,
    // which just holds the highest flag, 0x8000.
    mData->flags = static_cast<uint16_t>((mData->flags & ~remove) | add);
}

SimableType SimpleRigidBody::GetSimableType() const {
    return GetIOwner() ? GetIOwner()->GetSimableType() : SIMABLE_INVALID;
}

// A massless body takes no force.
float SimpleRigidBody::GetOOMass() const {
    return mData->mass != 0.0f ? 1.0f / mData->mass : 0.0f;
}

float SimpleRigidBody::GetSpeed() const {
    return UVector3(mData->linearVel).Magnitude();
}

float SimpleRigidBody::GetSpeedXZ() const {
    const UMath::Vector3 &v = mData->linearVel;
    return std::sqrt(v.x * v.x + v.z * v.z);
}

void SimpleRigidBody::GetForwardVector(UMath::Vector3 &v) const {
    UMath::Matrix4 m;
    GetMatrix4(m);
    v = Xyz(m.v2);
}

void SimpleRigidBody::GetRightVector(UMath::Vector3 &v) const {
    UMath::Matrix4 m;
    GetMatrix4(m);
    v = Xyz(m.v0);
}

void SimpleRigidBody::GetUpVector(UMath::Vector3 &v) const {
    UMath::Matrix4 m;
    GetMatrix4(m);
    v = Xyz(m.v1);
}

void SimpleRigidBody::GetMatrix4(UMath::Matrix4 &m) const {
    UMath::QuaternionToMatrix4(mData->orientation, m);
}

void SimpleRigidBody::GetDimension(UMath::Vector3 &d) const {
    const float r = mData->radius;
    d = UMath::Vector3(r, r, r);
}

const UMath::Vector3 &SimpleRigidBody::GetDimension() const {
    // The reference returned is to a member that each call refills, so a caller who keeps it sees
    // later radius changes after the next call.
    GetDimension(mDimension);
    return mDimension;
}

void SimpleRigidBody::SetOrientation(const UMath::Matrix4 &m) {
    UMath::Matrix4ToQuaternion(m, mData->orientation);
}

unsigned int SimpleRigidBody::GetTriggerFlags() const {
    if (!CanHitTrigger())
        return 0;
    // The bits add up: a human owner who is a player gives 64 + 65536 + 4 = 65604, one who is not
    // gives 65608. A body without an owner reports just 64.
    unsigned int flags = kTriggerFlagBodyActivated;
    const ISimable *owner = GetIOwner();
    if (!owner)
        return flags;
    const SimableType type = owner->GetSimableType();
    if (type == SIMABLE_EXPLOSION)
        flags |= kTriggerFlagExplosionActivated;
    if (type == SIMABLE_HUMAN)
        flags |= kTriggerFlagHumanActivated |
                 (owner->IsPlayer() ? kTriggerFlagPlayerActivated : kTriggerFlagAIActivated);
    else if (owner->IsPlayer())
        flags |= kTriggerFlagPlayerActivated;
    return flags;
}

void SimpleRigidBody::GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const {
    const UVector3 arm = UVector3(point) - mData->position;
    // Velocity of a point on a spinning body: linear velocity plus spin cross arm. A spin of (0,
    // 2, 0) with an arm of (1, 0, 0) adds (0, 0, -2).
    velocity = UVector3(mData->angularVel).Cross(arm) + mData->linearVel;
}

void SimpleRigidBody::ResolveForce(const UMath::Vector3 &force) {
    // The mass test also guards the divisions below. The two-argument force overloads drop their
    // second argument and end up here, so a force never adds spin.
    if (!(mData->flags & kSimpleBodyFlag_Moves) || mData->mass == 0.0f)
        return;
    const float m = mData->mass;
    Accelerate(UMath::Vector3(force.x / m, force.y / m, force.z / m), Sim::GetTimeStep());
}

void SimpleRigidBody::PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) {
    SetPosition(position);
    SetOrientation(orientation);
    SetAngularVelocity(UMath::Vector3::kZero);
    SetLinearVelocity(UMath::Vector3::kZero);
}

void SimpleRigidBody::Accelerate(const UMath::Vector3 &a, float dT) {
    if (mData->flags & kSimpleBodyFlag_Moves)
        mData->linearVel = UVector3(mData->linearVel) + UVector3(a) * dT;
}

void SimpleRigidBody::ConvertLocalToWorld(UMath::Vector3 &v, bool translate) const {
    UMath::Vector3 w;
    UMath::Rotate(v, mData->orientation, w);
    if (translate)
        w = UVector3(w) + mData->position;
    v = w;
}

void SimpleRigidBody::ConvertWorldToLocal(UMath::Vector3 &v, bool translate) const {
    // Exact reverse of ConvertLocalToWorld: the offset comes off before the rotation is undone.
    // The conjugate equals the inverse just for a unit quaternion, so a stored orientation needs
    // unit length.
    UMath::Vector3 local = v;
    if (translate)
        local = UVector3(local) - mData->position;
    const UMath::Vector4 &q = mData->orientation;
    const UMath::Vector4 conjugate(-q.x, -q.y, -q.z, q.w);
    UMath::Rotate(local, conjugate, v);
}

void SimpleRigidBody::Update(float dT, void *workspace) {
    // Push and Pop bracket the whole pass. The records may change address at either end, so no
    // reference into them may be kept across these calls.
    ScratchPtr<Volatile, kMaxBodies>::Push(workspace);
    bNode *end = TheSimpleBodies.EndOfList();
    // Every body moves before the first overlap test, so the light pairs are compared at positions
    // of the same tick.
    for (bNode *n = end->Next; n != end; n = n->Next)
        static_cast<SimpleRigidBody *>(n)->DoIntegration(dT);
    // Cleared in one go before any test, because a pair test writes into both bodies' maps and a
    // later clear would lose bits.
    for (SimCollisionMap &map : mCollisionMap)
        map = SimCollisionMap{};
    // The non-const GetCollisionMap hands this shared map out for writing, so it is emptied again
    // too.
    mNoMap = SimCollisionMap{};
    // The full bodies in the model, gathered once for all light bodies.
    FullBodies full;
    bNode *fullEnd = RigidBody::TheRigidBodies.EndOfList();
    for (bNode *n = fullEnd->Next; n != fullEnd && full.count < SimCollisionMap::kNumRigidBodies;
         n = n->Next) {
        const RigidBody &b = *static_cast<const RigidBody *>(n);
        if (b.IsModeling())
            full.body[full.count++] = &b;
    }
    // Each light pair once, in list order.
    SimpleRigidBody *light[kMaxBodies];
    unsigned int lightCount = 0;
    for (bNode *n = end->Next; n != end; n = n->Next) {
        SimpleRigidBody &s = *static_cast<SimpleRigidBody *>(n);
        if (s.CanCollideWithRB())
            s.DoRBCollisions(dT, full);
        if (s.CanCollideWithSRB() && lightCount < kMaxBodies)
            light[lightCount++] = &s;
    }
    // Starting j after i avoids self tests and repeats: 96 bodies make at most 96 * 95 / 2 = 4560
    // pairs.
    for (unsigned int i = 0; i < lightCount; ++i)
        for (unsigned int j = i + 1; j < lightCount; ++j)
            light[i]->DoSRBCollisions(*light[j]);
    ScratchPtr<Volatile, kMaxBodies>::Pop();
}

void SimpleRigidBody::DoIntegration(float dT) {
    Volatile &d = *mData;
    if (!d.integrate)
        return;
    // The factors apply per call and do not depend on dT: after 60 calls about 55% of the speed
    // and 30% of the spin are left. The move below uses the reduced velocity.
    if (d.flags & kSimpleBodyFlag_Friction) {
        d.linearVel = UVector3(d.linearVel) * 0.99f;
        d.angularVel = UVector3(d.angularVel) * 0.98f;
    }
    if (d.flags & kSimpleBodyFlag_Moves)
        d.position = UVector3(d.position) + UVector3(d.linearVel) * dT;
    if (d.flags & kSimpleBodyFlag_Rotates) {
        // q += 0.5 (a, 0) q with a the turn of this step, then back to unit length.
        const UVector3 a = UVector3(d.angularVel) * dT;
        UMath::Vector4 &q = d.orientation;
        const UVector3 qv(q.x, q.y, q.z);
        // Both parts of the product need the old q, so they are computed before it is overwritten.
        // From the identity, a turn of (0, 0.1, 0) gives (0, 0.05, 0, 1), which the scaling below
        // brings back to unit length.
        const UVector3 dv = a.Cross(qv) + a * q.w;
        const float dw = -a.Dot(qv);
        q = UMath::Vector4(q.x + dv.x * 0.5f, q.y + dv.y * 0.5f, q.z + dv.z * 0.5f, q.w + dw * 0.5f);
        const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        if (length > 0.0f) {
            const float inv = 1.0f / length;
            q = UMath::Vector4(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
        }
    }
}

void SimpleRigidBody::DoSRBCollisions(SimpleRigidBody &other) {
    const Volatile &me = *mData, &them = *other.mData;
    // One body carrying the flag is enough to drop the pair. Two bodies without owners both report
    // SIMABLE_INVALID and so count as the same type.
    if (((me.flags | them.flags) & kSimpleBodyFlag_IgnoreSameType) &&
        GetSimableType() == other.GetSimableType())
        return;
    const float rO = TestRadius(them.radius), rT = TestRadius(me.radius);
    const UVector3 apart = UVector3(me.position) - them.position;
    // Squared distances save a root: radii of 0.1 and 1 count as 0.25 and 1, so the limit is 1.25
    // * 1.25 = 1.5625. Exact touching is no overlap, and a NaN position is rejected.
    if (!(apart.Dot(apart) < (rT + rO) * (rT + rO)))
        return;
    // The boxes can only narrow the sphere result above. Each is stretched along its own forward
    // axis by speed: radius 0.5 at speed 10 gives a half length of 5.
    if ((me.flags & kSimpleBodyFlag_StretchedBox) && (them.flags & kSimpleBodyFlag_StretchedBox)) {
        UMath::Matrix4 m;
        GetMatrix4(m);
        OBB mine;
        mine.Reset(m, me.position, UMath::Vector3(rT, rT, rT * GetSpeed()));
        other.GetMatrix4(m);
        OBB theirs;
        theirs.Reset(m, them.position, UMath::Vector3(rO, rO, rO * other.GetSpeed()));
        if (!mine.CheckOBBOverlap(&theirs))
            return;
    }
    SetBit(mCollisionMap[me.index], SimCollisionMap::kNumRigidBodies + them.index);
    SetBit(mCollisionMap[them.index], SimCollisionMap::kNumRigidBodies + me.index);
}

void SimpleRigidBody::DoRBCollisions(float dT, const FullBodies &full) {
    const Volatile &me = *mData;
    const float r = TestRadius(me.radius);
    const UVector3 step = UVector3(me.linearVel) * dT;
    const UMath::Vector3 half(r, r, r);
    Dynamics::Collision::Geometry mine;
    bool swept = false;
    // The sphere wins when both flags are set. With neither, the distance test in the loop decides
    // alone.
    if (me.flags & kSimpleBodyFlag_SweptSphereAgainstBodies) {
        mine.Set(UMath::Matrix4::kIdentity, me.position, half, Sim::Collision::SHAPE_SPHERE, step);
        swept = true;
    } else if (me.flags & kSimpleBodyFlag_BoxAgainstBodies) {
        UMath::Matrix4 m;
        GetMatrix4(m);
        mine.Set(m, me.position, half, Sim::Collision::SHAPE_BOX, step);
        swept = true;
    }
    for (unsigned int i = 0; i < full.count; ++i) {
        const RigidBody &b = *full.body[i];
        const RigidBody::State &bs = b.GetState();
        // Relative motion within the step widens the cheap test, so that it does not discard a
        // fast pair before the swept one. Radii 0.25 and 2 closing at 60 over 1/60 give a reach of
        // 3.25.
        const float travel = swept ? (UVector3(me.linearVel) - bs.linearVel).Magnitude() * dT : 0.0f;
        const UVector3 apart = UVector3(me.position) - bs.position;
        const float reach = r + bs.radius + travel;
        if (!(apart.Dot(apart) < reach * reach))
            continue;
        if (swept) {
            const Dynamics::Collision::Geometry theirs(bs.bodyMatrix, bs.position, b.GetDimension(),
                                                       Sim::Collision::SHAPE_BOX,
                                                       UVector3(bs.linearVel) * dT);
            if (!Dynamics::Collision::Geometry::FindIntersection(&theirs, &mine, &mine))
                continue;
        }
        // Just the light body's map is marked here; the full body's index is used directly as the
        // bit, below the range that light bodies occupy.
        SetBit(mCollisionMap[me.index], bs.index);
    }
}
