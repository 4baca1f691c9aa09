/*
 * Declares the pooled body, its collision shapes and its grid entry. Other systems work on a body
 * through its interfaces, whose short accessors read and write the state record directly, while
 * the static Update drives all active bodies together instead of one task per body. Derived bodies
 * change the behaviour through the virtual hooks for integration, frame start and end, and
 * collision. Setters that write a single field do not refresh what depends on it; PlaceObject and
 * SetActive are the operations that keep the collider, list and grid in step.
 */
#pragma once
// Full rigid bodies (cars, knocked-over props): the behaviour "RigidBody".
// A body keeps its dynamic state in a record of one pool of 64 that the
// rigid-body pass copies into the simulation workspace; it collides through
// oriented boxes and spheres placed in body axes, has one entry in the
// sweep-and-prune grid, and reacts to other bodies and at joints.

#include <cstdint>

#include "Generated/AttribSys/rigidbodyspecs.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/bList.hpp"
#include "Physics/Behavior.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/behaviors/SAPGrid.hpp"
#include "Physics/behaviors/ScratchPtr.hpp"
#include "Sim/common/SimCollision.hpp"
#include "Sim/common/SimParam.hpp"
#include "UMath/UMath.hpp"
#include "UMath/UVector3.hpp"
#include "UTL/UTLFastVector.hpp"
#include "World/common/WCollisionMgr.hpp"

class RBGrid;
class SimSurface;
class WCollider;
namespace Dynamics {
namespace Collision {
class Geometry;
class Moment;
struct Plane;
} // namespace Collision
} // namespace Dynamics

// The creation record of a full body; the referenced values must live until
// the body is built.
struct RBComplexParams : Sim::Param {
    // Held by reference, like the other vectors and the matrix here; copying the record copies the
    // references only.
    const UMath::Vector3 &finitPos;
    const UMath::Vector3 &finitVel;
    const UMath::Vector3 &finitAngVel;
    const UMath::Matrix4 &finitMat;
    float finitMass;
    const UMath::Vector3 &finitMoment; // principal moments of inertia
    const UMath::Vector3 &fdimension;  // half extents
    // When false the body starts asleep and the initial velocities are ignored.
    bool factive;
    // Kept by the body as a plain pointer and handed out by GetGeometryNode, so the geometry must
    // outlive the body and not just its construction.
    const CollisionGeometry::Bounds *fgeoms;
    uint32_t fCollisionMask;

    // Temporaries may be passed only if the body is built within the same full expression, since
    // the reference members do not extend their lives.
    RBComplexParams(const UMath::Vector3 &initPos, const UMath::Vector3 &initVel,
                    const UMath::Vector3 &initAngVel, const UMath::Matrix4 &initMat, float initMass,
                    const UMath::Vector3 &initMoment, const UMath::Vector3 &dimension, bool active,
                    const CollisionGeometry::Bounds *geoms, uint32_t collisionMask)
        : Sim::Param(TypeName(), this), finitPos(initPos), finitVel(initVel), finitAngVel(initAngVel),
          finitMat(initMat), finitMass(initMass), finitMoment(initMoment), fdimension(dimension),
          factive(active), fgeoms(geoms), fCollisionMask(collisionMask) {}
    // The key under which the block is registered with its base, computed on the first call and
    // kept.
    static UCrc32 TypeName();
};

