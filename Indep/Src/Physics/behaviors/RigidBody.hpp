#pragma once
// Full rigid bodies (cars, knocked-over props): the behaviour "RigidBody",
// the table of bodies by state slot with their count, and the per-tick step
// that the simulation's rigid-body task runs. So far a body moves by its
// velocities only; forces, collisions and sleep come with the dynamics.

#include <cstdint>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Physics/behaviors/BodySlots.hpp"
#include "Sim/common/SimParam.hpp"
#include "UMath/UMath.hpp"

namespace CollisionGeometry {
struct Bounds;
}

// The creation record of a full body; the referenced values must live until
// the body is built.
struct RBComplexParams : Sim::Param {
    const UMath::Vector3 &finitPos;
    const UMath::Vector3 &finitVel;
    const UMath::Vector3 &finitAngVel;
    const UMath::Matrix4 &finitMat;
    float finitMass;
    const UMath::Vector3 &finitMoment; // principal moments of inertia
    const UMath::Vector3 &fdimension;  // half extents
    bool factive;
    const CollisionGeometry::Bounds *fgeoms;
    uint32_t fCollisionMask;

    RBComplexParams(const UMath::Vector3 &initPos, const UMath::Vector3 &initVel,
                    const UMath::Vector3 &initAngVel, const UMath::Matrix4 &initMat, float initMass,
                    const UMath::Vector3 &initMoment, const UMath::Vector3 &dimension, bool active,
                    const CollisionGeometry::Bounds *geoms, uint32_t collisionMask)
        : Sim::Param(TypeName(), this), finitPos(initPos), finitVel(initVel), finitAngVel(initAngVel),
          finitMat(initMat), finitMass(initMass), finitMoment(initMoment), fdimension(dimension),
          factive(active), fgeoms(geoms), fCollisionMask(collisionMask) {}
    static UCrc32 TypeName();
};

class RigidBody : public MovingBody<RigidBody, 64>, public ICollisionBody {
public:
    RigidBody(const BehaviorParams &bp, const RBComplexParams &params);
    ~RigidBody() override;

    // The factory function of "RigidBody"; null for another parameter block
    // or a full pool.
    static Behavior *Construct(const BehaviorParams &bp);
    static IRigidBody *Get(unsigned int index) { return GetSlot(index); }

    // One step of every full body; the state pool goes to the workspace
    // around it (nothing without a workspace).
    static void Update(float dT);
    static void PushSP(void *workspace);
    static void PopSP();

    // Start and shutdown of the simulation subsystem "RigidBody".
    static void InitRigidBodySystem();
    static void ShutdownRigidBodySystem();

    // IRigidBody
    bool IsSimple() const override { return false; }
    // Also the collision body's.
    void GetMatrix4(UMath::Matrix4 &m) const override { m = mMatrix; }

    // ICollisionBody
    bool IsModeling() const override { return mModeling; }
    void DisableModeling() override { mModeling = false; }
    void EnableModeling() override { mModeling = true; }
    void DisableTriggering() override { mTriggering = false; }
    bool IsSleeping() const override { return false; }
    void SetCenterOfGravity(const UMath::Vector3 &cog) override { mCOG = cog; }
    bool HasHadObjectCollision() const override { return false; }
    void EnableCollisionGeometries(UCrc32, bool) override {}
    // No collision shapes yet: the centre of gravity stays at the origin.
    bool DistributeMass() override;
    bool IsAttachedToWorld() const override { return mAttached; }
    void AttachedToWorld(bool attached, float detachForce) override {
        mAttached = attached;
        mDetachForce = detachForce;
    }
    int GetNumContactPoints() const override { return 0; }
    void EnableTriggering() override { mTriggering = true; }
    void GetForwardVector(UMath::Vector3 &forward) const override { MovingBody::GetForwardVector(forward); }
    float GetGravity() const override { return 9.81f; }
    void SetAnimating(bool animating) override { mAnimating = animating; }
    bool IsAnimating() const { return mAnimating; }

    bool IsTriggering() const { return mTriggering; }
    float GetDetachForce() const { return mDetachForce; }
    const UMath::Vector3 &GetMoment() const { return mMoment; }

private:
    UMath::Vector3 mMoment;
    float mDetachForce;
    bool mModeling;
    bool mTriggering;
    bool mAttached;
    bool mAnimating = false;
};
