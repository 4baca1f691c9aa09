#include "Physics/behaviors/RigidBody.hpp"

#include "Sim/common/SimSubSystem.hpp"

namespace {
Sim::SubSystem gRigidBodySubSystem("RigidBody", &RigidBody::InitRigidBodySystem,
                                   &RigidBody::ShutdownRigidBodySystem);
} // namespace

void RigidBody::Update(float) {}

void RigidBody::PushSP(void *) {}

void RigidBody::PopSP() {}

void RigidBody::InitRigidBodySystem() {}

void RigidBody::ShutdownRigidBodySystem() {}
