/*
 * Declares the simulated car, the parameter block it is created from, and the entries used to
 * budget for it. The car holds interface pointers to its behaviours; the driving-aid code reaches
 * the input, engine and chassis through them and tests each for null first. Many of the IVehicle
 * getters only return stored fields, so their answers are as recent as the last write to those
 * fields. Aid levels exist twice, live in the behaviour and saved in the car, so that a level can
 * be restored later.
 */
#pragma once
// The simulated car. Every car in the world is a PVehicle: a physics object
// whose behaviours (one per mechanic) do the driving, drawing and sound,
// while the vehicle chooses those behaviours, keeps their interfaces, runs
// its modes, start line, driving aids, placement and lights, and publishes
// IVehicle. At most four exist at once, within the car loader's pool.

#include <cstdint>
#include <map>

#include "Generated/AttribSys/pvehicle.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bList.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/SimParam.hpp"
#include "UCOM/UCrc32.hpp"
#include "UTL/UTLVector.hpp"
#include "eventsys/EventSequencer.hpp"

namespace CollisionGeometry {
struct Bounds;
}
// Only pointers to these types appear below, so declarations are enough here. A source file that
// calls through one of them needs its full header.
class IArticulatedVehicle;
class IAudible;
class IChassis;
class ICollisionBody;
class IDamageable;
class IDamagePhysics;
class IEngine;
class IInput;
class IRenderable;
class ITransmission;
class IVehicleAI;
class IVehicleCache;
class RideInfo;
struct VehicleCustomizations;

// Development switches: whether car bounds are rewritten (on by default),
// and whether nodes that match no name are reported.
extern int g_FixCarCollisionVolumes;
// Read at the end of PrepareVehicleCollisionGeometryR, which returns early when the switch above
// is off, so reports need both switches on.
extern int g_PrintCarCollisionVolumeWarnings;
// Puts the player's car on the dynamometer.
extern int Tweak_RunDyno;

// Each value is a bit of its own, to be combined with OR: snapping to the ground and computing
// performance together give 2 | 8 = 10. Such a combination is a plain integer, which is why
// VehicleParams stores it as uint32_t.
enum eVehicleParamFlags : uint32_t {
    VPF_SPOOL_RESOURCES = 1,
    VPF_SNAP_TO_GROUND = 2,
    VPF_REMOVE_NOS = 4,
    VPF_COMPUTE_PERFORMANCE = 8,
    VPF_FORCE_NOS = 16,
    VPF_LOW_REZ = 32,
    VPF_CRITICAL = 64,
    VPF_PHYSICS_ONLY = 128,
};

// The creation block of the simable factory "PVehicle".
struct VehicleParams : Sim::Param {
    DriverClass carClass;
    Attrib::Gen::pvehicle pvehicle;
    // This and initialPos hold the addresses of the constructor's reference arguments, not copies.
    // The caller's vectors must outlive the block; a temporary lasts only until the end of the
    // full expression that creates it.
    const UMath::Vector3 *initialVec;
    const UMath::Vector3 *initialPos;
    // Null unless the creator passes one. The block only borrows it and has no destructor of its
    // own to free it.
    RideInfo *rideInfo;
    IVehicleCache *VehicleCache;
    const Physics::Info::PerformanceMatching *matched;
    uint32_t Flags;

    // The base receives the address of this block before the members below are set, because a base
    // is constructed first.
    VehicleParams(IVehicleCache *cache, DriverClass driverClass, const Attrib::Gen::pvehicle &attributes,
                  const UMath::Vector3 &initialDirection, const UMath::Vector3 &initialPosition,
                  uint32_t flags, RideInfo *ride = nullptr,
                  const Physics::Info::PerformanceMatching *matching = nullptr)
        : Sim::Param(TypeName(), this), carClass(driverClass), pvehicle(attributes),
          initialVec(&initialDirection), initialPos(&initialPosition), rideInfo(ride), VehicleCache(cache),
          matched(matching), Flags(flags) {}
    static UCrc32 TypeName();
};

class IAttachmentSystem;

