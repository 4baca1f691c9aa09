#pragma once
// Simple (light) rigid bodies: spheres for explosions and simplified props.
// Their state lives in one pool of 96 records that the pass copies into the
// simulation workspace; once a tick every body is integrated and the pass
// records, in per-body maps, which light and full bodies each one overlaps.
// The pass never answers a contact: the owners read the maps.

#include <cstdint>

#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/bList.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/behaviors/ScratchPtr.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimParam.hpp"
#include "UMath/UMath.hpp"

class RigidBody;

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

enum SimpleBodyFlags : unsigned int {
    kSimpleBodyFlag_NoSimpleBodies = 0x0001,
    kSimpleBodyFlag_NoRigidBodies = 0x0002,
    kSimpleBodyFlag_Friction = 0x0004,
    kSimpleBodyFlag_Moves = 0x0008,
    kSimpleBodyFlag_BoxAgainstBodies = 0x0040,
    kSimpleBodyFlag_StretchedBox = 0x0080,
    kSimpleBodyFlag_HitsTriggers = 0x0100,
    kSimpleBodyFlag_Rotates = 0x0200,
    kSimpleBodyFlag_IgnoreSameType = 0x4000,
    kSimpleBodyFlag_SweptSphereAgainstBodies = 0x8000,
};

class SimpleRigidBody : public Behavior,
                        public IRigidBody,
                        public ISimpleBody,
                        public bTNode<SimpleRigidBody> {
public:
    static constexpr unsigned int kMaxBodies = 96;
    static constexpr int kNoSlot = -1;
    // The index of a body built past a full table.
    static constexpr uint8_t kNoIndex = 0xFF;

    // The pooled state, four rows that load whole; no pointers, so the block can move.
    struct Volatile {
        UMath::Vector4 orientation;
        UMath::Vector3 position;
        uint8_t integrate;
        uint8_t index;
        uint16_t flags;
        UMath::Vector3 linearVel;
        float radius;
        UMath::Vector3 angularVel;
        float mass;
    };

    SimpleRigidBody(const BehaviorParams &bp, const RBSimpleParams &params);
    ~SimpleRigidBody() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "SimpleRigidBody"; null (with a message) for
    // another parameter block or a full table.
    static Behavior *Construct(const BehaviorParams &bp);
    // Null for an index past the table or a free slot.
    static IRigidBody *Get(unsigned int index);
    // The first free slot, or -1.
    static int AssignSlot();
    // One tick of every light body, with the pool in the workspace when there is one.
    static void Update(float dT, void *workspace);

    // Behavior
    void Reset() override {}
    void OnTaskSimulate(float) override {}
    virtual void OnDebugDraw() {}
    virtual bool HasHadCollision() const { return false; }

    // ISimpleBody
    void ModifyFlags(unsigned int remove, unsigned int add) override;
    bool CanCollideWithSRB() const override { return !(mData->flags & kSimpleBodyFlag_NoSimpleBodies); }
    bool CanCollideWithRB() const override { return !(mData->flags & kSimpleBodyFlag_NoRigidBodies); }
    bool CanHitTrigger() const override { return (mData->flags & kSimpleBodyFlag_HitsTriggers) != 0; }
    const SimCollisionMap *GetCollisionMap() const override {
        return Slotted() ? &mCollisionMap[mData->index] : &mNoMap;
    }
    SimCollisionMap *GetCollisionMap() override { return Slotted() ? &mCollisionMap[mData->index] : &mNoMap; }

    // IRigidBody
    ISimable *GetOwner() const override { return GetIOwner(); }
    bool IsSimple() const override { return true; }
    unsigned int GetIndex() const override { return mData->index; }
    SimableType GetSimableType() const override;
    float GetRadius() const override { return mData->radius; }
    float GetMass() const override { return mData->mass; }
    float GetOOMass() const override;
    const UMath::Vector3 &GetPosition() const override { return mData->position; }
    const UMath::Vector3 &GetLinearVelocity() const override { return mData->linearVel; }
    const UMath::Vector3 &GetAngularVelocity() const override { return mData->angularVel; }
    float GetSpeed() const override;
    float GetSpeedXZ() const override;
    void GetForwardVector(UMath::Vector3 &v) const override;
    void GetRightVector(UMath::Vector3 &v) const override;
    void GetUpVector(UMath::Vector3 &v) const override;
    void GetMatrix4(UMath::Matrix4 &m) const override;
    const UMath::Vector4 &GetOrientation() const override { return mData->orientation; }
    void GetDimension(UMath::Vector3 &d) const override;
    const UMath::Vector3 &GetDimension() const override;
    unsigned int GetTriggerFlags() const override;
    const WCollider *GetWCollider() const override { return nullptr; }
    void GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const override;
    void SetPosition(const UMath::Vector3 &p) override { mData->position = p; }
    void SetLinearVelocity(const UMath::Vector3 &v) override { mData->linearVel = v; }
    void SetAngularVelocity(const UMath::Vector3 &w) override { mData->angularVel = w; }
    void SetRadius(float r) override { mData->radius = r; }
    void SetMass(float m) override { mData->mass = m; }
    void SetOrientation(const UMath::Vector4 &q) override { mData->orientation = q; }
    void SetOrientation(const UMath::Matrix4 &m) override;
    void ModifyXPos(float d) override { mData->position.x += d; }
    void ModifyYPos(float d) override { mData->position.y += d; }
    void ModifyZPos(float d) override { mData->position.z += d; }
    bool IsIntegrating() const override { return mData->integrate != 0; }
    void DisableIntegration() override { mData->integrate = 0; }
    void EnableIntegration() override { mData->integrate = 1; }
    bool IsActive() const override { return true; }
    void SetActive(bool) override {}
    void Resolve(const UMath::Vector3 &force, const UMath::Vector3 &) override { ResolveForce(force); }
    void ResolveForce(const UMath::Vector3 &force) override;
    void ResolveTorque(const UMath::Vector3 &) override {}
    void ResolveTorque(const UMath::Vector3 &, const UMath::Vector3 &) override {}
    void ResolveForce(const UMath::Vector3 &force, const UMath::Vector3 &) override { ResolveForce(force); }
    void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) override;
    void Accelerate(const UMath::Vector3 &a, float dT) override;
    void ConvertLocalToWorld(UMath::Vector3 &v, bool translate) const override;
    void ConvertWorldToLocal(UMath::Vector3 &v, bool translate) const override;
    void Debug() override {}
    bool IsTumbling() const override { return false; }

    unsigned int GetFlags() const { return mData->flags; }
    const Volatile &GetData() const { return *mData; }

    static constinit inline SimpleRigidBody *mMaps[kMaxBodies] = {};
    static constinit inline unsigned int mCount = 0;
    static inline SimCollisionMap mCollisionMap[kMaxBodies] = {};
    // The map of a body without a slot: always empty after a pass.
    static inline SimCollisionMap mNoMap = {};
    // Every light body with a pool record, in order of creation.
    static inline bTList<SimpleRigidBody> TheSimpleBodies;

private:
    void DoIntegration(float dT);
    // The full bodies in the model this tick.
    struct FullBodies {
        const RigidBody *body[SimCollisionMap::kNumRigidBodies];
        unsigned int count = 0;
    };
    void DoRBCollisions(float dT, const FullBodies &full);
    void DoSRBCollisions(SimpleRigidBody &other);
    bool Slotted() const { return mData->index != kNoIndex; }

    ScratchPtr<Volatile, kMaxBodies> mData;
    mutable UMath::Vector3 mDimension;
};

static_assert(sizeof(SimpleRigidBody::Volatile) == 64);
static_assert(sizeof(SimpleRigidBody::Volatile) * SimpleRigidBody::kMaxBodies == 6 * 1024);
