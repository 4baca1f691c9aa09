#pragma once
// The base of every simulated physical thing (cars, props, explosions): its
// simable handle and world id, its attributes, its place in the attachment
// graph, deferred deletion, one task at the physics level and the
// behaviours that do its work. The rigid body is whatever the behaviour of
// the rigid-body mechanic exposes.

#include <cstddef>
#include <cstdint>

#include "AttribSys/AttribInstance.hpp"
#include "Interfaces/Simables/IBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimAttachable.hpp"
#include "Sim/common/SimObject.hpp"
#include "UTL/UTLGarbageNode.hpp"
#include "UTL/UTLVector.hpp"

class IPlayer;
class IRigidBody;
class WWorldPos;

class PhysicsObject : public Sim::Object,
                      public ISimable,
                      public IBody,
                      public IAttachable,
                      public UTL::GarbageNode<PhysicsObject, 160>,
                      public Behavior::Container {
public:
    static constexpr std::size_t kMaxPhysicsObjects = 160;
    // Set in a world id made from the handle.
    static constexpr unsigned int kWorldIDBit = 0x1000000u;

    // The behaviour filling each mechanic, ascending by mechanic key. A key
    // stays when its behaviour goes with all the others.
    class Mechanics {
    public:
        struct Entry {
            unsigned int mKey;
            Behavior *mBehavior;
        };

        Mechanics() {}
        Mechanics(const Mechanics &) = delete;
        Mechanics &operator=(const Mechanics &) = delete;

        // The entry of the key, or null.
        Entry *Find(unsigned int key);
        const Entry *Find(unsigned int key) const;
        // The entry of the key, made when absent; null when there is no room.
        Entry *Insert(unsigned int key);
        void Erase(unsigned int key);
        Entry *begin() { return mEntries.begin(); }
        Entry *end() { return mEntries.end(); }
        std::size_t size() const { return mEntries.size(); }

    private:
        UTL::FixedVector<Entry, Behavior::Container::kMaxBehaviors> mEntries;
    };

    // The behaviours in run order: ascending priority, equal ones in the
    // order they were added.
    class Behaviors {
    public:
        Behaviors() {}
        Behaviors(const Behaviors &) = delete;
        Behaviors &operator=(const Behaviors &) = delete;

        void Add(Behavior *behavior);
        void Remove(Behavior *behavior);
        void Reset();
        std::size_t size() const { return mList.size(); }
        Behavior *operator[](std::size_t i) const { return mList[i]; }

    private:
        UTL::FixedVector<Behavior *, Behavior::Container::kMaxBehaviors> mList;
    };

    PhysicsObject(const Attrib::Instance &attributes, SimableType objType, unsigned int wuid,
                  unsigned int numInterfaces);
    PhysicsObject(const char *attributeClass, const char *attributes, SimableType objType, HSIMABLE owner,
                  unsigned int wuid);
    ~PhysicsObject() override;

    // Null, with a message, when the simable table or the collector is full.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    // Sim::Object
    bool OnService(HSIMSERVICE service, Sim::Packet *packet) override;
    bool OnTask(HSIMTASK task, float dT) override;

    virtual void Reset();
    virtual void SetAttributes(const Attrib::Instance &instance);
    virtual void OnTaskSimulate(float dT) = 0;
    // Subclasses do their own work first, then call this.
    virtual void OnBehaviorChange(const UCrc32 &mechanic);

    // ISimable
    SimableType GetSimableType() const override { return mObjType; }
    void Kill() override;
    bool Attach(UCOM::IUnknown *object) override;
    bool Detach(UCOM::IUnknown *object) override;
    const Sim::Attachments *GetAttachments() const override { return mAttachments; }
    void AttachEntity(Sim::IEntity *entity) override;
    void DetachEntity() override;
    IPlayer *GetPlayer() const override { return mPlayer; }
    bool IsPlayer() const override { return mPlayer != nullptr; }
    bool IsOwnedByPlayer() const override;
    Sim::IEntity *GetEntity() const override { return mEntity; }
    void DebugObject() override;
    HSIMABLE GetOwnerHandle() const override { return mOwner; }
    ISimable *GetOwner() const override;
    bool IsOwnedBy(ISimable *queryObject) const override;
    void SetOwnerObject(ISimable *pOwner) override;
    const Attrib::Instance &GetAttributes() const override { return mAttributes; }
    WWorldPos &GetWPos() override { return *mWPos; }
    const WWorldPos &GetWPos() const override { return *mWPos; }
    IRigidBody *GetRigidBody() override { return mRigidBody; }
    const IRigidBody *GetRigidBody() const override { return mRigidBody; }
    bool IsRigidBodySimple() const override;
    bool IsRigidBodyComplex() const override { return !IsRigidBodySimple(); }
    const UMath::Vector3 &GetPosition() const override;
    void GetTransform(UMath::Matrix4 &transform) const override;
    void GetLinearVelocity(UMath::Vector3 &velocity) const override;
    void GetAngularVelocity(UMath::Vector3 &velocity) const override;
    unsigned int GetWorldID() const override { return mWorldID; }
    EventSequencer::IEngine *GetEventSequencer() override { return nullptr; }
    bool ProcessStimulus(unsigned int stimulus) override;
    void SetCausality(HCAUSE cause, float time) override;
    HCAUSE GetCausality() const override;
    float GetCausalityTime() const override;

    // IBody
    void GetDimension(UMath::Vector3 &dimension) const override;

    // IAttachable
    bool IsAttached(const UCOM::IUnknown *object) const override;
    void OnAttached(IAttachable *object) override;
    void OnDetached(IAttachable *object) override;

    // Makes the mechanic be filled by the class of the signature (the null
    // signature empties it); the behaviour, or null.
    Behavior *LoadBehavior(const UCrc32 &mechanic, const UCrc32 &signature, Sim::Param params);
    void ReleaseBehavior(const UCrc32 &mechanic);
    void ReleaseBehaviors();
    Behavior *FindBehavior(const UCrc32 &mechanic);
    bool IsBehaviorActive(const UCrc32 &mechanic) const;
    void PauseBehavior(const UCrc32 &mechanic, bool pause);
    bool ResetBehavior(const UCrc32 &mechanic);
    // For subclass destructors, before this one runs.
    void DetachAll();

    // A behaviour of this object was paused or resumed.
    void NoteBehaviorPause(bool paused) { paused ? ++mPausedBehaviors : --mPausedBehaviors; }

    HSIMTASK GetSimulateTask() const { return mSimulateTask; }
    HSIMSERVICE GetBodyService() const { return mBodyService; }
    const Behaviors &GetBehaviors() const { return mBehaviors; }

private:
    void Construct(unsigned int wuid);
    void CloseBodyService();
    // The body's matrix with its position in the translation row.
    void GetBodyMatrix(UMath::Matrix4 &matrix) const;

    WWorldPos *mWPos;
    SimableType mObjType;
    HSIMABLE mOwner;
    Attrib::Instance mAttributes;
    IRigidBody *mRigidBody;
    HSIMTASK mSimulateTask;
    Sim::IEntity *mEntity;
    IPlayer *mPlayer;
    HSIMSERVICE mBodyService;
    unsigned int mWorldID;
    Mechanics mMechanics;
    Behaviors mBehaviors;
    Sim::Attachments *mAttachments;
    // Paused behaviours; while none is, the tick does not look at each one's state.
    uint32_t mPausedBehaviors = 0;
};
