// The vehicle object: creation through the simable factory, construction
// and destruction, customisation and performance, and the answers of
// IVehicle that only read or store a field.

#include <new>

#include "AI/common/AITarget.hpp"
#include "AttribSys/AttribHash.hpp"
#include "Camera/CameraAI.hpp"
#include "Damage/DamagePublic.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Nokra/FastMem.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bTempHeap.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/CollisionGeometry.hpp"
#include "Physics/PVehicle.hpp"
#include "Physics/PerformanceMatching.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimSurface.hpp"
#include "Sim/common/SimUtil.hpp"
#include "World/CarLoader.hpp"
#include "World/CarPartDatabase.hpp"
#include "World/RideInfo.hpp"
#include "World/VehicleCustomizations.hpp"

// Holds each car from construction to destruction: the constructor adds it at the tail and the
// destructor unlinks it. The list owns nothing.
bTList<PVehicle> PVehicle::mInstances;
// DoDebug compares this with the car's own mHasDyno at each simulation step, so a change takes
// effect at the next step, and just for a player's car.
int Tweak_RunDyno = 0;

namespace {

constexpr Attrib::Key kClassKey = 0x0EF6DDF2u;          // "CLASS"
constexpr Attrib::Key kEventSequencerKey = 0x5AAB860Fu; // "EventSequencer"

// Scratch records of Construct live in the temporary heap and never
// outlive the call.
template <typename T> using Scratch = bTempHeapObject<T>;

// Returns a copy the car owns, to be given back through FreeCustomization. Null comes back both
// for a null source and for a failed allocation, so a caller cannot tell the two apart; a car with
// a null record simply counts as not customised.
VehicleCustomizations *CopyCustomization(const VehicleCustomizations *from) {
    if (!from)
        return nullptr;
    void *p = gFastMem.Alloc(sizeof(VehicleCustomizations), "VehicleCustomizations");
    if (!p)
        return nullptr;
    return ::new (p) VehicleCustomizations(*from);
}

// The size and the name must match those in CopyCustomization. The pointer is taken by reference
// and cleared, so a second call on the same field does nothing.
void FreeCustomization(VehicleCustomizations *&c) {
    if (c) {
        gFastMem.Free(c, sizeof(VehicleCustomizations), "VehicleCustomizations");
        c = nullptr;
    }
}

// Loaded text attributes hold arena offsets: the accessor turns them into
// pointers.
const char *CollectionNameOf(const Attrib::Gen::pvehicle &attributes) {
    return attributes.CollectionName();
}

const Attrib::RefSpec *VehicleRef(const Attrib::Instance &attributes) {
    return static_cast<const Attrib::RefSpec *>(
        attributes.GetAttributePointer(Attrib::Gen::pvehicle::vehicle_Key(), 0));
}

// Null when the attribute is absent. Construct relies on this: it hands the result to Change and
// then refuses the car if no collection is there.
const Attrib::Collection *VehicleCollectionOf(const Attrib::Instance &attributes) {
    const Attrib::RefSpec *ref = VehicleRef(attributes);
    return ref ? ref->GetCollection() : nullptr;
}

const Attrib::Collection *TrailerOf(const Attrib::Instance &attributes) {
    const void *p = attributes.GetAttributePointer(0x9A5537FEu, 0); // "Trailer"
    return p ? static_cast<const Attrib::RefSpec *>(p)->GetCollection() : nullptr;
}

// Gives an empty string instead of null when the layout or the name is missing, because the
// Resource constructor hashes the result without a check.
const char *ModelName(const Attrib::Gen::pvehicle &attributes) {
    if (!attributes.GetLayoutPointer())
        return "";
    const char *name = attributes.MODEL().GetString();
    return name ? name : "";
}

} // namespace

UCrc32 VehicleParams::TypeName() {
    static const UCrc32 key(stringhash32("VehicleParams"));
    return key;
}

// ---- creation ----

