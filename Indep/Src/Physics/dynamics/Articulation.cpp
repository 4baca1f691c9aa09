/*
 * Holds pairs of bodies together by correcting their positions first and their velocities
 * afterwards. Create lists a joint and returns the handle with which Constrain adds angle limits.
 * The free Resolve walks the list: each joint moves both pivots to one fulcrum, reacts the
 * velocities there, then passes the fulcrum to its constraints, which measure and turn about it
 * and so need the pivots already in place. Bodies are held by plain pointers, so Release has to
 * come before a joined body is destroyed.
 */
#include "Physics/dynamics/Articulation.hpp"

#include <cmath>

#include "Nokra/FastMem.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "UMath/UMathRotate.hpp"

namespace Dynamics {
namespace Articulation {

namespace {
using Dynamics::RotateByRows;

// Degrees to turns.
constexpr float kTurnsPerDegree = 0.00277778f;
// Radians to turns: the float nearest 1 / 2 pi.
constexpr float kTurnsPerRadian = 0.159155f;

UVector3 Rotated(const UMath::Vector3 &v, const UMath::Vector4 &q) {
    UMath::Vector3 out;
    UMath::Rotate(v, q, out);
    return out;
}

// This is the inverse only while q has unit length, which the changes of frame in Resolve rely on.
UMath::Vector4 Conjugate(const UMath::Vector4 &q) {
    return UMath::Vector4(-q.x, -q.y, -q.z, q.w);
}

// A rotation by a turns about a unit axis.
UMath::Vector4 AxisAngle(const UMath::Vector3 &u, float a) {
    const float s = UMath::Sina(0.5f * a), c = UMath::Cosa(0.5f * a);
    return UMath::Vector4(u.x * s, u.y * s, u.z * s, c);
}

UMath::Vector4 Normalized(const UMath::Vector4 &q) {
    const float inv = 1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return UMath::Vector4(q.x * inv, q.y * inv, q.z * inv, q.w * inv);
}

UVector3 Pivot(const Lever &lever) {
    const IEntity *e = lever.GetEntity();
    return UVector3(e->GetPosition()) + RotateByRows(lever.GetArm(), e->GetRotation());
}

void SetVelocities(IEntity *e, const Collision::Moment &m) {
    e->SetLinearVelocity(m.GetLinearVelocity());
    e->SetAngularVelocity(m.GetAngularVelocity());
}
} // namespace

bTList<Joint> Joints;
uint32_t Joint::mNextHandle = 1;

// Because this is noexcept, a null result makes the new expression yield null without running the
// constructor; AddConstraint tests for that.
void *Constraint::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Articulation::Constraint");
}

void Constraint::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Articulation::Constraint");
}

// Theta is the post's angle from the frame's z axis towards x, allowed from -maxTheta to
// +minTheta: 30 and 45 permit -45 to 30 degrees. At each limit R is the post's end and N a unit
// normal at right angles to it, pointing back into the range.
Constraint::Constraint(const UMath::Matrix4 &orient, float minTheta, float maxTheta, const Lever *female,
                       const Lever *male, const UMath::Vector3 &post, eConstraint type)
    : mFemale(female), mMale(male), mPost(post), mInnerA(minTheta * kTurnsPerDegree),
      mOuterA(maxTheta * kTurnsPerDegree), mEnabled(true), mType(type) {
    UMath::Matrix4ToQuaternion(orient, mOrientation);
    const float L = UVector3(post).Magnitude();
    const float sa = UMath::Sina(mInnerA), ca = UMath::Cosa(mInnerA);
    const float sb = UMath::Sina(mOuterA), cb = UMath::Cosa(mOuterA);
    mInnerN = UMath::Vector3(-ca, 0.0f, sa);
    mInnerR = UMath::Vector3(L * sa, 0.0f, L * ca);
    mOuterN = UMath::Vector3(cb, 0.0f, sb);
    mOuterR = UMath::Vector3(-L * sb, 0.0f, L * cb);
}

void Lever::SetFulcrum(const UMath::Vector3 &f, bool rotate) const {
    IEntity *e = mEntity;
    if (rotate) {
        UVector3 a = RotateByRows(mArm, e->GetRotation());
        UVector3 d = UVector3(f) - e->GetPosition();
        // A zero-length arm or offset has no direction to align, so the body is then only moved.
        if (a.Magnitude() > 0.0f && d.Magnitude() > 0.0f) {
            const UMath::Vector4 q = UMath::ShortestArc(a.Normalize(), d.Normalize());
            e->SetOrientation(UMath::QuaternionMult(q, e->GetOrientation()));
        }
    }
    // The rotation is read afresh because the turn above changes it; the earlier one would leave
    // the pivot off f.
    e->SetPosition(UVector3(f) - RotateByRows(mArm, e->GetRotation()));
}

