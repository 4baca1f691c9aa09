#pragma once
// Parameter blocks of the explosion and breakable-prop objects.

#include "Sim/common/SimHandles.hpp"
#include "Sim/common/SimParam.hpp"
#include "UMath/UMath.hpp"

class IModel;

enum ExplosionTargets {
    EXPLOSION_TARGET_SMACKABLES = 1,
    EXPLOSION_TARGET_VEHICLES = 2,
    EXPLOSION_TARGET_PLAYERS = 4,
};

struct ExplosionParams : Sim::Param {
    const UMath::Vector3 *fPosition; // centre
    float fExpansionSpeed;
    float fRadius;
    float fStartRadius;
    HMODEL fSource;
    bool fEffectSource;
    bool fDamage;
    unsigned int fTargets; // ExplosionTargets bits

    ExplosionParams(const UMath::Vector3 *position, float speed, float radius, float startRadius,
                    HMODEL source, bool effectSource, bool damage, unsigned int targets)
        : Sim::Param(TypeName(), this), fPosition(position), fExpansionSpeed(speed), fRadius(radius),
          fStartRadius(startRadius), fSource(source), fEffectSource(effectSource), fDamage(damage),
          fTargets(targets) {}
    static UCrc32 TypeName();
};

struct SmackableParams : Sim::Param {
    UMath::Matrix4 fMatrix;
    bool fVirginSpawn;
    IModel *fScenery;
    bool fSimplePhysics;
    bool mAlwaysAwake;

    SmackableParams(const UMath::Matrix4 &matrix, bool virginSpawn, IModel *scenery, bool simplePhysics,
                    bool alwaysAwake)
        : Sim::Param(TypeName(), this), fMatrix(matrix), fVirginSpawn(virginSpawn), fScenery(scenery),
          fSimplePhysics(simplePhysics), mAlwaysAwake(alwaysAwake) {}
    static UCrc32 TypeName();
};

// ---- explosions ----

#include "Interfaces/Simables/IExplosion.hpp"
#include "Physics/PhysicsObject.hpp"

class ISimpleBody;
namespace Dynamics {
namespace Collision {
class Geometry;
}
} // namespace Dynamics

// A light sphere that grows every tick and hands every explodeable object
// it overlaps the contact; it kills itself rather than grow past its
// maximum radius.
class Explosion : public PhysicsObject, public IExplosion {
public:
    static constexpr std::size_t kMaxExplosions = 96;
    static constexpr float kMinStartRadius = 0.01f;

    // The factory "Explosion": null for another parameter block, a full
    // explosion table or no room for a light body.
    static ISimable *Construct(Sim::Param param);
    Explosion(const ExplosionParams &params, Sim::Param param);
    ~Explosion() override;

    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    IModel *GetModel() override { return nullptr; }
    const IModel *GetModel() const override { return nullptr; }
    void SetCausality(HCAUSE cause, float time) override {
        mCausality = cause;
        mCauseTime = time;
    }
    HCAUSE GetCausality() const override { return mCausality; }
    float GetCausalityTime() const override { return mCauseTime; }

    // IExplosion
    const UMath::Vector3 &GetOrigin() const override;
    float GetExpansionSpeed() const override { return mExpansionSpeed; }
    float GetMaximumRadius() const override { return mExpansionRadius; }
    float GetRadius() const override;
    bool HasDamage() const override { return mDamages; }
    unsigned int GetTargets() const override { return mTargets; }
    HMODEL GetSource() const override { return mSource; }

private:
    void TestCollisions(float dT);
    void OnCollide(IRigidBody *body, float dT, float r, const Dynamics::Collision::Geometry &explosion);

    float mExpansionSpeed;
    float mExpansionRadius;
    HMODEL mSource;
    ISimpleBody *mIRBSimple;
    bool mEffectSource;
    HCAUSE mCausality;
    float mCauseTime;
    bool mDamages;
    unsigned int mTargets;
};

// ---- breakable props ----