ISimable *PVehicle::Construct(Sim::Param param) {
    // Each check that can refuse the car comes before the object is built, so a refusal returns
    // null with no half-made vehicle to undo. The attributes pass through customisation and
    // matching first, since geometry, resource cost and the object itself are all taken from the
    // result.
    const VehicleParams *vp = param.Fetch<VehicleParams>();
    if (!vp || !vp->initialVec || !vp->initialPos)
        return nullptr;
    const bool physicsOnly = (vp->Flags & VPF_PHYSICS_ONLY) != 0;

    Attrib::Gen::pvehicle attributes(vp->pvehicle);
    Attrib::Gen::vehicle vehicle(static_cast<const Attrib::Collection *>(nullptr));
    // An early test that the car has a vehicle collection at all. The reference is read again
    // further down, once the attributes have their final form.
    vehicle.Change(VehicleCollectionOf(attributes));
    if (!vehicle.GetConstCollection())
        return nullptr;
    const bool isPlayer = vp->carClass == DRIVER_HUMAN;
    const char *name = CollectionNameOf(attributes);

    // The record lives in the temporary heap, which can be full, hence the test. The pointer
    // "used" may refer to it because the PVehicle constructor makes its own copy before this
    // scratch goes.
    Scratch<VehicleCustomizations> scratch;
    if (!scratch.get())
        return nullptr;
    scratch.get()->Default();
    const VehicleCustomizations *used = nullptr;

    // A collection that is already dynamic is taken as it stands: preset, ride and matching are
    // all skipped. "used" then stays null and the car gets no customisation record, even if the
    // caller passed a ride.
    if (!attributes.IsDynamic()) {
        bool presetApplied = false;
        // The car's own preset goes before the caller's ride. If the attribute names a preset that
        // the database does not hold, presetApplied stays false and the caller's ride is used
        // after all.
        if (const char *preset = attributes.DefaultPresetRide()) {
            const Attrib::Collection *ride =
                Attrib::FindCollection(Attrib::StringToKey("presetride"), bStringHashUpper(preset));
            if (ride) {
                Scratch<RideInfo> rideInfo;
                if (!rideInfo.get())
                    return nullptr;
                // The preset takes a detour: it is read into the customisation record, written
                // from there to a temporary ride, and the ride then writes itself into the
                // attributes. The record is kept as "used", so the car remembers what was applied.
                scratch.get()->Empty();
                scratch.get()->ReadFrom(Attrib::Gen::presetride(ride));
                scratch.get()->WriteTo(rideInfo.get());
                if (!rideInfo.get()->WriteTo(attributes, true))
                    return nullptr;
                used = scratch.get();
                presetApplied = true;
            }
        }
        if (!presetApplied && vp->rideInfo) {
            scratch.get()->Empty();
            scratch.get()->ReadFrom(vp->rideInfo);
            if (!vp->rideInfo->WriteTo(attributes, true))
                return nullptr;
            used = scratch.get();
        }
        // Matching comes after the ride was written, so that it measures the car with its parts
        // on. Its result is ignored: when it declines, the car is created unmatched. A car without
        // a customisation record is matched as a grip car.
        if (vp->matched)
            Refactor::Physics::Upgrades::MatchPerformance(attributes, *vp->matched,
                                                          used ? used->bluePrintType : BLUEPRINT_GRIP);
    }
    // The steps above may have pointed the attributes at another vehicle collection, as matching
    // does with its blend, so the reference is fetched anew.
    vehicle.Change(VehicleCollectionOf(attributes));

    // Geometry is found by the hash of the model name, with 0 standing in when there is no layout.
    // A car without root bounds cannot collide and is refused.
    const CollisionGeometry::Collection *geometry =
        CollisionGeometry::Lookup(UCrc32(attributes.GetLayoutPointer() ? attributes.MODEL().mHash32 : 0u));
    const CollisionGeometry::Bounds *root = geometry ? geometry->GetRoot() : nullptr;
    if (!root)
        return nullptr;
    PrepareVehicleCollisionGeometryR(const_cast<CollisionGeometry::Bounds *>(root), name, UCrc32::kNull);

    Resource resource;
    // A physics-only car skips the whole budget: it passes on a default Resource and asks the
    // cache for no room.
    if (!physicsOnly) {
        const bool spool = (vp->Flags & VPF_SPOOL_RESOURCES) != 0;
        const bool lowRez = (vp->Flags & VPF_LOW_REZ) != 0;
        resource = Resource(attributes, spool, isPlayer, lowRez, used);
        if (!resource.IsValid())
            return nullptr;
        ResourceList resources;
        resources.push_back(resource);
        // A trailer is counted with its car, so that room is made for both in one request. It is
        // never costed as a player's vehicle, and its record serves just for this request; the car
        // keeps its own alone.
        if (const Attrib::Collection *trailer = TrailerOf(attributes))
            resources.push_back(Resource(Attrib::Gen::pvehicle(trailer), spool, false, lowRez, used));
        if (!MakeRoom(vp->VehicleCache, resources))
            return nullptr;
    }
    if (!Sim::CanSpawnRigidBody(*vp->initialPos, true))
        return nullptr;
    const char *cacheName = vp->VehicleCache ? vp->VehicleCache->GetCacheName() : nullptr;

    PVehicle *car = new PVehicle(vp->carClass, attributes, *vp->initialVec, *vp->initialPos, root, used,
                                 resource, cacheName, physicsOnly);
    if (!car)
        return nullptr;
    // Snapping has to wait until the constructor has run, since that is where the behaviours are
    // loaded at the initial position.
    if (vp->Flags & VPF_SNAP_TO_GROUND)
        car->SetVehicleOnGround(*vp->initialPos, *vp->initialVec, true);
    return car;
}

