// Contacts between two full bodies: primitive pairs tested, pushed apart,
// reacted and published as one collision event each.

#include <cmath>

#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/dynamics/DynamicsCollision.hpp"
#include "Physics/dynamics/DynamicsMath.hpp"
#include "Physics/dynamics/Moment.hpp"
#include "generated/Events/ECollision.hpp"

using Dynamics::RotateIntoRows;
using Dynamics::Xyz;
using Dynamics::Collision::Geometry;
using Dynamics::Collision::Moment;

namespace {

// DISABLED wins over VSOBJECTS, and the pair loop asks this of both sides, so one disabled
// primitive drops out of object contacts without leaving its list.
bool CollidesWithObjects(const RigidBody::Primitive &p) {
    return p.HasFlags(RigidBody::Primitive::VSOBJECTS) && !p.HasFlags(RigidBody::Primitive::DISABLED);
}

// Turns the world normal into the body's axes, scales each component by that axis's elasticity and
// takes the length, so bounce depends on which side is hit. A local normal of (0.6, 0.8, 0) with
// elasticities 0.5 and 1.0 gives the length of (0.3, 0.8, 0), about 0.85.
float Elasticity(const RigidBody &body, const UMath::Vector3 &normal) {
    const UVector3 local = RotateIntoRows(normal, body.GetState().bodyMatrix);
    const UMath::Vector4 &e = body.GetSpecs().OBJ_ELASTICITY();
    return UVector3(local.x * e.x, local.y * e.y, local.z * e.z).Magnitude();
}

Sim::Collision::Info::Primitive Describe(const Geometry &g, const RigidBody::Primitive &p) {
    return RigidBody::DescribePrimitive(g, p.mHandle);
}

// A body without an owner yields a default handle, so the event can still be filled in.
HSIMABLE OwnerHandle(const RigidBody &body) {
    const ISimable *owner = body.GetIOwner();
    return owner ? owner->GetInstanceHandle() : HSIMABLE{};
}

float ObjFriction(const RigidBody &body, unsigned int i) {
    return body.GetSpecs().OBJ_FRICTION(i);
}

} // namespace

// Runs a cheap distance test, then tries each eligible primitive of A against each of B. Contacts
// are resolved as they are found, so one pair of bodies can be pushed and can publish several
// times in a call.
void RigidBody::OnObjectOverlap(RigidBody &objA, RigidBody &objB, float) {
    const UVector3 d = UVector3(objA.mState->position) - objB.mState->position;
    const float reach = objA.mPrimitives.GetRadius() + objB.mPrimitives.GetRadius();
    // Compares squared distances to avoid a root, with a floor of 1. A combined reach of 3 gives a
    // limit of 9, while a reach of 0.5 gives 1 rather than 0.25, so small bodies close together
    // still get the full test.
    const float limit = reach * reach > 1.0f ? reach * reach : 1.0f;
    if (d.Dot(d) > limit)
        return;
    // Either body can veto the contact.
    if (!objA.CanCollideWith(objB) || !objB.CanCollideWith(objA))
        return;
    Geometry geomA, geomB;
    for (const Primitive *pA = objA.mPrimitives.GetHead(); pA != objA.mPrimitives.EndOfList();
         pA = pA->GetNext()) {
        if (!CollidesWithObjects(*pA))
            continue;
        pA->SetCollision(*objA.mState, geomA);
        for (const Primitive *pB = objB.mPrimitives.GetHead(); pB != objB.mPrimitives.EndOfList();
             pB = pB->GetNext()) {
            if (!CollidesWithObjects(*pB))
                continue;
            pB->SetCollision(*objB.mState, geomB);
            // The result is written into geomA. Its overlap is negated because Separate expects a
            // positive depth: -0.2 here arrives there as 0.2.
            if (Geometry::FindIntersection(&geomA, &geomB, &geomA))
                ResolveObjectCollision(objA, objB, geomA, geomB, *pA, *pB, Xyz(geomA.mCollision_normal),
                                       Xyz(geomA.mCollision_point), -geomA.mOverlap,
                                       geomA.mPenetratesOther != 0);
        }
    }
}

