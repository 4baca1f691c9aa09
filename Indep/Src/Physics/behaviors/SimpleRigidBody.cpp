#include "Physics/behaviors/SimpleRigidBody.hpp"

#include "Nokra/bStringHash.hpp"
#include "Physics/PhysicsObject.hpp"

UCrc32 RBSimpleParams::TypeName() {
    static const UCrc32 key(stringhash32("RBSimpleParams"));
    return key;
}

SimpleRigidBody::SimpleRigidBody(const BehaviorParams &bp, const RBSimpleParams &params)
    : MovingBody(bp, bp.fowner, this, params.finitPos, params.finitVel, params.finitAngVel, params.finitMat,
                 params.finitMass, UMath::Vector3(params.finitRadius, params.finitRadius, params.finitRadius),
                 true),
      ISimpleBody(bp.fowner), mCollisionMap{}, mFlags(0) {}

SimpleRigidBody::~SimpleRigidBody() {}

Behavior *SimpleRigidBody::Construct(const BehaviorParams &bp) {
    return Make<RBSimpleParams>(bp, "SimpleRigidBody");
}

void SimpleRigidBody::Update(float dT, void *) {
    Advance(dT);
}