class RigidBody : public Behavior,
                  public IRigidBody,
                  public ICollisionBody,
                  public IDynamicsEntity,
                  public bTNode<RigidBody>,
                  public CollisionGeometry::IBoundable,
                  public WCollisionMgr::ICollisionHandler {
public:
    // The limit on bodies with a state slot. State is asserted at 192 bytes, so the whole pool
    // takes 64 * 192 = 12288 bytes.
    static constexpr unsigned int kMaxBodies = 64;
    // AssignSlot's answer for a full pool. The index in State has only 8 bits, which is why it has
    // a marker of its own, kNoIndex.
    static constexpr unsigned int kNoSlot = 0xFFFFFFFFu;
    // The index of a body built past a full pool.
    static constexpr uint8_t kNoIndex = 0xFF;

    // The pooled dynamic state; no pointers, so the block can move.
    struct State {
        // The three modes exclude each other. A sleeping body skips world and ground collision but
        // can be hit by objects; an unmodelled one takes no part in object or ground collision.
        enum eMode : uint8_t { MODE_AWAKE = 0, MODE_SLEEPING = 1, MODE_NOMODEL = 2 };
        enum Status : uint32_t {
            STATUS_NOTRIGGER = 0x0001,
            STATUS_ATTACHED = 0x0002,
            STATUS_HITWORLD = 0x0004,
            STATUS_HITOBJECT = 0x0008,
            STATUS_LINEARDRAG = 0x0020,
            // Set for vehicles at construction and again by PlaceObject; other kinds of body start
            // without it.
            STATUS_WORLDCOLLIDE = 0x0040,
            STATUS_ANCHORED = 0x0080,
            STATUS_ANIMATING = 0x0100,
            STATUS_ANGULARDRAG = 0x0800,
            // Independent of the mode: a body can be awake, and thus able to collide, and still
            // not be integrated.
            STATUS_NOINTEGRATE = 0x1000,
            // Out of the active list and the grid, but still holding its slot.
            STATUS_INACTIVE = 0x4000,
            STATUS_HITGROUND = 0x8000,
        };
        // The three hit bits together, 0x0004 | 0x0008 | 0x8000 = 0x800C, as HasHadCollision tests
        // them.
        static constexpr uint32_t kHitMask = STATUS_HITWORLD | STATUS_HITOBJECT | STATUS_HITGROUND;

        State() : inertiaTensor() {}

        // True when at least one bit of the mask is set, not only when all of them are.
        bool GetStatus(uint32_t mask) const { return (status & mask) != 0; }
        void SetStatus(uint32_t mask) { status |= mask; }
        void RemoveStatus(uint32_t mask) { status &= ~mask; }

        // The same rotation as bodyMatrix, as a quaternion. Change it through SetOrientation,
        // since writing one of them alone leaves the two in disagreement.
        UMath::Vector4 orientation;
        UMath::Vector3 position;
        uint32_t statusPrev;
        UMath::Vector3 linearVel;
        float mass;
        UMath::Vector3 angularVel;
        // One over the mass, written together with it in the constructor and in SetMass.
        float oom;
        // Principal moments along the body axes; the world-space inverse is held outside the pool
        // in mInvWorldTensor.
        UVector3 inertiaTensor;
        uint32_t status;
        UMath::Vector3 force;
        // The number of contact points with the ground. At most kMaxGroundPoints, 16, fit in a
        // contact pass, well within 8 bits.
        int8_t leversInContact;
        uint8_t mode;
        // The slot in mMaps, or kNoIndex for a body built past a full pool.
        uint8_t index;
        UMath::Vector3 torque;
        // The bounding radius used for the grid. It starts as the length of the half extents and
        // is separate from the primitives' radius that UpdateCollider uses.
        float radius;
        UMath::Matrix4 bodyMatrix; // rotation only; row 3 is (0, 0, 0, 1)
    };

    // A collision box or sphere in body axes.
    struct Primitive : public bTNode<Primitive> {
        // The first three bits choose what the primitive is tested against and can be combined;
        // DistributeMass counts those with VSOBJECTS.
        enum Flags : uint32_t { VSWORLD = 1, VSOBJECTS = 2, VSGROUND = 4, DISABLED = 8, ONESIDED = 16 };

        // Comes with its own sized delete, so primitives must be created and destroyed through
        // this pair.
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);

        // Where the centre is at the start of the tick.
        void Prepare(const State &s);
        bool SetCollision(const State &s, Dynamics::Collision::Geometry &g) const;
        void Enable(bool enable);
        bool HasFlags(uint32_t f) const { return (mFlags & f) != 0; }

        UMath::Vector4 mOrientation;
        UMath::Vector3 mDimension; // half extents; a sphere's radius three times
        Sim::Collision::Shape mShape;
        UMath::Vector3 mOffset;
        UCrc32 mName;
        UMath::Vector3 mPrevPosition;
        uint32_t mFlags;
        const Attrib::Collection *mMaterial;
        HCOLPRIM mHandle;
        // The last axes worked out from the body's and the primitive's
        // orientations, which stay put through the object pass.
        mutable UMath::Vector4 mAxesKey[2] = {};
        // Valid only while mAxesValid is set and both orientations equal mAxesKey. Being mutable,
        // the cache can be filled from const methods.
        mutable UMath::Matrix4 mAxes = {};
        mutable bool mAxesValid = false;

        // Handles are 4, 8, 12, ... over the whole run, never reused.
        static inline uint32_t mPrimHandles = 0;
    };

    // Owns the body's primitives and keeps a handle map and an outer radius beside the linked
    // list. Add through Create rather than AddTail, or the map, the size and the radius miss the
    // new entry.
    class PrimList : public bTList<Primitive> {
    public:
        struct Entry {
            HCOLPRIM handle;
            Primitive *primitive;
        };
        ~PrimList();
        bool Create(const UMath::Vector3 &dim, const UMath::Vector3 &offset, const SimSurface &material,
                    Sim::Collision::Shape shape, const UMath::Vector4 &orient, uint32_t flags, UCrc32 name);
        Primitive *Find(HCOLPRIM handle) const;
        // Must run again after primitives have been moved or resized; EndModifyPrimitives does so.
        void CalcRadius();
        float GetRadius() const { return mRadius; }
        unsigned int Size() const { return mSize; }

    private:
        UTL::FastVector<Entry> mMap; // by handle; handles only grow, so it stays sorted
        // Zero for an empty list; UpdateCollider then falls back on its minimum of 3.
        float mRadius = 0.0f;
        uint32_t mSize = 0;
    };

    // Vertices for ground contact.
    struct Mesh : public bTNode<Mesh> {
        enum Flags : uint16_t { DISABLED = 1, FREEABLE = 2 };

        Mesh(const SimSurface &material, const UMath::Vector4 *verts, unsigned int count, UCrc32 name,
             bool persistant);
        ~Mesh();
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *p, std::size_t size);
        void Enable(bool enable);

        const UMath::Vector4 *mVerts;
        // Held in 16 bits, while the constructor takes an unsigned int, so a mesh is limited to
        // 65535 vertices.
        uint16_t mNumVertices;
        uint16_t mFlags;
        const Attrib::Collection *mMaterial;
        UCrc32 mName;
    };

    class MeshList : public bTList<Mesh> {
    public:
        ~MeshList();
        bool Create(const SimSurface &material, const UMath::Vector4 *verts, unsigned int count, UCrc32 name,
                    bool persistant);
        unsigned int Size() const { return mSize; }
        unsigned int VertCount() const { return mVertCount; }

    private:
        uint32_t mSize = 0;
        uint32_t mVertCount = 0;
    };

    // One point of the body below the ground.
    struct CollisionPacket {
        UMath::Vector3 lever; // from the body position, world axes
        const Attrib::Collection *bodysurface;
        UMath::Vector3 normal;
        float penetration;
        UMath::Vector3 arm; // body axes
        const Attrib::Collection *surface;
    };
    // The most contact points of one body that are handled together, which also bounds the array
    // of CollisionPacket.
    static constexpr int kMaxGroundPoints = 16;

    RigidBody(const BehaviorParams &bp, const RBComplexParams &params);
    ~RigidBody() override;

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // The factory function of "RigidBody"; null (with a message) for another
    // parameter block, a full pool or a mass that is not positive.
    static Behavior *Construct(const BehaviorParams &bp);
    // The creation record of a body of that class, or null (with a message)
    // for another parameter block, a full pool or a mass that is not positive.
    static const RBComplexParams *CheckParams(const BehaviorParams &bp, const char *className);

    // The pool and the bodies by slot.
    static unsigned int AssignSlot();
    static IRigidBody *Get(unsigned int index);
    // The index is unsigned, so the single comparison also turns away kNoSlot and kNoIndex.
    static RigidBody *GetBody(unsigned int index) { return index < kMaxBodies ? mMaps[index] : nullptr; }
    // Brackets a pass together with PopSP; each push needs its pop before code outside the pass
    // reads the states.
    static void PushSP(void *workspace);
    static void PopSP();
    static void InitRigidBodySystem();
    static void ShutdownRigidBodySystem();

    // One tick of every active body, with the pool in the workspace.
    static void Update(float dT);
    static void OnObjectOverlap(RigidBody &objA, RigidBody &objB, float dT);
    static bool ResolveObjectCollision(RigidBody &objA, RigidBody &objB,
                                       const Dynamics::Collision::Geometry &geomA,
                                       const Dynamics::Collision::Geometry &geomB, const Primitive &colliderA,
                                       const Primitive &colliderB, const UMath::Vector3 &collisionNormal,
                                       const UMath::Vector3 &collisionPoint, float overlap,
                                       bool APenetratesB);
    static bool Separate(RigidBody &objA, bool objAImmobile, RigidBody &objB, bool objBImmobile,
                         const UMath::Vector3 &normal, UMath::Vector3 &point, float overlap,
                         bool APenetratesB);

    // Behavior
    void Reset() override;
    // Empty because bodies move in the static Update, which handles them all together with the
    // pool in the workspace.
    void OnTaskSimulate(float) override {}

    // The body's own operations, replaced by derived bodies.
    virtual void OnDebugDraw() {}
    // During RigidBody's constructor and destructor these calls reach the versions of this class,
    // not those of a derived body.
    virtual void DoIntegration(float dT);
    virtual void OnBeginFrame(float dT);
    virtual void OnEndFrame(float dT);
    // Lets a body alter its own mass and inertia for one contact through the moment, without
    // touching its state. A derived class that declares just one of the two overloads hides the
    // other for calls made through its own type.
    virtual void ModifyCollision(const RigidBody &other, const Dynamics::Collision::Plane &plane,
                                 Dynamics::Collision::Moment &moment);
    virtual void ModifyCollision(const SimSurface &surface, const Dynamics::Collision::Plane &plane,
                                 Dynamics::Collision::Moment &moment);
    // The ground hooks do nothing here; a derived body fills them in to change the moment before
    // or after the ground contact is resolved.
    virtual void ModifyGroundCollision(const SimSurface &, const int &, const Dynamics::Collision::Plane &,
                                       Dynamics::Collision::Moment &) {}
    virtual void ModifyGroundPostCollision(const SimSurface &, const int &,
                                           const Dynamics::Collision::Plane &,
                                           Dynamics::Collision::Moment &) {}
    // Asked about the other body of a pair; the base answer accepts all of them.
    virtual bool DoPenetration(const RigidBody &) { return true; }
    virtual bool ShouldSleep() const;
    virtual bool CanCollideWith(const RigidBody &other) const;
    virtual bool CanCollideWithWorld() const;
    virtual bool CanCollideWithGround() const;
    virtual bool CanCollideWithObjects() const;
    // Against a fixed plane moving at worldVel; the normal impulse, 0 when
    // nothing closed. collisionInfo may be null.
    virtual float ResolveWorldCollision(const UMath::Vector3 &cn, const UMath::Vector3 &cp,
                                        Sim::Collision::Info *collisionInfo,
                                        const Attrib::Collection *objSurface, const SimSurface &worldSurface,
                                        const UVector3 &worldVel);

    // WCollisionMgr::ICollisionHandler; userstate is the tested primitive.
    bool OnWCollide(const WCollisionMgr::WorldCollisionInfo &cInfo, const UMath::Vector3 &cPoint,
                    void *userstate) override;

    // IRigidBody
    ISimable *GetOwner() const override { return GetIOwner(); }
    bool IsSimple() const override { return false; }
    unsigned int GetIndex() const override { return mState->index; }
    SimableType GetSimableType() const override { return mSimableType; }
    float GetRadius() const override { return mState->radius; }
    float GetMass() const override { return mState->mass; }
    float GetOOMass() const override { return mState->oom; }
    // The reference points into the pooled state, so it shows later changes and must not be held
    // while the pool moves between its two places. The other reference getters on the state behave
    // the same way.
    const UMath::Vector3 &GetPosition() const override { return mState->position; }
    const UMath::Vector3 &GetLinearVelocity() const override { return mState->linearVel; }
    const UMath::Vector3 &GetAngularVelocity() const override { return mState->angularVel; }
    float GetSpeed() const override;
    float GetSpeedXZ() const override;
    // The version with an out parameter copies the axis, while the one without returns a reference
    // into the body matrix.
    void GetForwardVector(UMath::Vector3 &v) const override { v = GetForwardVector(); }
    void GetRightVector(UMath::Vector3 &v) const override { v = GetRightVector(); }
    void GetUpVector(UMath::Vector3 &v) const override { v = GetUpVector(); }
    void GetMatrix4(UMath::Matrix4 &m) const override { m = mState->bodyMatrix; }
    const UMath::Vector4 &GetOrientation() const override { return mState->orientation; }
    void GetDimension(UMath::Vector3 &d) const override { d = mDimension; }
    const UMath::Vector3 &GetDimension() const override { return mDimension; }
    unsigned int GetTriggerFlags() const override;
    const WCollider *GetWCollider() const override { return mWCollider; }
    void GetPointVelocity(const UMath::Vector3 &point, UMath::Vector3 &velocity) const override;
    // Writes the position and nothing else. The collider, the contacts and the owner's ground
    // position keep their old values until UpdateCollider or PlaceObject runs.
    void SetPosition(const UMath::Vector3 &p) override { mState->position = p; }
    void SetLinearVelocity(const UMath::Vector3 &v) override { mState->linearVel = v; }
    void SetAngularVelocity(const UMath::Vector3 &w) override { mState->angularVel = w; }
    // Only the stored radius changes here; SetActive(true) passes it on when it makes a new grid
    // entry.
    void SetRadius(float r) override { mState->radius = r; }
    void SetMass(float mass) override;
    void SetOrientation(const UMath::Vector4 &q) override;
    void SetOrientation(const UMath::Matrix4 &m) override;
    void ModifyXPos(float d) override { mState->position.x += d; }
    void ModifyYPos(float d) override { mState->position.y += d; }
    void ModifyZPos(float d) override { mState->position.z += d; }
    bool IsIntegrating() const override { return !mState->GetStatus(State::STATUS_NOINTEGRATE); }
    void DisableIntegration() override;
    void EnableIntegration() override;
    bool IsActive() const override { return !mState->GetStatus(State::STATUS_INACTIVE); }
    void SetActive(bool active) override;
    void Resolve(const UMath::Vector3 &force, const UMath::Vector3 &torque) override;
    void ResolveForce(const UMath::Vector3 &force) override;
    void ResolveTorque(const UMath::Vector3 &torque) override;
    void ResolveTorque(const UMath::Vector3 &force, const UMath::Vector3 &point) override;
    void ResolveForce(const UMath::Vector3 &force, const UMath::Vector3 &point) override;
    void PlaceObject(const UMath::Matrix4 &orientation, const UMath::Vector3 &position) override;
    void Accelerate(const UMath::Vector3 &a, float dT) override;
    void ConvertLocalToWorld(UMath::Vector3 &v, bool translate) const override;
    void ConvertWorldToLocal(UMath::Vector3 &v, bool translate) const override;
    void Debug() override {}
    bool IsTumbling() const override { return false; }

    // ICollisionBody
    void Damp(float amount) override;
    // Matters in pairs: two animating bodies do not collide with each other.
    void SetAnimating(bool animating) override { SetStatusBit(State::STATUS_ANIMATING, animating); }
    bool IsModeling() const override { return mState->mode != State::MODE_NOMODEL; }
    // Overwrites the mode, so a body that was asleep is not remembered as such and comes back
    // awake from EnableModeling.
    void DisableModeling() override { mState->mode = State::MODE_NOMODEL; }
    void EnableModeling() override;
    bool IsTriggering() const override { return !mState->GetStatus(State::STATUS_NOTRIGGER); }
    void DisableTriggering() override { mState->SetStatus(State::STATUS_NOTRIGGER); }
    void EnableTriggering() override { mState->RemoveStatus(State::STATUS_NOTRIGGER); }
    // An unmodelled body counts as neither awake nor asleep, so this is false for it.
    bool IsSleeping() const override { return mState->mode == State::MODE_SLEEPING; }
    // Given in body axes relative to the position. A later DistributeMass replaces it.
    void SetCenterOfGravity(const UMath::Vector3 &c) override { mCOG = c; }
    const UMath::Vector3 &GetCenterOfGravity() const override { return mCOG; }
    bool HasHadCollision() const override { return mState->GetStatus(State::kHitMask); }
    bool HasHadWorldCollision() const override { return mState->GetStatus(State::STATUS_HITWORLD); }
    bool HasHadObjectCollision() const override { return mState->GetStatus(State::STATUS_HITOBJECT); }
    bool HasHadGroundCollision() const override { return mState->GetStatus(State::STATUS_HITGROUND); }
    void EnableCollisionGeometries(UCrc32 name, bool enable) override;
    bool DistributeMass() override;
    const UMath::Vector4 &GetWorldMomentScale() const override { return mSpecs.WORLD_MOMENT_SCALE(); }
    const UMath::Vector4 &GetGroundMomentScale() const override { return mSpecs.GROUND_MOMENT_SCALE(); }
    bool IsAttachedToWorld() const override { return mState->GetStatus(State::STATUS_ATTACHED); }
    // The force is stored also when attached is false. ModifyCollision hands it to the moment
    // while the attachment lasts.
    void AttachedToWorld(bool attached, float detachForce) override;
    bool IsAnchored() const override { return mState->GetStatus(State::STATUS_ANCHORED); }
    // An anchored body keeps its centre of gravity fixed in collisions with other bodies but can
    // still turn.
    void SetAnchored(bool anchored) override { SetStatusBit(State::STATUS_ANCHORED, anchored); }
    void SetInertiaTensor(const UMath::Vector3 &moments) override;
    const UMath::Vector3 &GetInertiaTensor() const override { return mState->inertiaTensor; }
    float GetOrientToGround() const override;
    bool IsInGroundContact() const override { return mState->leversInContact > 0; }
    int GetNumContactPoints() const override { return mState->leversInContact; }
    const UMath::Vector4 &GetGroundNormal() const override { return mGroundNormal; }
    void SetForce(const UMath::Vector3 &f) override { mState->force = f; }
    void SetTorque(const UMath::Vector3 &t) override { mState->torque = t; }
    const UMath::Vector3 &GetForce() const override { return mState->force; }
    const UMath::Vector3 &GetTorque() const override { return mState->torque; }
    float GetGravity() const override { return mSpecs.GRAVITY(); }
    // The rows of the body matrix are the body axes in world space: row 0 right, row 1 up, row 2
    // forward.
    const UMath::Vector3 &GetForwardVector() const override { return Row(mState->bodyMatrix.v2); }
    const UMath::Vector3 &GetRightVector() const override { return Row(mState->bodyMatrix.v0); }
    const UMath::Vector3 &GetUpVector() const override { return Row(mState->bodyMatrix.v1); }
    const UMath::Matrix4 &GetMatrix4() const override { return mState->bodyMatrix; }
    unsigned int SetWorldCollisionMask(unsigned int mask) override;
    int EnumPrimitiveHandles(PrimitiveCallback callback, void *context) const override;
    void GetPrimitive(HCOLPRIM handle, UMath::Matrix4 *matrix, UCrc32 *name, UMath::Vector3 *dimension,
                      Sim::Collision::Shape *shape) const override;
    void BeginModifyPrimitives() override {}
    void ModifyPrimitive(HCOLPRIM handle, const UMath::Matrix4 *matrix,
                         const UMath::Vector3 *dimension) override;
    // Closes a series of ModifyPrimitive calls. The radius is worked out once at the end rather
    // than per primitive, so leaving this out keeps a stale radius for the collider.
    void EndModifyPrimitives() override { mPrimitives.CalcRadius(); }

    // Dynamics::IEntity
    const UMath::Matrix4 &GetRotation() const override { return mState->bodyMatrix; }
    void SetRotation(const UMath::Matrix4 &m) override;
    const UMath::Vector3 &GetPrincipalInertia() const override { return mState->inertiaTensor; }
    // True by specification or while attached to the world, so the answer can change when the body
    // is detached.
    bool IsImmobile() const override;

    // CollisionGeometry::IBoundable
    const CollisionGeometry::Bounds *GetGeometryNode() const override { return mGeoms; }
    int AddCollisionPrimitive(UCrc32 name, const UMath::Vector3 &dim, float radius,
                              const UMath::Vector3 &offset, const SimSurface &material,
                              const UMath::Vector4 &orient, CollisionGeometry::BoundFlags flags) override;
    void AddCollisionMesh(UCrc32 name, const UMath::Vector4 *verts, unsigned int count,
                          const SimSurface &material, CollisionGeometry::BoundFlags flags,
                          bool persistant) override;

    bool AddCollisionBox(const UMath::Vector3 &dim, const UMath::Vector3 &offset, const SimSurface &material,
                         const UMath::Vector4 &orient, uint32_t flags, const UCrc32 &name);
    bool AddCollisionSphere(float radius, const UMath::Vector3 &offset, const SimSurface &material,
                            uint32_t flags, const UCrc32 &name);
    // Called by the constructor after the specs, the orientation and the collider are set, and
    // before the body is entered in mMaps.
    void CreateGeometries();
    void Detach();
    void UpdateCollider();
    void DoWorldCollisions(float dT);
    void DoObbCollision(float dT);
    void DoBarrierCollision(float dT);
    void DoInstanceCollision(float dT);
    void DoInstanceCollision3d(float dT);
    void DoInstanceCollision2d(float dT);
    void ResolveGroundCollision(const CollisionPacket *bcp, int numContacts);
    bool ResolveWorldOBBCollision(const UMath::Vector3 &cn, const UMath::Vector3 &cp,
                                  Sim::Collision::Info *collisionInfo,
                                  const Dynamics::Collision::Geometry *otherGeom,
                                  const UMath::Vector3 &linearVel, const SimSurface &rbsurface,
                                  const SimSurface &obbsurface);
    void UpdateGrid(int &overlapx, int &overlapz);
    void DoDrag();

    // A contact's primitive as the collision record carries it.
    static Sim::Collision::Info::Primitive DescribePrimitive(const Dynamics::Collision::Geometry &g,
                                                             HCOLPRIM handle);

    const State &GetState() const { return *mState; }
    // Direct write access skips the upkeep the setters do, such as the inertia scaling in SetMass
    // or the matrix and tensor in SetOrientation.
    State &GetState() { return *mState; }
    const Attrib::Gen::rigidbodyspecs &GetSpecs() const { return mSpecs; }
    const PrimList &GetPrimitives() const { return mPrimitives; }
    const MeshList &GetMeshes() const { return mMeshes; }
    // Null while the body is inactive and for a body built past a full pool.
    const RBGrid *GetGrid() const { return mGrid; }
    float GetDetachForce() const { return mDetachForce; }
    bool IsAnimating() const { return mState->GetStatus(State::STATUS_ANIMATING); }

    // Slot to body, without ownership: the constructor enters the body and the destructor clears
    // the entry. An inactive body keeps its entry.
    static constinit inline RigidBody *mMaps[kMaxBodies] = {};
    // Counts each constructed body, including inactive ones and those without a slot, so it can
    // exceed kMaxBodies and is no measure of free slots.
    static constinit inline unsigned int mCount = 0;
    // The active bodies in order of (re)activation.
    static inline bTList<RigidBody> TheRigidBodies;