// The order in the body matters. The customisation copy precedes ComputePerformance, which reads
// the blueprint from it, and the behaviours are loaded before the input settings are read. The
// interface pointers all start null, and a car may lack some of the behaviours behind them, so the
// other methods test them before use.
PVehicle::PVehicle(DriverClass driverClass, const Attrib::Gen::pvehicle &attributes,
                   const UMath::Vector3 &initialVec, const UMath::Vector3 &initialPos,
                   const CollisionGeometry::Bounds *bounds, const VehicleCustomizations *customization,
                   const Resource &resource, const char *cacheName, bool physicsOnly)
    : PhysicsObject(attributes, SIMABLE_VEHICLE, 0, 25), IVehicle(this), IExplodeable(this),
      mAttributes(attributes), mCustomization(nullptr), mInput(nullptr), mCollisionBody(nullptr),
      mChassis(nullptr), mEngine(nullptr), mDamage(nullptr), mTranny(nullptr), mAI(nullptr),
      mArticulation(nullptr), mRenderable(nullptr), mAudible(nullptr), mDamagePhysics(nullptr),
      mSequencer(nullptr), mTaskFX{}, mClass(), mSpeed(0.0f), mAbsSpeed(0.0f), mSpeedometer(0.0f),
      mTimeInAir(0.0f), mSlipAngle(0.0f), mDraftZoneModifier(1.0f), mWheelsOnGround(0),
      mLocalVel(0.0f, 0.0f, 0.0f), mDriverClass(driverClass), mDriverStyle(STYLE_RACING),
      mDriverStyleInitted(false), mGlareState(0), mBrakeTime(0.0f), mForceStop(0),
      mPhysicsMode(PHYSICS_MODE_SIMULATED), mAnimating(false), mStaging(false), mDragStaging(false),
      mShouldUseDragStagingCamera(false), mOverrideDirty(false), mBounds(bounds), mIsModeling(true),
      mOffScreenTime(0.0f), mOnScreenTime(0.0f), mOffWorld(false), mHasDyno(false), mResources(resource),
      mPerformanceValid(false), mCacheName(cacheName), mAttachmentSystem(nullptr),
      mPhysicsOnly(physicsOnly), mAttachmentSystemUpdate{}, mSavedDriverAidLevel{},
      mPreviousDriverAssistLevel(-1), mPreviousPlayerTCSSetting(0), mPreviousPlayerABSSetting(0),
      mPreviousPlayerESCSetting(0) {
    mInstances.AddTail(this);
    AITarget::Register(this);
    // This task runs for the whole life of the car, even while there is no attachment system;
    // OnTask then has nothing to update.
    mAttachmentSystemUpdate = AddTask(Schedule::Physics, 1.0f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mAttachmentSystemUpdate, "AttachmentUpdate");
    mCustomization = CopyCustomization(customization);
    ComputePerformance();
    // The class attribute is optional; without it mClass keeps its default value.
    if (const void *c = mAttributes.GetAttributePointer(kClassKey, 0))
        mClass = UCrc32(*static_cast<const uint32_t *>(c));
    UpdateListing();
    // The light task costs less for cars that matter less: a human driver's car gets the rate 1.0,
    // traffic 0.25 and the remaining driver classes 0.5.
    const float rate = driverClass == DRIVER_HUMAN ? 1.0f : driverClass == DRIVER_TRAFFIC ? 0.25f : 0.5f;
    mTaskFX = AddTask(Schedule::FX, rate, 0.0f, Sim::TASK_FRAME_FIXED);
    Reset();
    mGlareState = 0;
    const UMath::Matrix4 matrix = Util_GenerateMatrix(initialVec, nullptr);
    SetOwnerObject(this);
    LoadBehaviors(initialPos, matrix);
    // Without the attribute, or with an empty text, the car has no sequencer and mSequencer stays
    // null, which OnExplosion checks before it sends a stimulus.
    if (const void *seq = mAttributes.GetAttributePointer(kEventSequencerKey, 0)) {
        const char *text = static_cast<const Attrib::StringKey *>(seq)->GetString();
        if (text && text[0])
            mSequencer = EventSequencer::Create(this, EventSys::Hash32(text), Sim::GetTime(), 1.0f);
    }
    for (int &level : mSavedDriverAidLevel)
        level = 0;
    // mInput was set to null in the initialiser list, so this test can succeed only after
    // LoadBehaviors. Without input the three remembered settings stay 0.
    if (mInput) {
        mPreviousPlayerTCSSetting = mInput->GetTractionControlSetting();
        mPreviousPlayerABSSetting = mInput->GetABSSetting();
        mPreviousPlayerESCSetting = mInput->GetStabilityManagmentSetting();
    }
    OnBeginMode(PHYSICS_MODE_SIMULATED);
}