#include "AttribSys/AttribGenerated.hpp"
#include "Generated/AttribSys/rigidbodyspecs.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Interfaces/Simables/IDisposable.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Physics/behaviors/RigidBody.hpp"
#include "Sim/common/SimActivity.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UTL/UTLSingleton.hpp"
#include "eventsys/EventSequencer.hpp"

class ICollisionBody;
namespace CollisionGeometry {
struct Bounds;
}

// Full prop bodies alive (persistent props' ordinary bodies not counted).
extern int Smackable_RigidCount;

// A piece of scenery (or a car part on the road) knocked loose: it tumbles as
// a physics object until it rests, then goes back to the scenery or is
// released. At most ten props own a full prop body at a time; the others are
// simplified to spheres, far, unseen and small ones first.
class Smackable : public PhysicsObject,
                  public IDisposable,
                  public IRenderable,
                  public Sim::Collision::IListener,
                  public UTL::Listable<Smackable, 160>,
                  public IExplodeable,
                  public EventSequencer::IContext {
public:
    static constexpr std::size_t kMaxSmackables = 160;
    static constexpr int kMaxRigidProps = 10;
    static constexpr float ManagementRate = 0.1f;
    static constexpr float kGraceTime = 0.125f;
    static constexpr float kOffWorldTime = 3.0f;
    static Attrib::StringKey CYLINDER, TUBE, CONE, SPHERE;

    // Ranks the props for simplification (one activity, the first prop makes it).
    class Manager : public Sim::Activity, public UTL::Singleton<Manager> {
    public:
        explicit Manager(float rate);
        ~Manager() override;
        bool OnTask(HSIMTASK task, float dT) override;

    private:
        HSIMTASK mSortTask;
    };

    // The factory "Smackable": null, nothing made, when it cannot be.
    static ISimable *Construct(Sim::Param param);
    Smackable(const UMath::Matrix4 &matrix, const Attrib::Gen::smackable &attributes,
              const CollisionGeometry::Bounds *geometry, bool virginspawn, IModel *scenery,
              bool simple_physics, bool is_persistant, bool alwaysAwake);
    ~Smackable() override;

    static float GetDropTimer(const Attrib::Gen::smackable &attributes);
    static bool TrySimplify();
    static bool SimplifySort(const Smackable *a, const Smackable *b);

    bool Simplify();
    void CalcSimplificationWeight();

    // PhysicsObject
    bool OnTask(HSIMTASK task, float dT) override;
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    virtual void HidePart(const UCrc32 &) {}
    virtual void ShowPart(const UCrc32 &) {}
    virtual bool IsPartVisible(const UCrc32 &) const { return true; }

    // ISimable
    void Kill() override;
    EventSequencer::IEngine *GetEventSequencer() override;
    IModel *GetModel() override { return mModel; }
    const IModel *GetModel() const override { return mModel; }

    // IRenderable
    bool InView() const override;
    bool IsRenderable() const override { return mModel != nullptr; }
    HMODEL GetModelHandle() const override;
    float DistanceToView() const override;

    // IDisposable: any prop may go to free a body.
    bool IsRequired() const override { return false; }

    // IExplodeable, IListener
    bool OnExplosion(const UMath::Vector3 &normal, const UMath::Vector3 &point, float dT,
                     IExplosion *explosion) override;
    void OnCollision(const Sim::Collision::Info &cinfo) override;
    void OnImpact(float acceleration, float speed, Sim::Collision::CollisionType type, ISimable *other);
    void DoImpactStimulus(unsigned int system, float value);
    // The strength of an impact (1 and more: the hardest) and the impact
    // levels it fires, 1 to 7.
    static float ImpactValue(float acceleration, float speed, Sim::Collision::CollisionType type);
    static int ImpactLevels(float value);

    // EventSequencer::IContext
    UCOM::IUnknown *GetContextOwner() override { return static_cast<ISimable *>(this); }
    bool GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) override;
    bool GetContextDebugName(char *, unsigned int) override { return false; }

    // IAttachable
    void OnDetached(IAttachable *attachment) override;

    // A caller's pointer to the prop, cleared when it is killed.
    void SetExternalSelfReference(ISimable **reference) { mExternalSelfReference = reference; }

    float GetWeight() const { return mSimplifyWeight; }
    float GetLife() const { return mLife; }
    bool IsDroppingOut() const { return mDroppingOut; }
    bool IsPersistant() const { return mPersistant; }
    ICollisionBody *GetCollisionBody() const { return mCollisionBody; }
    ISimpleBody *GetSimpleBody() const { return mSimpleBody; }
    const UMath::Vector4 &GetLastCollisionPosition() const { return mLastCollisionPosition; }
    const UMath::Vector3 &GetLastImpactSpeed() const { return mLastImpactSpeed; }

    void Manage(float dT);
    void ProcessDeath(float dT);
    bool ProcessDropout(float dT);
    void ProcessOffWorld(float dT);
    bool Dropout();
    bool ValidateWorld() const;
    bool ShouldDie() const;
    bool CanRetrigger() const;

