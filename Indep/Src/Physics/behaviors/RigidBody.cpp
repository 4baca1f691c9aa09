#include "Physics/behaviors/RigidBody.hpp"

#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsObject.hpp"

UCrc32 RBComplexParams::TypeName() {
    static const UCrc32 key(stringhash32("RBComplexParams"));
    return key;
}

RigidBody::RigidBody(const BehaviorParams &bp, const RBComplexParams &params)
    : MovingBody(bp, bp.fowner, this, params.finitPos, params.finitVel, params.finitAngVel, params.finitMat,
                 params.finitMass, params.fdimension, params.factive),
      ICollisionBody(bp.fowner), mMoment(params.finitMoment), mDetachForce(0.0f), mModeling(true),
      mTriggering(true), mAttached(false) {}

RigidBody::~RigidBody() {}

Behavior *RigidBody::Construct(const BehaviorParams &bp) {
    return Make<RBComplexParams>(bp, "RigidBody");
}

bool RigidBody::DistributeMass() {
    mCOG = UMath::Vector3::kZero;
    return false;
}

void RigidBody::Update(float dT) {
    Advance(dT);
}

void RigidBody::PushSP(void *) {}

void RigidBody::PopSP() {}

void RigidBody::InitRigidBodySystem() {}

void RigidBody::ShutdownRigidBodySystem() {}
