// The unit of the rigid-body and chassis behaviours: their factory records,
// "RigidBody" first, and the simulation subsystem "RigidBody". The other
// vehicle behaviours join in their places when they exist.

#include "Physics/Behavior.hpp"
#include "Physics/behaviors/ChassisSimple.hpp"
#include "Physics/behaviors/EffectsSmackable.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventHash.hpp"

namespace {

Behavior::Prototype gRigidBody(UCrc32(EventSys::Hash32("RigidBody")), &RigidBody::Construct);
Behavior::Prototype gSimpleRigidBody(UCrc32(EventSys::Hash32("SimpleRigidBody")),
                                     &SimpleRigidBody::Construct);
Behavior::Prototype gChassisSimple(UCrc32(EventSys::Hash32("ChassisSimple")), &ChassisSimple::Construct);
Behavior::Prototype gEffectsSmackable(UCrc32(EventSys::Hash32("EffectsSmackable")),
                                      &EffectsSmackable::Construct);

Sim::SubSystem gRigidBodySubSystem("RigidBody", &RigidBody::InitRigidBodySystem,
                                   &RigidBody::ShutdownRigidBodySystem);

} // namespace