class PVehicle : public PhysicsObject,
                 public bTNode<PVehicle>,
                 public IVehicle,
                 public IExplodeable,
                 public EventSequencer::IContext {
public:
    struct LaunchState {
        float Time = 0.0f; // seconds the window stays open
        float Amount = 0.0f;
        void Clear() { Time = Amount = 0.0f; }
        // Time alone decides. An Amount stored with a Time of zero or less counts as not set.
        bool IsSet() const { return Time > 0.0f; }
    };

    // A vehicle's entry in the vehicle budget.
    struct Resource {
        // Bits of Flags. A valid, spooled, low-resolution entry holds 1 | 2 | 8 = 11.
        enum : uint32_t { kValid = 1, kSpooled = 2, kNeedsCompositing = 4, kLowRez = 8 };
        CarType Type = 0;
        unsigned int Cost = 0;
        unsigned int Flags = 0;

        // A default entry has no flags and so is not valid, which lets an empty entry be told from
        // a filled one.
        Resource() = default;
        Resource(const Attrib::Gen::pvehicle &pvehicle, bool spool, bool is_player, bool low_rez,
                 const VehicleCustomizations *customization);
        bool IsValid() const { return (Flags & kValid) != 0; }
        bool IsSpooled() const { return (Flags & kSpooled) != 0; }
        bool NeedsCompositing() const { return (Flags & kNeedsCompositing) != 0; }
        bool IsLowRez() const { return (Flags & kLowRez) != 0; }
        // Clears only the valid bit, so 11 becomes 10: type, cost and the other flags can still be
        // read afterwards.
        void Invalidate() { Flags &= ~kValid; }
    };
    using ResourceList = UTL::FixedVector<Resource, 4>;

    // One living vehicle while MakeRoom decides.
    struct ManageNode {
        PVehicle *vehicle;
        // A copy held by value, so changing it here leaves the vehicle's own mResources as it was.
        Resource resource;
        eVehicleCacheResult result;
        unsigned int instancecount;
    };
    using ManagementList = UTL::FixedVector<ManageNode, 4, 16>;

    // The simable factory's constructor of "PVehicle"; null when the car
    // cannot be made (Construct's failures leave nothing behind).
    static ISimable *Construct(Sim::Param params);

    PVehicle(DriverClass driverClass, const Attrib::Gen::pvehicle &attributes,
             const UMath::Vector3 &initialVec, const UMath::Vector3 &initialPos,
             const CollisionGeometry::Bounds *bounds, const VehicleCustomizations *customization,
             const Resource &resource, const char *cacheName, bool physicsOnly);
    ~PVehicle() override;

    // Every living vehicle, in creation order.
    static bTList<PVehicle> mInstances;
    // The cast goes through bTNode because the list node is one of several bases and need not lie
    // at the start of the object. Nothing is checked at run time: the node must belong to a
    // PVehicle. Null gives null.
    static PVehicle *FromNode(bNode *node) {
        return static_cast<PVehicle *>(static_cast<bTNode<PVehicle> *>(node));
    }

    // Budget and listing.
    static void CleanResources();
    static int CountResources();
    static bool MakeRoom(IVehicleCache *requester, const ResourceList &resources);
    static bool CanInstancesShareResourceCost(CarType type);
    void UpdateListing();

    // Rewrites the collision flags of a car's bounds tree, in the loaded
    // data, from the names of its nodes; unnamed children take names from
    // their parent and their shape, and the unmatched nodes that remain
    // become the chassis top, the chassis and the bumper blocker. Called on
    // the root of the car's collection; the name is the car's, for reports.
    static void PrepareVehicleCollisionGeometryR(CollisionGeometry::Bounds *bounds, const char *carName,
                                                 UCrc32 fakeName);

    // PhysicsObject
    bool OnTask(HSIMTASK task, float dT) override;
    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    virtual void OnDebugDraw() {}
    virtual void RestoreDriverAidLevels_FromDatabase();

    // ISimable
    void Kill() override;
    void DebugObject() override { PhysicsObject::DebugObject(); }
    const UMath::Vector3 &GetPosition() const override;
    EventSequencer::IEngine *GetEventSequencer() override { return mSequencer; }
    IModel *GetModel() override;
    const IModel *GetModel() const override;

    // IVehicle
    const ISimable *GetSimable() const override { return this; }
    ISimable *GetSimable() override { return this; }
    void SetBehaviorOverride(UCrc32 mechanic, UCrc32 behavior) override;
    void RemoveBehaviorOverride(UCrc32 mechanic) override;
    void CommitBehaviorOverrides() override;
    void ReleaseBehaviorAudio() override;
    void SetStaging(bool staging) override;
    bool IsStaging() const override { return mStaging; }
    void SetDragStaging(bool staging) override;
    bool IsDragStaging() const override { return mDragStaging; }
    void SetUseDragStagingCamera(bool useCamera) override { mShouldUseDragStagingCamera = useCamera; }
    bool ShouldUseDragStagingCamera() const override { return mShouldUseDragStagingCamera; }
    void Launch() override;
    float GetPerfectLaunch() const override;
    void SetDriverStyle(DriverStyle style) override;
    DriverStyle GetDriverStyle() const override { return mDriverStyle; }
    void SetPhysicsMode(PhysicsMode mode) override;
    PhysicsMode GetPhysicsMode() const override { return mPhysicsMode; }
    void SetDraftZoneModifier(float modifier) override { mDraftZoneModifier = modifier; }
    float GetDraftZoneModifier() const override { return mDraftZoneModifier; }
    // Model type, spooling and low resolution are answered from the budget entry, not from the
    // attributes. Invalidate leaves all three answers unchanged.
    CarType GetModelType() const override { return mResources.Type; }
    bool IsSpooled() const override { return mResources.IsSpooled(); }
    bool IsLowRez() const override { return mResources.IsLowRez(); }
    const UCrc32 &GetVehicleClass() const override { return mClass; }
    const Attrib::Gen::pvehicle &GetVehicleAttributes() const override { return mAttributes; }
    const char *GetVehicleName() const override;
    // The key is that of the attribute collection in use; the stock car's key has its own method
    // below.
    unsigned int GetVehicleKey() const override { return mAttributes.GetCollection(); }
    unsigned int GetStockVehicleKey() const override;
    void SetDriverClass(DriverClass driverClass) override;
    DriverClass GetDriverClass() const override { return mDriverClass; }
    bool IsLoading() const override;
    float GetOffscreenTime() const override { return mOffScreenTime; }
    float GetOnScreenTime() const override { return mOnScreenTime; }
    bool SetVehicleOnGround(const UMath::Vector3 &resetPos, const UMath::Vector3 &initialVec,
                            bool resetEverything) override;
    void ForceStopOn(char forceStopBits) override;
    void ForceStopOff(char forceStopBits) override;
    // Returns the stored bits as they are, not a yes or no. Whether char is signed depends on the
    // platform, so test bits or compare with zero, and do not rely on the sign.
    char GetForceStop() override { return static_cast<char>(mForceStop); }
    bool InShock() const override;
    bool IsDestroyed() const override;
    void Activate() override;
    void Deactivate() override;
    // Every mode other than PHYSICS_MODE_INACTIVE counts as active.
    bool IsActive() const override { return mPhysicsMode != PHYSICS_MODE_INACTIVE; }
    float GetSpeedometer() const override { return mSpeedometer; }
    float GetSpeed() const override { return mSpeed; }
    void SetSpeed(float speed) override;
    void SetVelocity(float speed, float anglePitch, float angleRotation) override;
    float GetAbsoluteSpeed() const override { return mAbsSpeed; }
    // The lights share one mask. With state 5, GlareOff of 1 leaves 4. An id made of several bits
    // reads as on as soon as one of them is set.
    bool IsGlareOn(VehicleFX::ID glare) override { return (mGlareState & glare) != 0; }
    void GlareOn(VehicleFX::ID glare) override { mGlareState |= glare; }
    void GlareOff(VehicleFX::ID glare) override { mGlareState &= ~static_cast<unsigned int>(glare); }
    bool IsCollidingWithSoftBarrier() override { return false; }
    IVehicleAI *GetAIVehiclePtr() const override { return mAI; }
    float GetSlipAngle() const override { return mSlipAngle; }
    const UMath::Vector3 &GetLocalVelocity() const override { return mLocalVel; }
    void ComputeHeading(UMath::Vector3 *v) override;
    bool IsAnimating() const override { return mAnimating; }
    void SetAnimating(bool animate) override;
    bool IsOffWorld() const override { return mOffWorld; }
    const VehicleCustomizations *GetCustomizations() const override { return mCustomization; }
    void SetCustomizations(const VehicleCustomizations *customizations) override;
    // Callers must be ready for null: this class keeps no tunings, and SetTunings discards what it
    // is given.
    const Physics::Tunings *GetTunings() const override { return nullptr; }
    void SetTunings(const Physics::Tunings &) override {}
    bool GetPerformance(Physics::Info::CorrectedPerformance &performance) const override;
    const char *GetCacheName() const override { return mCacheName; }
    bool GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) override;
    bool IsDriverAidOn(DriverAidType type) const override;
    void SetDriverAidLevel(DriverAidType type, int driverAidLevel, bool persistChanges) override;
    int GetDriverAidLevel(DriverAidType type) const override;
    int GetDriverAidMaxLevel(DriverAidType type) const override;
    void RestoreDriverAidLevels_All() override;
    void RestoreDriverAidLevel(DriverAidType type) override;
    // Breaks a visible part off as a prop; null when it cannot.
    ISimable *SpawnPart(UCrc32 part, UCrc32 fCollisionName, UCrc32 fAttributeName) override;
    void HidePart(UCrc32 fPartName) override;
    void ResetPart(UCrc32 part) override;

    // IExplodeable
    bool OnExplosion(const UMath::Vector3 &normal, const UMath::Vector3 &point, float dT,
                     IExplosion *explosion) override;

    // EventSequencer::IContext
    UCOM::IUnknown *GetContextOwner() override { return static_cast<IVehicle *>(this); }
    // Returning false tells the caller that no name was written; the buffer is left untouched.
    bool GetContextDebugName(char *, unsigned int) override { return false; }

    // Behaviour selection and loading.
    UCrc32 LookupBehaviorSignature(const Attrib::StringKey &mechanic) const;
    void LoadBehaviors(const UMath::Vector3 &initPos, const UMath::Matrix4 &initMat);
    void ReloadBehaviors();

    // What the budget and the tests read.
    const Resource &GetResource() const { return mResources; }
    // Kept apart from GetPhysicsMode: this flag is a separate field, not one of the modes.
    bool IsPhysicsOnly() const { return mPhysicsOnly; }
    unsigned int GetGlareState() const { return mGlareState; }
    unsigned int GetWheelsOnGround() const { return mWheelsOnGround; }
    float GetTimeInAir() const { return mTimeInAir; }
    HSIMTASK GetFXTask() const { return mTaskFX; }
    HSIMTASK GetAttachmentTask() const { return mAttachmentSystemUpdate; }
    const LaunchState &GetLaunchState() const { return mPerfectLaunch; }
    bool IsOverrideDirty() const { return mOverrideDirty; }
    std::size_t NumBehaviorOverrides() const { return mBehaviorOverrides.size(); }
    // Gives the persisted level, which can differ from the live one that GetDriverAidLevel reads:
    // setting an aid with persistChanges false leaves this value alone. A type out of range gives
    // -1, not a read past the array.
    int GetSavedDriverAidLevel(DriverAidType type) const {
        return type >= 0 && type < NUM_DRIVER_AIDS ? mSavedDriverAidLevel[type] : -1;
    }
    // This and the next three getters can return null, since the behaviour may be absent. Test the
    // result before use, as the driving-aid code does.
    IInput *GetInput() const { return mInput; }
    IChassis *GetChassis() const { return mChassis; }
    IEngine *GetEngine() const { return mEngine; }
    ITransmission *GetTransmission() const { return mTranny; }

    // The world-collision mask the rigid body gets.
    static uint32_t CollisionMaskFor(DriverClass driverClass);