void Constraint::Resolve(const UMath::Vector3 &f) {
    if (!mEnabled)
        return;
    const IEntity *male = mMale->GetEntity();
    // World offset from the fulcrum to the end of the post, which is given in the male body's
    // frame and starts at its pivot.
    const UVector3 o = UVector3(male->GetPosition()) +
                       RotateByRows(UVector3(mMale->GetArm()) + mPost, male->GetRotation()) - f;
    const UMath::Vector4 &qF = mFemale->GetEntity()->GetOrientation();
    UMath::Vector4 J = UMath::QuaternionMult(qF, mOrientation);
    // PRISMATIC measures the swing in the frame as given and ignores the post's y part. The other
    // kinds first pitch the frame about x by the post's elevation, so that the limit follows the
    // post up or down; CONICAL also turns it about z by an angle taken from the post's x and y.
    if (mType != PRISMATIC) {
        const UVector3 p = Rotated(o, Conjugate(J));
        const float alpha = std::atan2(p.y, p.z) * kTurnsPerRadian;
        UMath::Vector4 pitch = AxisAngle(UMath::Vector3(1.0f, 0.0f, 0.0f), -alpha);
        if (mType == CONICAL) {
            const float beta = std::atan2(p.y, p.x) * kTurnsPerRadian;
            pitch = UMath::QuaternionMult(AxisAngle(UMath::Vector3(0.0f, 0.0f, 1.0f), beta), pitch);
        }
        J = UMath::QuaternionMult(qF, UMath::QuaternionMult(mOrientation, pitch));
    }
    const UMath::Vector4 Jinv = Conjugate(J);
    const UVector3 p = Rotated(o, Jinv);
    const float theta = std::atan2(p.x, p.z) * kTurnsPerRadian;
    // The fourth argument is the turn back to the limit that was passed: with an inner limit of 30
    // degrees and theta at 40 it is -10. Within the limits nothing is touched.
    if (theta > mInnerA)
        React(mInnerN, mInnerR, f, mInnerA - theta, J, Jinv);
    else if (theta < -mOuterA)
        React(mOuterN, mOuterR, f, -mOuterA - theta, J, Jinv);
}

void Constraint::Rotate(const Lever &lever, const UMath::Vector4 &J, const UMath::Vector4 &Jinv,
                        const UMath::Vector3 &f, float delta) {
    IEntity *e = lever.GetEntity();
    const UMath::Vector4 yaw = AxisAngle(UMath::Vector3(0.0f, 1.0f, 0.0f), delta);
    // Going through Jinv, yaw and J turns the body about the joint frame's y axis instead of its
    // own. That carries the pivot off the fulcrum, so SetFulcrum moves it back without a turn that
    // would undo the angle.
    const UMath::Vector4 q = UMath::QuaternionMult(
        J, UMath::QuaternionMult(yaw, UMath::QuaternionMult(Jinv, e->GetOrientation())));
    e->SetOrientation(Normalized(q));
    lever.SetFulcrum(f, false);
}

void Constraint::React(const UMath::Vector3 &N, const UMath::Vector3 &Rp, const UMath::Vector3 &f,
                       float delta, const UMath::Vector4 &J, const UMath::Vector4 &Jinv) {
    IEntity *female = mFemale->GetEntity();
    IEntity *male = mMale->GetEntity();
    // Stops a spin about the frame's y axis that still carries the side out of range.
    const auto stopOutwardSpin = [&](IEntity *e, bool outward) {
        UVector3 w = Rotated(e->GetAngularVelocity(), Jinv);
        if (outward) {
            w.y = 0.0f;
            e->SetAngularVelocity(Rotated(w, J));
        }
    };
    // The free side takes the whole correction. Theta is the male's angle relative to the female,
    // so the female turns by -delta and its test for outward spin has the opposite sign.
    if (mFemale->IsImmobile()) {
        Rotate(*mMale, J, Jinv, f, delta);
        stopOutwardSpin(male, Rotated(male->GetAngularVelocity(), Jinv).y * delta < 0.0f);
    } else if (mMale->IsImmobile()) {
        Rotate(*mFemale, J, Jinv, f, -delta);
        stopOutwardSpin(female, Rotated(female->GetAngularVelocity(), Jinv).y * delta > 0.0f);
    } else {
        // The two turns always differ by delta, and the heavier body turns less: masses of 3000
        // and 1000 give k = 0.75, so the female turns by -0.25 delta and the male by 0.75 delta.
        const float k = female->GetMass() / (female->GetMass() + male->GetMass());
        Rotate(*mFemale, J, Jinv, f, (k - 1.0f) * delta);
        Rotate(*mMale, J, Jinv, f, k * delta);
        // The limit becomes a world plane through the post's end, and the bodies are reacted
        // against each other there; their velocities change only if React returns true.
        Collision::Plane plane;
        plane.normal = Rotated(N, J);
        UMath::Vector3 point;
        UMath::RotateTranslate(Rp, J, f, point);
        plane.point = point;
        Collision::Moment A(male), B(female);
        A.MakeImmobile(mMale->IsImmobile(), 0.0f);
        B.MakeImmobile(mFemale->IsImmobile(), 0.0f);
        if (A.React(B, plane, 32)) {
            SetVelocities(female, B);
            SetVelocities(male, A);
        }
    }
}

