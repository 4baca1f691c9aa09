/*
 * Keeps the aim point, direction and distance of each driver's target up to date. Two shared lists
 * carry this: the live targets, which join on construction and leave on destruction, and the
 * registered objects that may be aimed at. Aquire clears the old aim, checks an object against the
 * registered list and refreshes at once; TrackAll and Track refresh later as things move. An
 * object must be unregistered before it is destroyed, since targets hold plain pointers to it.
 */
#include "AI/common/AITarget.hpp"

#include <cmath>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Nokra/bPrintf.hpp"
#include "UTL/UTLVector.hpp"

namespace {

const UMath::Vector3 kZero(0.0f, 0.0f, 0.0f);

// Created on first use, so a target built during static initialisation still finds its list.
bTList<AITarget> &TheAITargets() {
    static bTList<AITarget> targets;
    return targets;
}

// Every vehicle registers, traffic included, so the list is sized for every
// simable that can exist at once.
UTL::FixedVector<ISimable *, AITarget::kMaxValidTargets, 16> &TheValidTargets() {
    static UTL::FixedVector<ISimable *, AITarget::kMaxValidTargets, 16> targets;
    return targets;
}

} // namespace

AITarget::AITarget(ISimable *owner)
    : mOwner(owner), mTargetPosition(kZero), mTargetSimable(nullptr), mTargetDirection(kZero), mValid(false),
      mDirTo(kZero), mDistTo(0.0f), mIsBreaker(false) {
    TheAITargets().AddTail(this);
}

AITarget::~AITarget() {
    TheAITargets().Remove(this);
}

void AITarget::Clear() {
    mValid = false;
    mIsBreaker = false;
    mTargetSimable = nullptr;
    mTargetPosition = kZero;
    mTargetDirection = kZero;
    mDirTo = kZero;
    mDistTo = 0.0f;
}

void AITarget::Aquire(ISimable *s) {
    // Aiming again at the same object changes nothing. Null also returns here when the aim is a
    // fixed point, which is then kept.
    if (s == mTargetSimable)
        return;
    Clear();
    // A refused object leaves the target cleared; the old aim is already gone.
    if (!CanAquire(s))
        return;
    mTargetSimable = s;
    mValid = true;
    TrackInternal();
}

void AITarget::Aquire(const UMath::Vector3 &position) {
    Aquire(position, kZero, false);
}

void AITarget::Aquire(const UMath::Vector3 &position, const UMath::Vector3 &direction, bool breaker) {
    Clear();
    mTargetPosition = position;
    mTargetDirection = direction;
    mIsBreaker = breaker;
    // Must be set before TrackInternal, which does nothing for an invalid target.
    mValid = true;
    TrackInternal();
}

// A fixed point is copied by position only; its direction and breaker mark are dropped. The self
// check matters because Clear would wipe the position being passed by reference.
void AITarget::Aquire(const AITarget *other) {
    if (!other || other == this || !other->IsValid())
        return;
    if (other->mTargetSimable)
        Aquire(other->mTargetSimable);
    else
        Aquire(other->mTargetPosition);
}

float AITarget::GetSpeed() const {
    const IRigidBody *body = mTargetSimable ? mTargetSimable->GetRigidBody() : nullptr;
    return body ? body->GetSpeed() : 0.0f;
}

UMath::Vector3 AITarget::GetLinearVelocity() const {
    const IRigidBody *body = mTargetSimable ? mTargetSimable->GetRigidBody() : nullptr;
    return body ? body->GetLinearVelocity() : kZero;
}

void AITarget::TrackInternal() {
    if (!mValid)
        return;
    if (mTargetSimable) {
        mTargetPosition = mTargetSimable->GetPosition();
        if (const IRigidBody *body = mTargetSimable->GetRigidBody())
            body->GetForwardVector(mTargetDirection);
    }
    if (mOwner) {
        const UMath::Vector3 &from = mOwner->GetPosition();
        const float dx = mTargetPosition.x - from.x, dy = mTargetPosition.y - from.y,
                    dz = mTargetPosition.z - from.z;
        mDistTo = std::sqrt(dx * dx + dy * dy + dz * dz);
        // An offset of (3, 0, 4) gives distance 5 and direction (0.6, 0, 0.8). At distance 0 the
        // direction is zero, which avoids dividing by it. Without an owner both keep their cleared
        // values.
        if (mDistTo > 0.0f)
            mDirTo = UMath::Vector3(dx / mDistTo, dy / mDistTo, dz / mDistTo);
        else
            mDirTo = kZero;
    }
}

// Duplicates are not filtered and UnRegister removes one entry, so register an object once.
bool AITarget::Register(ISimable *s) {
    if (!s)
        return false;
    if (!TheValidTargets().push_back(s)) {
        bPrintf("AITarget: no room for another target (%u registered)\n",
                static_cast<unsigned int>(TheValidTargets().size()));
        return false;
    }
    return true;
}

void AITarget::UnRegister(ISimable *s) {
    auto &valid = TheValidTargets();
    for (std::size_t i = 0; i < valid.size(); ++i) {
        if (valid[i] == s) {
            valid.erase(valid.begin() + i);
            break;
        }
    }
    // Drops each aim at the object so that no target keeps its pointer. Pass a real object:
    // fixed-point targets hold a null one and would match null.
    for (AITarget *t : TheAITargets())
        if (t->mTargetSimable == s)
            t->Clear();
}

bool AITarget::CanAquire(const ISimable *s) {
    if (!s)
        return false;
    for (ISimable *v : TheValidTargets())
        if (v == s)
            return true;
    return false;
}

void AITarget::Track(const ISimable *s) {
    for (AITarget *t : TheAITargets())
        if (t->mTargetSimable == s || t->mOwner == s)
            t->TrackInternal();
}

void AITarget::TrackAll() {
    for (AITarget *t : TheAITargets())
        t->TrackInternal();
}

std::size_t AITarget::GetNumValidTargets() {
    return TheValidTargets().size();
}