// Returns true only when an event was created. The order matters: the hooks settle friction and
// mobility, Separate moves the bodies, React computes new motion, and only then are velocities
// stored.
bool RigidBody::ResolveObjectCollision(RigidBody &objA, RigidBody &objB, const Geometry &geomA,
                                       const Geometry &geomB, const Primitive &colliderA,
                                       const Primitive &colliderB, const UMath::Vector3 &collisionNormal,
                                       const UMath::Vector3 &collisionPoint, float overlap,
                                       bool APenetratesB) {
    // Both calls are made before either result is tested, so B's DoPenetration runs even when A
    // refuses.
    const bool penetratesA = objA.DoPenetration(objB);
    const bool penetratesB = objB.DoPenetration(objA);
    if (!penetratesA || !penetratesB)
        return false;
    Moment moA(static_cast<const Dynamics::IEntity *>(&objA)),
        moB(static_cast<const Dynamics::IEntity *>(&objB));
    State &sA = *objA.mState;
    State &sB = *objB.mState;
    // Set before the steps that can fail, so the status stays even if no push or reaction follows.
    sA.SetStatus(State::STATUS_HITOBJECT);
    sB.SetStatus(State::STATUS_HITOBJECT);

    Dynamics::Collision::Plane plane;
    // Friction is mixed as a geometric mean: 0.4 against 0.9 gives 0.6, and a zero on either body
    // gives zero.
    const float us = std::sqrt(ObjFriction(objA, 0) * ObjFriction(objB, 0));
    const float u1 = std::sqrt(ObjFriction(objA, 1) * ObjFriction(objB, 1));
    plane.point = collisionPoint;
    plane.normal = collisionNormal;
    // The first coefficient is capped by the second. Mixed values of 0.5 for index 0 and 0.7 for
    // index 1 become the pair 0.5 and 0.5.
    plane.friction = Dynamics::Collision::Friction(us < u1 ? us : u1, us);
    moA.SetElasticity(Elasticity(objA, collisionNormal));
    moB.SetElasticity(Elasticity(objB, collisionNormal));
    // Both hooks run before mobility is read and before Separate uses the plane, so whatever they
    // change there takes effect in this contact.
    objA.ModifyCollision(objB, plane, moA);
    objB.ModifyCollision(objA, plane, moB);
    // Separate refuses two immobile bodies, so each one with a positive breaking force is released
    // here. If neither has one, the contact ends at Separate.
    if (moA.IsImmobile() && moB.IsImmobile()) {
        for (Moment *m : {&moA, &moB})
            if (m->GetBreakingForce() > 0.0f)
                m->MakeImmobile(false, 0.0f);
    }
    UMath::Vector3 point = plane.point;
    if (!Separate(objA, moA.IsImmobile(), objB, moB.IsImmobile(), plane.normal, point, overlap, APenetratesB))
        return false;
    plane.point = point;
    // Separate has moved the bodies since the moments were built, so the reaction needs the new
    // positions along with the new contact point.
    moA.SetPosition(sA.position);
    moB.SetPosition(sB.position);
    if (!moA.React(moB, plane, 32))
        return false;

    Sim::Collision::Info info{};
    info.position = collisionPoint;
    info.normal = collisionNormal;
    info.type = Sim::Collision::OBJECT;
    info.objAImmobile = moA.IsImmobile();
    info.objBImmobile = moB.IsImmobile();
    // An immobile body keeps its attachment; only one that is free to move and still attached is
    // reported, and later detached.
    info.objADetached = !moA.IsImmobile() && sA.GetStatus(State::STATUS_ATTACHED);
    info.objBDetached = !moB.IsImmobile() && sB.GetStatus(State::STATUS_ATTACHED);
    info.sliding = moA.GetFrictionState() == Dynamics::Collision::Friction::Dynamic ||
                   moB.GetFrictionState() == Dynamics::Collision::Friction::Dynamic;
    info.closingVel = moA.GetClosingVelocity();
    info.slidingVel = moA.GetSlidingVelocity();
    info.force = moA.GetForce().Magnitude();
    info.objA = OwnerHandle(objA);
    info.objB = OwnerHandle(objB);
    info.objAsurface = colliderA.mMaterial;
    info.objBsurface = colliderB.mMaterial;
    info.armA = RotateIntoRows(UVector3(collisionPoint) - sA.position, sA.bodyMatrix);
    info.armB = RotateIntoRows(UVector3(collisionPoint) - sB.position, sB.bodyMatrix);
    // Taken before the loop below stores the reaction's velocities, so the event carries the
    // states' earlier ones.
    info.objAVel = sA.linearVel;
    info.objBVel = sB.linearVel;
    // An immobile body borrows the other's mass, so both impulses come out equal. With A immobile,
    // B's mass 500 and a force of 1000, each side reports 2. A mass of zero reports 0 instead of
    // dividing.
    const float massA = moA.IsImmobile() ? moB.GetMass() : moA.GetMass();
    const float massB = moB.IsImmobile() ? moA.GetMass() : moB.GetMass();
    info.impulseA = massA > 0.0f ? info.force / massA : 0.0f;
    info.impulseB = massB > 0.0f ? info.force / massB : 0.0f;
    info.primA = Describe(geomA, colliderA);
    info.primB = Describe(geomB, colliderB);

    // Immobile bodies are skipped and keep their velocity and mode; a movable one takes the
    // reaction's result and is woken.
    for (auto [state, moment] : {std::pair<State *, Moment *>{&sA, &moA}, {&sB, &moB}}) {
        if (moment->IsImmobile())
            continue;
        state->angularVel = moment->GetAngularVelocity();
        state->linearVel = moment->GetLinearVelocity();
        state->mode = State::MODE_AWAKE;
        state->SetStatus(State::STATUS_WORLDCOLLIDE);
    }
    // The event is created before Detach, while the bodies are still attached.
    ECollision::Create(info);
    if (info.objADetached)
        objA.Detach();
    if (info.objBDetached)
        objB.Detach();
    return true;
}

