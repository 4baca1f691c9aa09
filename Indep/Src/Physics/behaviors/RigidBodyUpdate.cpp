// The rigid-body pass of a tick: integration, the grid and its pairs, the
// world collisions, drag and sleep, then the joints.

#include <cmath>

#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/Articulation.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/DynamicsSse.hpp"
#include "UMath/UMathRotate.hpp"
#include "World/common/WCollider.hpp"
#include "World/common/WWorldPos.hpp"

using Dynamics::RotateByRows;
using Dynamics::RotateIntoRows;
using Dynamics::Xyz;

namespace {

// Walks the active bodies through one tick. The first walk uses up the force and torque gathered
// since the last one, starts new sums with gravity and refreshes the grid entries. The sorted axis
// lists then give the overlapping pairs, the second walk does world collisions, drag and sleep,
// and the joints come last. State carries the sums between the steps: what the Resolve methods add
// stays there until the next OnBeginFrame. Those methods go through BeginResolve, which wakes the
// body, so sleep has to be decided after drag.
constexpr float kAirDensity = 0.6125f;
constexpr float kMaxLinearVelocity = 300.0f;
constexpr float kMaxAngularVelocity = 30.0f;

// Needs a limit of zero or more. NaN fails both comparisons and comes back unchanged.
float Clamp(float v, float limit) {
    return v < -limit ? -limit : (v > limit ? limit : v);
}

// Limits each component on its own, so the direction can change: (400, 100, 0) with a limit of 300
// gives (300, 100, 0). The length may still exceed the limit.
UVector3 Clamp(const UMath::Vector3 &v, float limit) {
    return UVector3(Clamp(v.x, limit), Clamp(v.y, limit), Clamp(v.z, limit));
}

UVector3 Mul(const UVector3 &a, const UVector3 &b) {
    return UVector3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Whether [a0, a1] and [b0, b1] overlap; touching counts.
bool Overlaps(float a0, float a1, float b0, float b1) {
    // The first two tests look for an end of b inside a; the third catches b enclosing a, as [0,
    // 5] does [2, 3], where neither end of b lies in a.
    return (a0 <= b0 && b0 <= a1) || (a0 <= b1 && b1 <= a1) || (b0 < a0 && a1 < b1);
}

RBGrid::Axis &Secondary(RBGrid::Grid &g, bool primaryX) {
    return primaryX ? g.mZ : g.mX;
}

// Every pair whose primary intervals overlap and whose secondary ones do too.
void Sweep(RBGrid::Node *root, bool primaryX, float dT) {
    // A pair is found once, from the body whose minimum comes first. With A at [0, 4] and B at [3,
    // 6], the walk from A meets B's minimum before A's maximum, while the walk from B meets only
    // maximum ends. OnObjectOverlap must not remove grid entries, because Unlink clears the links
    // this walk follows.
    for (RBGrid::Node *a = root; a; a = a->mTail) {
        if (!a->IsMin())
            continue;
        RBGrid::Node *aMax = &a->mAxis->mMax;
        RBGrid::Grid &ga = *a->mAxis->mGrid;
        const RBGrid::Axis &sa = Secondary(ga, primaryX);
        // A body of radius 0 may keep its maximum end before its minimum
        // end: the walk then stops at the end of the list.
        for (RBGrid::Node *b = a->mTail; b && b != aMax; b = b->mTail) {
            if (!b->IsMin())
                continue;
            RBGrid::Grid &gb = *b->mAxis->mGrid;
            const RBGrid::Axis &sb = Secondary(gb, primaryX);
            if (Overlaps(sa.mMin.mPosition, sa.mMax.mPosition, sb.mMin.mPosition, sb.mMax.mPosition))
                RigidBody::OnObjectOverlap(*ga.mOwner, *gb.mOwner, dT);
        }
    }
}

// Every active body, head to tail; the list head itself is no body.
template <typename Fn> void ForEachActive(Fn fn) {
    bNode *end = RigidBody::TheRigidBodies.EndOfList();
    // The next node is read before the call, so fn may take its own body off the list, but not the
    // one after it.
    for (bNode *n = end->Next; n != end;) {
        bNode *next = n->Next;
        fn(*static_cast<RigidBody *>(n));
        n = next;
    }
}

} // namespace

void RigidBody::Update(float dT) {
    int overlapx = 0, overlapz = 0;
    ForEachActive([&](RigidBody &b) {
        b.OnBeginFrame(dT);
        b.UpdateGrid(overlapx, overlapz);
    });
    // Both lists are sorted although only one is swept: the sweep needs this tick's order, and
    // UpdateGrid reads the links of both on the next tick.
    RBGrid::Sort(&RBGrid::mRootX);
    RBGrid::Sort(&RBGrid::mRootZ);
    // The axis with fewer interleaved bodies leaves fewer candidates for the secondary test.
    // Counts of 3 on X and 5 on Z sweep X; a tie sweeps Z.
    const bool primaryX = overlapx < overlapz;
    Sweep(primaryX ? RBGrid::mRootX : RBGrid::mRootZ, primaryX, dT);
    ForEachActive([dT](RigidBody &b) { b.OnEndFrame(dT); });
    Dynamics::Articulation::Resolve();
}

void RigidBody::UpdateGrid(int &overlapx, int &overlapz) {
    State &s = *mState;
    // Cleared ahead of the sweep and the world pass, so that the hits they set belong to this
    // tick.
    s.RemoveStatus(State::kHitMask);
    if (CanCollideWithObjects()) {
        const float r = mPrimitives.GetRadius();
        if (!mGrid) {
            mGrid = RBGrid::Add(s.index, *this, s.position, r);
            return;
        }
        mGrid->mX.Place(s.position.x, r);
        mGrid->mZ.Place(s.position.z, r);
        // Place changes positions but not links, so this reads the order from before the coming
        // sort. Another end lying between the body's own two means it overlaps something on this
        // axis.
        if (mGrid->mX.mMin.mTail != &mGrid->mX.mMax)
            ++overlapx;
        if (mGrid->mZ.mMin.mTail != &mGrid->mZ.mMax)
            ++overlapz;
    } else if (mGrid) {
        RBGrid::Remove(mGrid);
        mGrid = nullptr;
    }
}

void RigidBody::OnBeginFrame(float dT) {
    State &s = *mState;
    if (s.mode != State::MODE_NOMODEL) {
        for (Primitive *p = mPrimitives.GetHead(); p != mPrimitives.EndOfList(); p = p->GetNext())
            p->Prepare(s);
        // With STATUS_NOINTEGRATE the gathered sums are dropped below without having moved the
        // body.
        if (!s.GetStatus(State::STATUS_NOINTEGRATE))
            DoIntegration(dT);
    }
    s.force = s.torque = UMath::Vector3::kZero;
    if (s.mode == State::MODE_AWAKE) {
        s.statusPrev = s.status;
        // Gravity enters the fresh sum, so it first acts in the next tick's integration.
        if (!s.GetStatus(State::STATUS_ATTACHED | State::STATUS_NOINTEGRATE))
            s.force.y += mSpecs.GRAVITY() * s.mass;
    }
}

void RigidBody::DoIntegration(float dT) {
    State &s = *mState;
    // A body that is not awake loses any velocity it was given, unless something woke it before
    // this point.
    if (s.mode != State::MODE_AWAKE) {
        s.linearVel = s.angularVel = UMath::Vector3::kZero;
        return;
    }
    const UVector3 cg0 = WorldCOG();
    s.linearVel = UVector3(s.linearVel) + UVector3(s.force) * (dT * s.oom);
    s.torque = UVector3(s.torque) * dT;
    s.position = UVector3(s.position) + UVector3(s.linearVel) * dT;
    // Uses the tensor of the orientation before this step, so it must precede
    // RefreshInverseWorldTensor. The torque field serves as scratch here and ends up holding the
    // change in angular velocity.
    s.torque = RotateByRows(s.torque, mInvWorldTensor);
    s.angularVel = UVector3(s.angularVel) + s.torque;
    s.linearVel = Clamp(s.linearVel, kMaxLinearVelocity);
    s.angularVel = Clamp(s.angularVel, kMaxAngularVelocity);
    const UVector3 w(s.angularVel);
    if (w.Dot(w) != 0.0f) {
        const UVector3 a = w * dT;
        const UMath::Vector4 t = UMath::QuaternionMult(UMath::Vector4(a.x, a.y, a.z, 0.0f), s.orientation);
        UMath::Vector4 &q = s.orientation;
        q = UMath::Vector4(q.x + 0.5f * t.x, q.y + 0.5f * t.y, q.z + 0.5f * t.z, q.w + 0.5f * t.w);
        // The step lengthens the quaternion: a turn of 0.2 radians adds a perpendicular 0.1,
        // giving a length of about 1.005. Without rescaling the error would build up and distort
        // bodyMatrix.
        const float inv = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = UMath::Vector4(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
        UMath::QuaternionToMatrix4(q, s.bodyMatrix);
    }
    RefreshInverseWorldTensor();
    // The body turns about its centre of gravity, not its origin, so the origin makes up the
    // difference. With the centre 0.5 below the origin, a half roll takes its offset from (0,
    // -0.5, 0) to (0, 0.5, 0), and the position moves by (0, -1, 0).
    s.position = UVector3(s.position) + (cg0 - WorldCOG());
}

void RigidBody::OnEndFrame(float dT) {
    State &s = *mState;
    if (s.mode == State::MODE_AWAKE) {
        UpdateCollider();
        s.RemoveStatus(State::STATUS_HITWORLD);
        if (!mWCollider) {
            if (!mNoColliderReported)
                bPrintf("Physics: RigidBody has no world collider: it skips the world\n");
            mNoColliderReported = true;
        } else if (!mWCollider->IsEmpty()) {
            DoWorldCollisions(dT);
        }
        if (IsIntegrating()) {
            // Drag goes through BeginResolve, which sets MODE_AWAKE. Run after the sleep test, it
            // would undo MODE_SLEEPING at once.
            DoDrag();
            if (ShouldSleep())
                s.mode = State::MODE_SLEEPING;
        }
    } else if (ISimable *owner = GetIOwner()) {
        owner->GetWPos().Update(s.position, mGroundNormal, true, nullptr, true);
    }
}

void RigidBody::DoDrag() {
    State &s = *mState;
    if (s.GetStatus(State::STATUS_ATTACHED))
        return;
    const UMath::Vector3 &d = mDimension;
    if (s.GetStatus(State::STATUS_ANGULARDRAG)) {
        const UVector3 w = RotateIntoRows(s.angularVel, s.bodyMatrix);
        const UVector3 area(4.0f * d.x * std::sqrt(d.y * d.y + d.z * d.z),
                            4.0f * d.y * std::sqrt(d.x * d.x + d.z * d.z),
                            4.0f * d.z * std::sqrt(d.x * d.x + d.y * d.y));
        // The rate times its own magnitude makes drag quadratic: twice the spin gives four times
        // the torque. The minus sign turns it against the motion.
        const UVector3 t = Mul(Mul(w, area), Xyz(mSpecs.DRAG_ANGULAR())) * (-kAirDensity * w.Magnitude());
        ResolveTorque(RotateByRows(t, s.bodyMatrix));
    }
    if (mState->GetStatus(State::STATUS_LINEARDRAG)) {
        const UVector3 v = RotateIntoRows(mState->linearVel, mState->bodyMatrix);
        const UVector3 area(4.0f * d.x * d.x, 4.0f * d.y * d.y, 4.0f * d.z * d.z);
        const UVector3 f = Mul(Mul(v, area), Xyz(mSpecs.DRAG())) * (-kAirDensity * v.Magnitude());
        static_cast<IRigidBody *>(this)->ResolveForce(RotateByRows(f, mState->bodyMatrix));
    }
}

bool RigidBody::ShouldSleep() const {
    const State &s = *mState;
    // Spin counts as the speed it gives a point at the body's radius, so a body spinning in place
    // does not pass for resting.
    const float speed = UVector3(s.linearVel).Magnitude() + UVector3(s.angularVel).Magnitude() * s.radius;
    return speed < mSpecs.SLEEP_VELOCITY() &&
           static_cast<unsigned int>(static_cast<const ICollisionBody *>(this)->GetNumContactPoints()) >= 3;
}

void RigidBody::Damp(float amount) {
    State &s = *mState;
    // An amount of 0 changes nothing, 0.25 keeps three quarters and 1 stops the body. The pending
    // sums shrink too, or the next integration would bring back undamped motion.
    const float k = 1.0f - amount;
    s.linearVel = UVector3(s.linearVel) * k;
    s.angularVel = UVector3(s.angularVel) * k;
    s.force = UVector3(s.force) * k;
    s.torque = UVector3(s.torque) * k;
}

// Common entry of the Resolve methods. It wakes and detaches the body before anything is added;
// false means there is no model, and the caller must add nothing.
bool RigidBody::BeginResolve() {
    State &s = *mState;
    if (s.mode == State::MODE_NOMODEL)
        return false;
    s.mode = State::MODE_AWAKE;
    s.SetStatus(State::STATUS_WORLDCOLLIDE);
    Detach();
    return true;
}

void RigidBody::Resolve(const UMath::Vector3 &force, const UMath::Vector3 &torque) {
    if (!BeginResolve())
        return;
    mState->force = UVector3(mState->force) + force;
    mState->torque = UVector3(mState->torque) + torque;
}

void RigidBody::ResolveForce(const UMath::Vector3 &force) {
    if (BeginResolve())
        mState->force = UVector3(mState->force) + force;
}

void RigidBody::ResolveTorque(const UMath::Vector3 &torque) {
    if (BeginResolve())
        mState->torque = UVector3(mState->torque) + torque;
}

void RigidBody::ResolveTorque(const UMath::Vector3 &force, const UMath::Vector3 &point) {
    if (!BeginResolve())
        return;
    // The arm runs from the centre of gravity in world space. Only the turning effect is added
    // here; the overload of ResolveForce that takes a point adds the push as well.
    const UVector3 arm = UVector3(point) - (UVector3(mState->position) + WorldCOG());
    mState->torque = UVector3(mState->torque) + arm.Cross(force);
}

void RigidBody::ResolveForce(const UMath::Vector3 &force, const UMath::Vector3 &point) {
    if (!BeginResolve())
        return;
    // The chassis applies several forces a tick: on registers, each lane in
    // the vector steps' order.
    using namespace Dynamics::Sse;
    State &s = *mState;
    const UMath::Matrix4 &m = s.bodyMatrix;
    const V f = Load(force);
    const V cog = Columns{LoadRow(m.v0), LoadRow(m.v1), LoadRow(m.v2)}(Load(mCOG));
    const V arm = Sub(Load(point), Add(Load(s.position), cog));
    // A force of (0, 10, 0) acting 2 along x from the centre of gravity adds a torque of 20 about
    // z; one through the centre adds none.
    s.torque = Store(Add(Load(s.torque), Cross(arm, f)));
    s.force = Store(Add(Load(s.force), f));
}

void RigidBody::Accelerate(const UMath::Vector3 &a, float dT) {
    // Changes the velocity directly and does not wake the body, so a sleeping one ignores it.
    if (mState->mode == State::MODE_AWAKE)
        mState->linearVel = UVector3(mState->linearVel) + UVector3(a) * dT;
}