void *Joint::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Articulation::Joint");
}

void Joint::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Articulation::Joint");
}

Joint::Joint(IEntity *female, const UMath::Vector3 &femaleArm, IEntity *male, const UMath::Vector3 &maleArm,
             eJointFlags flags)
    : mFemale(female, femaleArm, (flags & JF_IMMOBILE_FEMALE) != 0),
      mMale(male, maleArm, (flags & JF_IMMOBILE_MALE) != 0), mHandle(static_cast<HJOINT>(mNextHandle++)) {}

// The joint owns its constraints, which point at its levers and must not outlive it.
Joint::~Joint() {
    while (Constraint *c = mConstraints.RemoveHead())
        delete c;
}

void Joint::Resolve() {
    IEntity *female = mFemale.GetEntity();
    IEntity *male = mMale.GetEntity();
    if (!female || !male || (mFemale.IsImmobile() && mMale.IsImmobile()))
        return;
    const UVector3 pF = Pivot(mFemale), pM = Pivot(mMale);
    // k is the weight of the female pivot in the fulcrum. With masses of 3000 and 1000 the fulcrum
    // lies a quarter of the way from the female pivot to the male one; an immobile side gets the
    // full weight and stays where it is.
    float k;
    if (mMale.IsImmobile())
        k = 0.0f;
    else if (mFemale.IsImmobile())
        k = 1.0f;
    else
        k = female->GetMass() / (female->GetMass() + male->GetMass());
    const UVector3 f = pF * k + pM * (1.0f - k);
    mFemale.SetFulcrum(f, !mFemale.IsImmobile());
    mMale.SetFulcrum(f, !mMale.IsImmobile());
    Collision::Joint joint;
    joint.fulcrum = f;
    if (mMale.IsImmobile()) {
        Collision::Moment A(female);
        if (A.React(joint, 32))
            SetVelocities(female, A);
    } else if (mFemale.IsImmobile()) {
        Collision::Moment A(male);
        if (A.React(joint, 32))
            SetVelocities(male, A);
    } else {
        Collision::Moment A(female), B(male);
        if (A.React(B, joint, 32)) {
            SetVelocities(female, A);
            SetVelocities(male, B);
        }
    }
    for (Constraint *c = mConstraints.GetHead(); c != mConstraints.EndOfList(); c = c->GetNext())
        c->Resolve(f);
}

void Joint::AddConstraint(IEntity *female, const UMath::Matrix4 &orient, float minTheta, float maxTheta,
                          const UMath::Vector3 &post, eConstraint type) {
    // Any body other than the female side makes the male lever the reference, so a constraint's
    // roles can be the reverse of the joint's. The lever pointers lead into this joint, which
    // therefore has to stay at its address.
    const bool isFemale = female == mFemale.GetEntity();
    const Lever *f = isFemale ? &mFemale : &mMale;
    const Lever *m = isFemale ? &mMale : &mFemale;
    if (Constraint *c = new Constraint(orient, minTheta, maxTheta, f, m, post, type))
        mConstraints.AddTail(c);
}

HJOINT Create(IEntity *female, const UMath::Vector3 &femaleArm, IEntity *male, const UMath::Vector3 &maleArm,
              eJointFlags flags) {
    // The old joints go first, so a failed allocation leaves both bodies unjoined and returns
    // handle 0, while numbering starts at 1.
    Release(female);
    Release(male);
    Joint *joint = new Joint(female, femaleArm, male, maleArm, flags);
    if (!joint)
        return HJOINT{};
    Joints.AddTail(joint);
    return joint->GetHandle();
}

Joint *Find(HJOINT handle) {
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList(); j = j->GetNext())
        if (j->GetHandle() == handle)
            return j;
    return nullptr;
}

void Constrain(HJOINT handle, IEntity *female, const UMath::Matrix4 &orient, float minTheta, float maxTheta,
               const UMath::Vector3 &post, eConstraint type) {
    if (Joint *j = Find(handle))
        j->AddConstraint(female, orient, minTheta, maxTheta, post, type);
}

void Release(IEntity *entity) {
    if (!entity)
        return;
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList();) {
        // Read before the delete, since the link is part of the joint.
        Joint *next = j->GetNext();
        if (j->Owns(entity)) {
            Joints.Remove(j);
            delete j;
        }
        j = next;
    }
}

void Resolve() {
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList(); j = j->GetNext())
        j->Resolve();
}

bool IsJoined(const IEntity *entity) {
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList(); j = j->GetNext())
        if (j->Owns(entity))
            return true;
    return false;
}

// The order of the bodies does not matter, and a null one gives false.
bool IsJoined(const IEntity *a, const IEntity *b) {
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList(); j = j->GetNext())
        if (j->Owns(a) && j->Owns(b))
            return true;
    return false;
}

} // namespace Articulation
} // namespace Dynamics
