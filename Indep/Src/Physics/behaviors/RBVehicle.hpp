#pragma once
// The body of every car, truck and trailer: a full rigid body that holds a
// staging car on its line, shapes each of its contacts by who hit it and
// where, throttles the world tests of slow traffic, runs a timed
// invulnerability and keeps a wrecked computer car awake for a while.

#include "Generated/AttribSys/collisionreactions.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Physics/behaviors/RigidBody.hpp"

class RBVehicle : public RigidBody, public IRBVehicle {
public:
    // The three axis points of a collision primitive, sampled twice for its strain.
    struct _PrimitivePoints_ {
        int primitivePointId;
        UMath::Vector3 primitiveCenter;
        UMath::Vector3 primitivePointX;
        UMath::Vector3 primitivePointY;
        UMath::Vector3 primitivePointZ;
    };

    // Null (with a message) as for "RigidBody".
    static Behavior *Construct(const BehaviorParams &bp);
    RBVehicle(const BehaviorParams &bp, const RBComplexParams &params);
    ~RBVehicle() override;

    // Behavior
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    // The rigid-body hooks.
    void OnDebugDraw() override { RigidBody::OnDebugDraw(); }
    void DoIntegration(float dT) override;
    void OnBeginFrame(float dT) override;
    void ModifyCollision(const RigidBody &other, const Dynamics::Collision::Plane &plane,
                         Dynamics::Collision::Moment &moment) override;
    void ModifyCollision(const SimSurface &surface, const Dynamics::Collision::Plane &plane,
                         Dynamics::Collision::Moment &moment) override;
    void ModifyGroundCollision(const SimSurface &surface, const int &numContacts,
                               const Dynamics::Collision::Plane &plane,
                               Dynamics::Collision::Moment &moment) override;
    void ModifyGroundPostCollision(const SimSurface &surface, const int &numContacts,
                                   const Dynamics::Collision::Plane &plane,
                                   Dynamics::Collision::Moment &moment) override;
    bool DoPenetration(const RigidBody &other) override;
    bool ShouldSleep() const override;
    bool CanCollideWith(const RigidBody &other) const override;
    bool CanCollideWithWorld() const override;
    bool CanCollideWithGround() const override;

    // IRigidBody
    unsigned int GetTriggerFlags() const override;
    void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) override;
    bool IsTumbling() const override { return mTumblingFlag; }

    // ICollisionBody
    bool IsInGroundContact() const override;
    int GetNumContactPoints() const override;

    // The strain model of the damage code.
    virtual float DamageEnergyLoss(const _PrimitivePoints_ &prevPoints, const _PrimitivePoints_ &curPoints,
                                   const float &compression, const float &shear);
    virtual float GetMobileRestitution(const float &damageEnergy, const float &m1, const float &m2,
                                       const float &vn1, const float &vn2);
    virtual float GetStaticRestitution(const float &damageEnergy, const float &m, const float &vn);

    // IRBVehicle
    void SetTargetPosition(const UMath::Vector3 &pos) override;
    void SetCollisionMass(float mass) override { mCollisionMass = mass; }
    void SetCollisionCOG(const UMath::Vector3 &offset) override { mCollisionCOG = offset; }
    void EnableObjectCollisions(bool enable) override { mObjectCollisionsEnabled = enable; }
    bool AreObjectCollisionsEnabled() const override { return mObjectCollisionsEnabled; }
    void SetInvulnerability(eInvulnerablitiy state, float seconds) override;
    eInvulnerablitiy GetInvulnerability() const override { return mInvulnerableState; }
    void SetReactions(DriverClass dc, const Attrib::Gen::collisionreactions &reactions) override;
    const Attrib::Gen::collisionreactions &GetReactions(DriverClass dc) const override;

    // Which of the four reactions of class dc a contact through plane uses.
    const CollisionReactionRecord &ChooseReaction(DriverClass dc,
                                                  const Dynamics::Collision::Plane &plane) const;

    float GetDeadOnWheels() const { return mDeadOnWheels; }
    uint32_t GetFrame() const { return mFrame; }
    const IChassis *GetChassis() const { return mChassis; }

protected:
    bool IsPlayerOwned() const;
    int WheelsOnGround() const { return mChassis ? mChassis->GetNumWheelsOnGround() : 0; }
    int Wheels() const { return mChassis ? mChassis->GetNumWheels() : 0; }

    IVehicle *mVehicle;
    IChassis *mChassis;
    float mDeadOnWheels;
    const CollisionGeometry::Collection *mGeoms;
    uint32_t mFrame;
    UMath::Vector3 mCollisionCOG;
    float mCollisionMass;
    bool mObjectCollisionsEnabled;
    bool mVehicleCollisionsEnabled;
    bool mHaveTargetPosition;
    UMath::Vector3 mTargetPosition;
    bool mTumblingFlag;
    int mTumblingIndex;
    eInvulnerablitiy mInvulnerableState;
    float mInvulnerableTimer;
    float mLastPenetration;
    Attrib::Gen::collisionreactions mReactions[DRIVER_MAX];
};
