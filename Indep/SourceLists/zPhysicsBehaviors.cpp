// The unit of the rigid-body and chassis behaviours: their factory records,
// "RigidBody" first, and the simulation subsystem "RigidBody". The other
// vehicle behaviours join in their places when they exist.

#include "Physics/Behavior.hpp"
#include "Physics/behaviors/ChassisHuman.hpp"
#include "Physics/behaviors/ChassisSimple.hpp"
#include "Physics/behaviors/DamagePhysics.hpp"
#include "Physics/behaviors/DamageVehicle.hpp"
#include "Physics/behaviors/EffectsSmackable.hpp"
#include "Physics/behaviors/Engine.hpp"
#include "Physics/behaviors/RBCop.hpp"
#include "Physics/behaviors/RBGhost.hpp"
#include "Physics/behaviors/RBTractor.hpp"
#include "Physics/behaviors/RBVehicle.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Physics/behaviors/SimpleRigidBody.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "UCOM/UCOMFactory.hpp"
#include "eventsys/EventHash.hpp"

namespace {

Behavior::Prototype gRigidBody(UCrc32(EventSys::Hash32("RigidBody")), &RigidBody::Construct);
Behavior::Prototype gRBVehicle(UCrc32(EventSys::Hash32("RBVehicle")), &RBVehicle::Construct);
Behavior::Prototype gRBTractor(UCrc32(EventSys::Hash32("RBTractor")), &RBTractor::Construct);
Behavior::Prototype gRBTrailer(UCrc32(EventSys::Hash32("RBTrailer")), &RBTrailer::Construct);
Behavior::Prototype gRBCop(UCrc32(EventSys::Hash32("RBCop")), &RBCop::Construct);
Behavior::Prototype gRBGhost(UCrc32(EventSys::Hash32("RBGhost")), &RBGhost::Construct);
Behavior::Prototype gSimpleRigidBody(UCrc32(EventSys::Hash32("SimpleRigidBody")),
                                     &SimpleRigidBody::Construct);
Behavior::Prototype gChassisSimple(UCrc32(EventSys::Hash32("ChassisSimple")), &ChassisSimple::Construct);
Behavior::Prototype gChassisHuman(UCrc32(EventSys::Hash32("ChassisHuman")), &ChassisHuman::Construct);
Behavior::Prototype gEngine(UCrc32(EventSys::Hash32("Engine")), &Engine::Construct);
Behavior::Prototype gDamageVehicle(UCrc32(EventSys::Hash32("DamageVehicle")), &DamageVehicle::Construct);
Behavior::Prototype gDamageRacer(UCrc32(EventSys::Hash32("DamageRacer")), &DamageRacer::Construct);
Behavior::Prototype gDamageCopCar(UCrc32(EventSys::Hash32("DamageCopCar")), &DamageCopCar::Construct);
Behavior::Prototype gDamagePhysics(UCrc32(EventSys::Hash32("DamagePhysics")), &DamagePhysics::Construct);
Behavior::Prototype gEffectsSmackable(UCrc32(EventSys::Hash32("EffectsSmackable")),
                                      &EffectsSmackable::Construct);

Sim::SubSystem gRigidBodySubSystem("RigidBody", &RigidBody::InitRigidBodySystem,
                                   &RigidBody::ShutdownRigidBodySystem);

} // namespace