// Tears down from the outside in: the attachment task stops first so that it cannot run on a
// half-destroyed car, then targets, customisation, behaviours, the light task and the sequencer
// go. The attachment system is deleted after the behaviours are released.
PVehicle::~PVehicle() {
    RemoveTask(mAttachmentSystemUpdate);
    mAttachmentSystemUpdate = HSIMTASK{};
    DetachAll();
    AITarget::UnRegister(this);
    FreeCustomization(mCustomization);
    ReleaseBehaviors();
    if (mTaskFX != HSIMTASK{}) {
        RemoveTask(mTaskFX);
        mTaskFX = HSIMTASK{};
    }
    if (mSequencer) {
        mSequencer->Release();
        mSequencer = nullptr;
    }
    bTNode<PVehicle>::Remove();
    CameraAI::RemoveAvoidable(GetIBody());
    if (mAttachmentSystem)
        DamagePublic::DeleteAttachmentSystem(static_cast<AttachmentSystemBase *>(mAttachmentSystem));
    mAttachmentSystem = nullptr;
    // Undoing the car's changes comes before the collection, so that run-time collections which
    // nothing refers to any more can be freed in this pass. The database itself may already be
    // gone, hence the test.
    mAttributes.Unmodify();
    if (Attrib::Database::sThis)
        Attrib::Database::Get().CollectGarbage();
    // The IVehicle base leaves all twelve lists as it goes.
}

// ---- the object ----

void PVehicle::Reset() {
    PhysicsObject::Reset();
    mBrakeTime = 0.0f;
    mTimeInAir = 0.0f;
    mWheelsOnGround = 0;
}

// Drawing and sound end here and do not wait for the destructor. The resource record is
// invalidated at the same time, while the object goes on existing.
void PVehicle::Kill() {
    PhysicsObject::Kill();
    ReleaseBehavior(UCrc32(BEHAVIOR_MECHANIC_DRAW));
    ReleaseBehavior(UCrc32(BEHAVIOR_MECHANIC_AUDIO));
    mResources.Invalidate();
}

const UMath::Vector3 &PVehicle::GetPosition() const {
    return PhysicsObject::GetPosition();
}

IModel *PVehicle::GetModel() {
    return mRenderable ? mRenderable->GetModel() : nullptr;
}

const IModel *PVehicle::GetModel() const {
    return mRenderable ? mRenderable->GetModel() : nullptr;
}

const char *PVehicle::GetVehicleName() const {
    return CollectionNameOf(mAttributes);
}

// A dynamic collection carries a generated key, such as the one MatchPerformance requests, which
// says nothing about the stock car. The key is therefore rebuilt from the collection name; no name
// gives 0.
unsigned int PVehicle::GetStockVehicleKey() const {
    if (mAttributes.IsDynamic()) {
        const char *name = CollectionNameOf(mAttributes);
        return name ? Attrib::StringToKey(name) : 0u;
    }
    return mAttributes.GetCollection();
}