// Pushes the bodies apart along the normal, A forwards and B backwards, so the normal must have
// unit length and point from B towards A. Returns false, with nothing moved, for a negligible
// overlap or two immobile bodies.
bool RigidBody::Separate(RigidBody &objA, bool objAImmobile, RigidBody &objB, bool objBImmobile,
                         const UMath::Vector3 &normal, UMath::Vector3 &point, float overlap,
                         bool APenetratesB) {
    if (overlap <= 1e-6f)
        return false;
    if (objAImmobile && objBImmobile)
        return false;
    const UVector3 n(normal);
    State &sA = *objA.mState;
    State &sB = *objB.mState;
    UVector3 dA, dB;
    if (objBImmobile) {
        dA = n * overlap;
    } else if (objAImmobile) {
        dB = n * -overlap;
    } else {
        // Speeds at which each body approaches the other; their sum is the closing speed and is
        // negative when they are parting.
        const float aA = -UVector3(sA.linearVel).Dot(n);
        const float aB = UVector3(sB.linearVel).Dot(n);
        const float c = aA + aB;
        if (std::fabs(c) > 1e-6f && objA.mSimableType == objB.mSimableType &&
            objA.mSimableType == SIMABLE_SMACKABLE) {
            // The faster approacher backs out further: speeds 3 and 1 give shares 0.75 and 0.25.
            // When parting, the shares swap, so the body already leaving faster is moved less.
            float fA = c > 0.0f ? aA / c : aB / c;
            float fB = c > 0.0f ? aB / c : aA / c;
            // The shares add up to 1, so one exceeds 1 exactly when the other is negative. Speeds
            // 6 and -2 give 1.5 and -0.5, which become 1 and 0, so neither body is pulled deeper.
            if (fA > 1.0f) {
                fA = 1.0f;
                fB = 0.0f;
            } else if (fB > 1.0f) {
                fA = 0.0f;
                fB = 1.0f;
            }
            dA = n * (fA * overlap);
            dB = n * -(fB * overlap);
        } else {
            // Each body moves in proportion to the other's mass. Masses of 1000 and 500 with an
            // overlap of 0.3 move A by 0.1 and B by 0.2.
            const float total = sA.mass + sB.mass;
            dA = n * (overlap * sB.mass / total);
            dB = n * -(overlap * sA.mass / total);
        }
    }
    sA.position = UVector3(sA.position) + dA;
    sB.position = UVector3(sB.position) + dB;
    // The contact point travels with the body that penetrates the other.
    point = UVector3(point) + (APenetratesB ? dA : dB);
    return true;
}
