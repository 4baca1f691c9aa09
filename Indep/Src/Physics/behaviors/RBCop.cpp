/*
 * Builds the pursuit car's body, or returns null when CheckParams gives no parameter block; both
 * kinds of collision go to the vehicle body unchanged.
 */
#include "Physics/behaviors/RBCop.hpp"

using Dynamics::Collision::Moment;
using Dynamics::Collision::Plane;

Behavior *RBCop::Construct(const BehaviorParams &bp) {
    const RBComplexParams *params = CheckParams(bp, "RBCop");
    if (!params)
        return nullptr;
    const RBComplexParams copy(*params);
    return new RBCop(bp, copy);
}

void RBCop::ModifyCollision(const RigidBody &other, const Plane &plane, Moment &moment) {
    RBVehicle::ModifyCollision(other, plane, moment);
}

void RBCop::ModifyCollision(const SimSurface &surface, const Plane &plane, Moment &moment) {
    RBVehicle::ModifyCollision(surface, plane, moment);
}