// Each bit is a separate reason to stop, so two callers can hold the car independently. With bits
// 1 and 2 set the field is 3; taking off 1 leaves 2, and it is still non-zero. Input is cleared on
// both changes, so that no old control value carries over.
void PVehicle::ForceStopOn(char forceStopBits) {
    mForceStop = static_cast<signed char>(mForceStop | forceStopBits);
    if (mInput)
        mInput->ClearInput();
}

void PVehicle::ForceStopOff(char forceStopBits) {
    mForceStop = static_cast<signed char>(mForceStop & ~forceStopBits);
    if (mInput)
        mInput->ClearInput();
}

bool PVehicle::InShock() const {
    return mDamage && mDamage->InShock() > 0.0f;
}

bool PVehicle::IsDestroyed() const {
    return mDamage && mDamage->IsDestroyed();
}

void PVehicle::ReleaseBehaviorAudio() {
    ReleaseBehavior(UCrc32(BEHAVIOR_MECHANIC_AUDIO));
}

// The place is read before the behaviours are released, because the body may go with them.
// Everything is then loaded again at that position and orientation, with the new record already in
// mCustomization. Null leaves the car without customisation; without a body the reload happens at
// the origin.
void PVehicle::SetCustomizations(const VehicleCustomizations *customizations) {
    FreeCustomization(mCustomization);
    mCustomization = CopyCustomization(customizations);
    mResources.Flags &= ~Resource::kSpooled;
    IRigidBody *body = GetRigidBody();
    UMath::Vector3 position = body ? body->GetPosition() : UMath::Vector3::kZero;
    UMath::Matrix4 matrix = UMath::Matrix4::kIdentity;
    if (body)
        body->GetMatrix4(matrix);
    ReleaseBehaviors();
    LoadBehaviors(position, matrix);
}

// Without a collection nothing is computed and mPerformanceValid keeps its value, which is false
// from construction.
void PVehicle::ComputePerformance() {
    if (!mAttributes.GetConstCollection())
        return;
    mPerformance.Compute(Attrib::Gen::pvehicle(mAttributes),
                         mCustomization ? mCustomization->bluePrintType : BLUEPRINT_GRIP);
    mPerformanceValid = true;
}

// The record is copied out even when it was never computed, so the caller has to look at the
// result before using the numbers.
bool PVehicle::GetPerformance(Physics::Info::CorrectedPerformance &performance) const {
    performance = mPerformance;
    return mPerformanceValid;
}

// ---- the budget record ----

PVehicle::Resource::Resource(const Attrib::Gen::pvehicle &pvehicle, bool spool, bool is_player, bool low_rez,
                             const VehicleCustomizations *customization) {
    // kValid is set at the very end and needs a known car type as well as a cost other than zero.
    // An unknown type returns at once with no cost and no flags added.
    Type = CarPartDB.GetCarType(bStringHash(ModelName(pvehicle)));
    if (!ValidCarType(Type))
        return;
    // The blueprint type picks the element of "ecar" to look at; a car without customisation uses
    // element 0.
    const unsigned int index = customization ? static_cast<unsigned int>(customization->bluePrintType) : 0u;
    if (const void *p = pvehicle.GetAttributePointer(Attrib::StringToKey("ecar"), index)) {
        const Attrib::RefSpec *ref = static_cast<const Attrib::RefSpec *>(p);
        if (ref->GetCollection() && ECar_IsSkinned(ref->GetCollectionKey()))
            Flags |= kNeedsCompositing;
    }
    // The cost depends on the view as well as the car: it is asked for with two or more cameras as
    // a separate case, so a record made earlier does not follow a later change in their number.
    Cost = CarInfo_GetResourceCost(Type, is_player, Sim::GetNumCameras() >= 2, low_rez);
    if (spool)
        Flags |= kSpooled;
    if (low_rez)
        Flags |= kLowRez;
    if (Cost != 0)
        Flags |= kValid;
}

// The default answer for a chassis that knows nothing of road surfaces: the null surface, whatever
// wheel is asked for.
const SimSurface &IChassis::GetWheelRoadSurface(unsigned int) const {
    return SimSurface::kNull;
}
