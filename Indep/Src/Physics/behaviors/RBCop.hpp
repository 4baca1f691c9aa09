#pragma once
// The body of a pursuit car: the vehicle body, under a name of its own.

#include "Physics/behaviors/RBVehicle.hpp"

class RBCop : public RBVehicle {
public:
    static Behavior *Construct(const BehaviorParams &bp);
    using RBVehicle::RBVehicle;

    void ModifyCollision(const RigidBody &other, const Dynamics::Collision::Plane &plane,
                         Dynamics::Collision::Moment &moment) override;
    void ModifyCollision(const SimSurface &surface, const Dynamics::Collision::Plane &plane,
                         Dynamics::Collision::Moment &moment) override;
};
