#include "Physics/behaviors/SimpleRigidBody.hpp"

void SimpleRigidBody::Update(float, void *) {}