protected:
    // The centre of gravity in world axes, relative to the position.
    UVector3 WorldCOG() const;
    // Depends on both bodyMatrix and inertiaTensor. Each SetOrientation overload calls it after
    // writing the matrix.
    void RefreshInverseWorldTensor();
    void SetStatusBit(uint32_t bit, bool on) {
        if (on)
            mState->SetStatus(bit);
        else
            mState->RemoveStatus(bit);
    }
    // Wakes the body and frees it from the world; false when not modelled.
    bool BeginResolve();
    // Views the first three floats of a row as a vector without copying. It relies on Vector4
    // starting with x, y, z, and the result lives only as long as the row passed in.
    static const UMath::Vector3 &Row(const UMath::Vector4 &r) {
        return reinterpret_cast<const UMath::Vector3 &>(r);
    }
    // |normal in body axes, scaled component-wise by e|.
    float ScaledElasticity(const UMath::Vector3 &normal, const UMath::Vector4 &e) const;
    void FillWorldRecord(Sim::Collision::Info &info, const Dynamics::Collision::Moment &mo,
                         Sim::Collision::CollisionType type, const UMath::Vector3 &cp,
                         const UMath::Vector3 &cn, const Attrib::Collection *objAsurface,
                         const Attrib::Collection *objBsurface) const;
    void PublishCollision(const Sim::Collision::Info &info) const;

    // Declared before the other data members of this class, so it is built first and destroyed
    // last among them.
    ScratchPtr<State, kMaxBodies> mState;
    Attrib::Gen::rigidbodyspecs mSpecs;
    UMath::Matrix4 mInvWorldTensor;
    // Starts as straight up, (0, 1, 0, 0), and is passed to the owner's ground position update,
    // which works with it in place.
    UMath::Vector4 mGroundNormal;
    UMath::Vector3 mDimension;
    // Created by the constructor and destroyed with the body. Users test it for null first.
    WCollider *mWCollider;
    UMath::Vector3 mCOG;
    const CollisionGeometry::Bounds *mGeoms;
    // The body's link to its grid entry, set to null after each removal so that the entry is not
    // used again.
    RBGrid *mGrid;
    uint32_t mCollisionMask;
    SimableType mSimableType;
    float mDetachForce;
    PrimList mPrimitives;
    MeshList mMeshes;
    bool mNoColliderReported = false;

private:
    static const Attrib::Collection *ChooseSpecs(const ISimable *owner);
};

// A new field that changes the record's size stops the build here, which is the sign to check the
// pool's 12 KB budget and the workspace that receives the copy.
static_assert(sizeof(RigidBody::State) == 192);
static_assert(sizeof(RigidBody::State) * RigidBody::kMaxBodies == 12 * 1024);

// A body's entry in the sweep and prune: the body in state slot i always
// uses grid i of one static block.
class RBGrid : public SAP::Grid<RigidBody> {
public:
    // Only x and z enter the sweep. Two bodies at the same spot but at different heights therefore
    // overlap in the grid, and the finer tests have to tell them apart.
    RBGrid(RigidBody &owner, const UMath::Vector3 &position, float radius)
        : SAP::Grid<RigidBody>(owner, position.x, position.z, radius) {}
    // Null for an index past the pool.
    static RBGrid *Add(unsigned int index, RigidBody &owner, const UMath::Vector3 &position, float radius);
    // Also called with null, when a body is destroyed that is inactive or never had an entry.
    static void Remove(RBGrid *grid);
};
