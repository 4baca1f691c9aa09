#pragma once
// Simple (light) rigid bodies: spheres for explosions and simplified props.
// The behaviour "SimpleRigidBody", the table of bodies by slot with their
// count and the per-tick step. So far a body moves by its velocities only
// and overlaps nothing; its collisions come with the dynamics.

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Physics/behaviors/BodySlots.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimParam.hpp"
#include "UMath/UMath.hpp"

// The creation record of a light body; the referenced values must live until
// the body is built.
struct RBSimpleParams : Sim::Param {
    const UMath::Vector3 &finitPos;
    const UMath::Vector3 &finitVel;
    const UMath::Vector3 &finitAngVel;
    const UMath::Matrix4 &finitMat;
    float finitRadius;
    float finitMass;

    RBSimpleParams(const UMath::Vector3 &initPos, const UMath::Vector3 &initVel,
                   const UMath::Vector3 &initAngVel, const UMath::Matrix4 &initMat, float initRadius,
                   float initMass)
        : Sim::Param(TypeName(), this), finitPos(initPos), finitVel(initVel), finitAngVel(initAngVel),
          finitMat(initMat), finitRadius(initRadius), finitMass(initMass) {}
    static UCrc32 TypeName();
};

class SimpleRigidBody : public MovingBody<SimpleRigidBody, 96>, public ISimpleBody {
public:
    SimpleRigidBody(const BehaviorParams &bp, const RBSimpleParams &params);
    ~SimpleRigidBody() override;

    // The factory function of "SimpleRigidBody"; null for another parameter
    // block or a full pool.
    static Behavior *Construct(const BehaviorParams &bp);
    static IRigidBody *Get(unsigned int index) { return GetSlot(index); }
    // One step of every simple body, in the workspace when there is one.
    static void Update(float dT, void *workspace);

    // IRigidBody
    bool IsSimple() const override { return true; }

    // ISimpleBody
    void ModifyFlags(unsigned int remove, unsigned int add) override { mFlags = (mFlags & ~remove) | add; }
    const SimCollisionMap *GetCollisionMap() const override { return &mCollisionMap; }
    SimCollisionMap *GetCollisionMap() override { return &mCollisionMap; }

    unsigned int GetFlags() const { return mFlags; }

private:
    SimCollisionMap mCollisionMap;
    unsigned int mFlags;
};