private:
    // Start line.
    void OnBeginMode(PhysicsMode mode);
    void OnEndMode(PhysicsMode mode);
    void DoStaging(float dT);
    void DoLaunchCountdown(float dT);
    // Ground, speed and heading.
    void UpdateLocalVelocities();
    void CheckOffWorld();
    void MatchSpeeds(float speed);
    // Per-tick work.
    void OnTaskFX(float dT);
    void DoDebug(float dT);
    void OnEnableModeling() {}
    void OnDisableModeling();
    void PollDriverAidSwitches();
    void UpdateScreenTime(float dT);
    void ComputePerformance();
    void SetModeMechanicsPaused(bool pause);
    IBody *GetIBody() { return this; }

    Attrib::Gen::pvehicle mAttributes;
    VehicleCustomizations *mCustomization;
    // Source of the difficulty and of the player's aid switches. While it is null, polling does
    // nothing and the remembered settings stay as they were.
    IInput *mInput;
    ICollisionBody *mCollisionBody;
    // Carries every driving aid except traction control. While it is null those aids read as off
    // with level -1.
    IChassis *mChassis;
    // Carries traction control, which therefore works without a chassis.
    IEngine *mEngine;
    IDamageable *mDamage;
    ITransmission *mTranny;
    IVehicleAI *mAI;
    IArticulatedVehicle *mArticulation;
    IRenderable *mRenderable;
    IAudible *mAudible;
    IDamagePhysics *mDamagePhysics;
    EventSequencer::IEngine *mSequencer;
    HSIMTASK mTaskFX;
    UCrc32 mClass;
    float mSpeed;
    float mAbsSpeed;
    float mSpeedometer;
    float mTimeInAir;
    float mSlipAngle;
    float mDraftZoneModifier;
    unsigned int mWheelsOnGround;
    UMath::Vector3 mLocalVel;
    DriverClass mDriverClass;
    // Selects the column of the assist table. PollDriverAidSwitches does not compare it, so a new
    // style reaches the aid levels only when RestoreDriverAidLevels_FromDatabase next runs.
    DriverStyle mDriverStyle;
    bool mDriverStyleInitted;
    unsigned int mGlareState;
    float mBrakeTime;
    signed char mForceStop;
    PhysicsMode mPhysicsMode;
    bool mAnimating;
    bool mStaging;
    bool mDragStaging;
    bool mShouldUseDragStagingCamera;
    LaunchState mPerfectLaunch;
    // Keyed by mechanic, so a mechanic can have at most one override at a time.
    std::map<UCrc32, UCrc32> mBehaviorOverrides;
    bool mOverrideDirty;
    // Const here, while PrepareVehicleCollisionGeometryR needs a pointer it can write through;
    // flag changes are not made through this member.
    const CollisionGeometry::Bounds *mBounds;
    bool mIsModeling;
    float mOffScreenTime;
    float mOnScreenTime;
    bool mOffWorld;
    bool mHasDyno;
    Resource mResources;
    Physics::Info::CorrectedPerformance mPerformance;
    bool mPerformanceValid;
    const char *mCacheName;
    IAttachmentSystem *mAttachmentSystem; // owned; null for ghosts and physics-only cars
    bool mPhysicsOnly;
    HSIMTASK mAttachmentSystemUpdate;
    // Indexed by DriverAidType. SetDriverAidLevel writes an entry when asked to persist, even if
    // the behaviour is absent, and the restore methods read it back.
    int mSavedDriverAidLevel[NUM_DRIVER_AIDS];
    // This and the three fields below hold the settings seen by the last poll. This one stores the
    // value of GetDifficultySetting.
    int mPreviousDriverAssistLevel;
    int mPreviousPlayerTCSSetting;
    int mPreviousPlayerABSSetting;
    int mPreviousPlayerESCSetting;
};
