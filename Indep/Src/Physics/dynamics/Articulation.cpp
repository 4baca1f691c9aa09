#include "Physics/dynamics/Articulation.hpp"

#include "Nokra/FastMem.hpp"

namespace Dynamics {
namespace Articulation {

namespace {
// Degrees to turns, as the float 0.00277778.
constexpr float kTurnsPerDegree = 1.0f / 360.0f;
} // namespace

bTList<Joint> Joints;
uint32_t Joint::mNextHandle = 1;

void *Constraint::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "Articulation::Constraint");
}

void Constraint::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "Articulation::Constraint");
}

Constraint::Constraint(const UMath::Matrix4 &orient, float minTheta, float maxTheta, const Lever *female,
                       const Lever *male, const UMath::Vector3 &post, eConstraint type)
    : mFemale(female), mMale(male), mPost(post), mInnerA(minTheta * kTurnsPerDegree),
      mOuterA(maxTheta * kTurnsPerDegree), mEnabled(true), mType(type) {
    UMath::Matrix4ToQuaternion(orient, mOrientation);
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

Joint::~Joint() {
    while (Constraint *c = mConstraints.RemoveHead())
        delete c;
}

void Joint::AddConstraint(IEntity *female, const UMath::Matrix4 &orient, float minTheta, float maxTheta,
                          const UMath::Vector3 &post, eConstraint type) {
    const bool isFemale = female == mFemale.GetEntity();
    const Lever *f = isFemale ? &mFemale : &mMale;
    const Lever *m = isFemale ? &mMale : &mFemale;
    if (Constraint *c = new Constraint(orient, minTheta, maxTheta, f, m, post, type))
        mConstraints.AddTail(c);
}

HJOINT Create(IEntity *female, const UMath::Vector3 &femaleArm, IEntity *male, const UMath::Vector3 &maleArm,
              eJointFlags flags) {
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
        Joint *next = j->GetNext();
        if (j->Owns(entity)) {
            Joints.Remove(j);
            delete j;
        }
        j = next;
    }
}

bool IsJoined(const IEntity *entity) {
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList(); j = j->GetNext())
        if (j->Owns(entity))
            return true;
    return false;
}

bool IsJoined(const IEntity *a, const IEntity *b) {
    for (Joint *j = Joints.GetHead(); j != Joints.EndOfList(); j = j->GetNext())
        if (j->Owns(a) && j->Owns(b))
            return true;
    return false;
}

} // namespace Articulation
} // namespace Dynamics