private:
    void LoadBody(const UMath::Matrix4 &matrix, bool simple);
    void ForgetModel(bool release);

    Attrib::Gen::smackable mAttributes;
    float mSimplifyWeight;
    float mAge;
    float mLife;
    float mDropTimer;
    float mDropOutTimerMax;
    float mOffWorldTimer;
    float mAutoSimplify;
    bool mVirgin;
    IModel *mModel;
    const CollisionGeometry::Bounds *mGeometry;
    HSIMTASK mManageTask;
    bool mDroppingOut;
    bool mPersistant;
    bool mAlwaysAwake;
    ICollisionBody *mCollisionBody;
    ISimpleBody *mSimpleBody;
    ISimable **mExternalSelfReference;
    UMath::Vector3 mLastImpactSpeed;
    Attrib::Gen::rigidbodyspecs mRBSpecs;
    UMath::Vector4 mLastCollisionPosition;
    bool mListening = false;
};

// The rigidbodyspecs collection of a prop's attributes: the one it names,
// else the one of the prop's own key, else "default".
const Attrib::Collection *SmackableSpecs(const Attrib::Instance &attributes);

// A prop's full rigid body; it counts itself in Smackable_RigidCount.
class RBSmackable : public RigidBody {
public:
    static Behavior *Construct(const BehaviorParams &bp);
    RBSmackable(const BehaviorParams &bp, const RBComplexParams &params);
    ~RBSmackable() override;

    void OnTaskSimulate(float dT) override;
    bool ShouldSleep() const override;
    bool CanCollideWith(const RigidBody &other) const override;
    bool CanCollideWithGround() const override;
    bool CanCollideWithWorld() const override;

    unsigned int GetFrame() const { return mFrame; }

private:
    Attrib::Gen::rigidbodyspecs mSpecs;
    unsigned int mFrame;
};

// ---- prop triggers ----

class WTrigger;

// The world trigger around a breakable model still at rest as scenery;
// a body entering it raises the prop spawn event for the model.
class SmackableTrigger {
public:
    // The ESpawnSmackable record as the event reads it: the event id, then
    // position, model handle and orientation packed from offset 4.
    struct EventData {
        uint32_t fEventID;
        float fPosition[3];
        uint32_t fModel;
        float fOrientation[4];
    };
    static_assert(sizeof(EventData) == 36);
    static constexpr uint32_t kEventID = 0xEB626F77u; // "ESpawnSmackable"
    static constexpr uint32_t kTriggerFlags = 0x40143u;

    // The trigger's event is handed to the event system by arena offset.
    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    SmackableTrigger(HMODEL model, const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions,
                     unsigned int flags);
    ~SmackableTrigger();
    SmackableTrigger(const SmackableTrigger &) = delete;
    SmackableTrigger &operator=(const SmackableTrigger &) = delete;

    void Fire();
    void Enable();
    void Disable();
    bool IsEnabled() const;
    void GetObjectMatrix(UMath::Matrix4 &out) const;
    void Move(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions);

    WTrigger *GetTrigger() const { return mTrigger; }
    const EventData &GetEventData() const { return mEventData; }

private:
    void StorePlacement(const UMath::Matrix4 &matrix);

    WTrigger *mTrigger;
    EventData mEventData;
};
