/*
 * Turns collisions into stored damage and event stimuli. OnCollision() works out which side of the
 * contact this car is on and calls the virtual OnImpact(), which picks a body zone, scales the
 * impulse to a level, fires stimuli and raises the zone's level. Some collisions also feed a shock
 * timer that OnTaskSimulate() drains. Zone levels and the light and window masks change on damage
 * only while CanDamageVisuals() allows it, but a reset clears them regardless. DamageRacer adds
 * punctures that blow after a delay, and DamageCopCar adds a periodic roll-over check and a filter
 * on props; both call the base versions for the shared steps.
 */
#include "Physics/behaviors/DamageVehicle.hpp"

#include <cmath>

#include "Animation/NIS.hpp"
#include "Damage/IAttachmentSystem.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/smackable.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Interfaces/SimModels/IModel.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/ICause.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IDynamicsEntity.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Physics/BehaviorSpecsPtr.hpp"
#include "Physics/PhysicsInfo.hpp"
#include "Physics/PhysicsObject.hpp"
#include "Sim/common/Sim.hpp"
#include "Sim/common/SimTask.hpp"
#include "UMath/UVector3.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/ETireBlown.hpp"
#include "generated/Events/ETirePunctured.hpp"

namespace {

// Stimuli are matched by the hash of their name, so changing a string here changes the event that
// is sent.
constexpr uint32_t kCollision = EventSys::Hash32("COLLISION").Value;
constexpr uint32_t kCollisionVehicle = EventSys::Hash32("COLLISION_VEHICLE").Value;
constexpr uint32_t kCollisionCop = EventSys::Hash32("COLLISION_COP").Value;
constexpr uint32_t kCollisionPlayer = EventSys::Hash32("COLLISION_PLAYER").Value;
constexpr uint32_t kResetDamage = EventSys::Hash32("RESET_DAMAGE").Value;
// Limits the stimuli for one hit: a level of 9 sends impact stimuli 0 ... 5 and no more.
constexpr unsigned int kMaxImpactStimuli = 6;
// Collisions raise a zone to 2 at most, while Destroy() writes 6. Both must fit the three bits a
// zone has.
constexpr unsigned int kMaxImpactLevel = 2;
constexpr unsigned int kDestroyedLevel = 6;
// Both delays are counted down by dT in DamageRacer::OnTaskSimulate(), so they are in the same
// unit as dT.
constexpr float kBlowOutDelay = 0.15f;
constexpr float kRunflatBlowOutDelay = 180.0f;
constexpr float kFlippedTime = 6.0f;
constexpr float kCopThinkRate = 0.1f;
constexpr float kHeavyProp = 2000.0f;

// Lives at namespace scope because GetDamageRecord() returns a reference, and a local would be
// gone by the time the caller read it. Its zero scale turns any impulse into level 0.
const DamageScaleRecord kNoRecord = {0.0f, 0.0f};

} // namespace

// DamageVehicle.

Behavior *DamageVehicle::Construct(const BehaviorParams &bp) {
    return new DamageVehicle(bp);
}

DamageVehicle::DamageVehicle(const BehaviorParams &bp)
    : VehicleBehavior(bp, 0), IDamageable(bp.fowner), IDamageableVehicle(bp.fowner), mShockTimer(0.0f),
      fTempInvincibilityTimer(0), mOffScreenTimer(0.0f),
      mSpecs(BehaviorSpecsPtr<Attrib::Gen::damagespecs>::Open(GetIOwner()->GetAttributes(),
                                                              Attrib::Gen::pvehicle::damagespecs_Key())),
      mDamageTotal(0.0f), mCollisionBody(nullptr), mRB(nullptr), mRenderable(nullptr), mZoneDamage{0},
      mLastImpactSpeed(0.0f, 0.0f, 0.0f), mLightDamage(0), mLightCracked(0), mWindowDamage(0),
      mWindowCracked(0), mHitPointsOverride(0.0f), mAttachmentSystem(nullptr) {
    // These pointers are cached and may be null. OnBehaviorChange() looks them up again when the
    // rigid body or draw mechanic changes, so that they do not keep pointing at a replaced
    // behavior.
    mCollisionBody = Behavior::GetOwner()->Find<ICollisionBody>();
    mRB = Behavior::GetOwner()->Find<IRigidBody>();
    mRenderable = Behavior::GetOwner()->Find<IRenderable>();
    // The cast matters: with several bases, each one has its own address inside the object, and
    // the listener is registered against the IDamageable one.
    Sim::Collision::AddListener(this, static_cast<IDamageable *>(this), "DamageVehicle");
    mAttachmentSystem = Behavior::GetOwner()->Find<IAttachmentSystem>();
    if (mAttachmentSystem)
        Sim::Collision::AddListener(mAttachmentSystem, static_cast<IDamageable *>(this), "AttachmentSystem");
}

DamageVehicle::~DamageVehicle() {
    // Undoes both registrations of the constructor, under the same test for the attachment system.
    // A listener left behind would be called after this object is gone.
    Sim::Collision::RemoveListener(this);
    if (mAttachmentSystem)
        Sim::Collision::RemoveListener(mAttachmentSystem);
}

void DamageVehicle::OnBehaviorChange(const UCrc32 &mechanic) {
    const uint32_t m = mechanic.GetValue();
    // The collision body and the rigid body are looked up together, since both depend on this one
    // mechanic.
    if (m == BEHAVIOR_MECHANIC_RIGIDBODY.mHash32) {
        mCollisionBody = Behavior::GetOwner()->Find<ICollisionBody>();
        mRB = Behavior::GetOwner()->Find<IRigidBody>();
    } else if (m == BEHAVIOR_MECHANIC_DRAW.mHash32) {
        mRenderable = Behavior::GetOwner()->Find<IRenderable>();
    }
}

void DamageVehicle::OnTaskSimulate(float dT) {
    const float t = mSpecs.SHOCK_TIME();
    // The timer is a fraction from 0 to 1 and not a time. With SHOCK_TIME 2 and dT 0.1 it falls by
    // 0.05, so a full shock lasts 2. The test on t prevents a division by zero and ends any shock
    // when the specs allow none.
    if (mShockTimer > 0.0f && t > 0.0f) {
        const float s = mShockTimer - dT / t;
        mShockTimer = s > 0.0f ? s : 0.0f;
    } else {
        mShockTimer = 0.0f;
    }
}

void DamageVehicle::SetInShock(float amount) {
    // Shocks do not add up; the stronger one wins, with a limit of 1. With the timer at 0.6, an
    // amount of 0.4 leaves 0.6 and an amount of 3 gives 1. Amounts up to 0.2 are ignored, so light
    // contacts do not keep a shock alive.
    if (mSpecs.SHOCK_TIME() > 0.0f && amount > 0.2f) {
        const float s = mShockTimer > amount ? mShockTimer : amount;
        mShockTimer = s < 1.0f ? s : 1.0f;
    }
}

void DamageVehicle::SetShockForce(float force) {
    // The amount is the acceleration relative to SHOCK_FORCE: a force of 30000 on a mass of 1500
    // is 20, and with a scale of 40 that gives a shock of 0.5.
    const float scale = mSpecs.SHOCK_FORCE();
    if (!(force > 0.0f && scale > 0.0f) || !mRB)
        return;
    // A body without mass takes no shock.
    const float mass = mRB->GetMass();
    if (mass > 0.0f)
        SetInShock(force / mass / scale);
}

float DamageVehicle::GetHealth() const {
    // Collisions raise zone levels but leave mDamageTotal alone, so a dented car keeps health 1
    // until Destroy() sets the total.
    const float h = 1.0f - mDamageTotal;
    return h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
}

// A wrecked car stays wrecked (health 0) until its damage is reset.
void DamageVehicle::Destroy() {
    // With visual damage off the zones keep their levels, but the total below is still set, so the
    // car counts as destroyed either way.
    if (CanDamageVisuals())
        for (unsigned int z = 0; z < DamageZone::DZ_MAX; ++z)
            SetZoneLevel(z, kDestroyedLevel);
    mDamageTotal = 1.0f;
}

void DamageVehicle::ResetDamagePrivate() {
    // Clears the state directly and not through SetMask(), which would do nothing while visual
    // damage is off.
    mLightDamage = mLightCracked = mWindowDamage = mWindowCracked = 0;
    mZoneDamage.Value = 0;
    mShockTimer = 0.0f;
    mDamageTotal = 0.0f;
    // Tells the event systems about the reset, since clearing the fields sends them nothing. A car
    // without a sequencer skips this step.
    if (EventSequencer::IEngine *sequencer = GetIOwner()->GetEventSequencer())
        sequencer->ProcessStimulus(kResetDamage, Sim::GetTime(), this, EventSequencer::QUEUE_ALLOW);
    if (IEngineDamage *engine = Behavior::GetOwner()->Find<IEngineDamage>())
        engine->Repair();
    // A trailer keeps its own damage, so it is reset through its own interface. Each link in the
    // chain may be missing.
    if (IArticulatedVehicle *articulated = Behavior::GetOwner()->Find<IArticulatedVehicle>())
        if (IVehicle *trailer = articulated->GetTrailer())
            if (IDamageReset *reset = trailer->GetSimable()->QueryInterface<IDamageReset>())
                reset->ResetDamage();
}

unsigned int DamageVehicle::GetZoneLevel(unsigned int zone) const {
    // Each zone has three bits. For zone 2 the shift is 6, so a value of 0x140 gives level 5. The
    // range test comes first because a large zone would shift past the width of the integer.
    return zone < DamageZone::DZ_MAX ? (mZoneDamage.Value >> (zone * 3)) & 7u : 0u;
}

void DamageVehicle::SetZoneLevel(unsigned int zone, unsigned int level) {
    const uint32_t shift = zone * 3;
    // Clears the zone's three bits before writing, or the old level would mix with the new one.
    // Level 9 would be stored as 1 because of the mask. The zone itself is not checked, so callers
    // must pass one below DZ_MAX.
    mZoneDamage.Value = (mZoneDamage.Value & ~(7u << shift)) | ((level & 7u) << shift);
}

const DamageScaleRecord &DamageVehicle::GetDamageRecord(unsigned int zone) const {
    // The results refer to records inside mSpecs or to the shared empty record, so the reference
    // must not outlive this object.
    switch (zone) {
    case DamageZone::DZ_FRONT:
        return mSpecs.DZ_FRONT();
    case DamageZone::DZ_REAR:
        return mSpecs.DZ_REAR();
    case DamageZone::DZ_LEFT:
        return mSpecs.DZ_LEFT();
    case DamageZone::DZ_RIGHT:
        return mSpecs.DZ_RIGHT();
    case DamageZone::DZ_LFRONT:
        return mSpecs.DZ_LFRONT();
    case DamageZone::DZ_RFRONT:
        return mSpecs.DZ_RFRONT();
    case DamageZone::DZ_LREAR:
        return mSpecs.DZ_LREAR();
    case DamageZone::DZ_RREAR:
        return mSpecs.DZ_RREAR();
    case DamageZone::DZ_TOP:
        return mSpecs.DZ_TOP();
    case DamageZone::DZ_BOTTOM:
        return mSpecs.DZ_BOTTOM();
    default:
        return kNoRecord;
    }
}

void DamageVehicle::SetMask(uint32_t &mask, uint32_t bits, bool on) {
    // With visual damage off, requests to clear a bit are dropped as well as requests to set one.
    if (!CanDamageVisuals())
        return;
    mask = on ? (mask | bits) : (mask & ~bits);
}

bool DamageVehicle::IsLightDamaged(VehicleFX::ID light) const {
    // A destroyed car reports every light as damaged without its mask being changed, so the lights
    // come back once a reset clears the total.
    return IsDestroyed() || (mLightDamage & light) != 0;
}

bool DamageVehicle::IsLightCracked(VehicleFX::ID light) const {
    return IsDestroyed() || (mLightCracked & light) != 0;
}

void DamageVehicle::DamageLight(VehicleFX::ID light, bool on) {
    SetMask(mLightDamage, light, on);
}

void DamageVehicle::CrackLight(VehicleFX::ID light, bool on) {
    SetMask(mLightCracked, light, on);
}

void DamageVehicle::DamageWindow(VehicleFX::WindowFXID window, bool on) {
    SetMask(mWindowDamage, window, on);
}

void DamageVehicle::CrackWindow(VehicleFX::WindowFXID window, bool on) {
    SetMask(mWindowCracked, window, on);
}

bool DamageVehicle::GetDynamicData(const EventSequencer::System *, EventSys::DynamicData *data) {
    // Gives event handlers the velocity stored by OnCollision(), which is why that method writes
    // it before it calls OnImpact().
    data->fVelocity = UMath::Vector4(mLastImpactSpeed.x, mLastImpactSpeed.y, mLastImpactSpeed.z, 1.0f);
    return true;
}

void DamageVehicle::OnCollision(const Sim::Collision::Info &info) {
    // Contacts that close at less than 1 do no damage and send no stimuli, which keeps resting and
    // scraping contact quiet.
    const float closing = UVector3(info.closingVel).Magnitude();
    if (closing < 1.0f || !mRB)
        return;
    const float mass = mRB->GetMass();
    const HSIMABLE self = GetIOwner()->GetInstanceHandle();
    // If both handles are this car, it is treated as side A.
    const bool isB = info.objB == self && info.objA != self;
    float impulse = info.impulseA * mass;
    if (info.Type() == Sim::Collision::OBJECT) {
        SetShockForce(info.force);
        // An OBJECT contact takes the value of this car's own side and counts it double: 3 with a
        // mass of 1500 gives 9000, not 4500.
        impulse = (isB ? info.impulseB : info.impulseA) * mass * 2.0f;
    }
    if (!isB) {
        // Must precede OnImpact(), whose stimuli can ask for this velocity through
        // GetDynamicData().
        mLastImpactSpeed = info.objAVel;
        OnImpact(info.armA, info.normal, impulse, closing, info.objAsurface, FindSimable(info.objB));
    } else {
        mLastImpactSpeed = info.objBVel;
        // Turns the normal round for side B, so that OnImpact() and FindZone() see the same
        // direction convention on both sides.
        const UMath::Vector3 n(-info.normal.x, -info.normal.y, -info.normal.z);
        OnImpact(info.armB, n, impulse, closing, info.objBsurface, FindSimable(info.objA));
    }
}

DamageZone::ID DamageVehicle::FindZone(const UMath::Vector3 &arm, const UMath::Vector3 &n) const {
    const UMath::Vector3 &dim = mRB->GetDimension();
    const UMath::Vector3 d(dim.x * 0.5f, dim.y * 0.5f, dim.z * 0.5f);
    // The ends are tested before the roof, floor and sides, so a hit beyond the front on a high
    // point is still a front hit. A corner needs the arm past the side as well and a normal
    // pointing inwards. With half sizes 1, 0.75 and 2, an arm of (1.1, 0, 2.1) is DZ_RFRONT when
    // n.x is -0.9, but DZ_FRONT when it is -0.5.
    if (arm.z > d.z) {
        if (arm.x > d.x && n.x < -0.8f)
            return DamageZone::DZ_RFRONT;
        if (arm.x < -d.x && n.x > 0.8f)
            return DamageZone::DZ_LFRONT;
        return DamageZone::DZ_FRONT;
    }
    if (arm.z < -d.z) {
        if (arm.x > d.x && n.x < -0.8f)
            return DamageZone::DZ_RREAR;
        if (arm.x < -d.x && n.x > 0.8f)
            return DamageZone::DZ_LREAR;
        return DamageZone::DZ_REAR;
    }
    // For a unit normal, 0.8 allows a tilt of about 37 degrees from straight down; a more slanted
    // hit falls through to the sides.
    if (arm.y > d.y && n.y < -0.8f)
        return DamageZone::DZ_TOP;
    if (arm.y < -d.y && n.y > 0.8f)
        return DamageZone::DZ_BOTTOM;
    // What is left goes to a side by the sign of x alone, and x of exactly 0 counts as left.
    return arm.x > 0.0f ? DamageZone::DZ_RIGHT : DamageZone::DZ_LEFT;
}

EventSequencer::System *DamageVehicle::FindZoneSystem(unsigned int zone) {
    EventSequencer::IEngine *sequencer = GetIOwner()->GetEventSequencer();
    return sequencer ? sequencer->FindSystem(DamageZone::GetSystemName(zone).mHash) : nullptr;
}

void DamageVehicle::OnImpact(const UMath::Vector3 &arm, const UMath::Vector3 &normal, float impulse, float,
                             const Attrib::Collection *, ISimable *other) {
    if (!mRB)
        return;
    const float suppress = mSpecs.SUPPRESS_DIST();
    // Beyond this distance from the camera the whole impact is dropped, stimuli included. A
    // distance of 0 in the specs turns the test off.
    if (suppress > 0.0f && Sim::DistanceToCamera(mRB->GetPosition()) > suppress)
        return;
    if (other && other->GetSimableType() == SIMABLE_SMACKABLE) {
        const void *p =
            other->GetAttributes().GetAttributePointer(Attrib::Gen::smackable::NO_CAR_EFFECT_Key(), 0);
        // A null pointer means the prop does not define the attribute, and then the hit counts as
        // usual.
        if (p && *static_cast<const bool *>(p))
            return;
    }
    // FORCE is given in thousands. A value of 0 or less switches impacts off and keeps the
    // division below from dividing by zero.
    const float f = mSpecs.FORCE() * 1000.0f;
    if (f <= 0.0f)
        return;
    // The conversion writes into its argument, so it works on a copy of the const normal.
    UMath::Vector3 n = normal;
    mRB->ConvertWorldToLocal(n, false);
    const DamageZone::ID zone = FindZone(arm, n);
    // With FORCE 5, an impulse of 15000 and a VisualScale of 1, the level is 3. A result below 0
    // becomes 0 before the cast, which would otherwise turn it into a huge unsigned number.
    const int raw = bFloatToInt(impulse / f * GetDamageRecord(zone).VisualScale);
    const unsigned int level = raw > 0 ? static_cast<unsigned int>(raw) : 0u;

    const float t = Sim::GetTime();
    EventSequencer::System *system = FindZoneSystem(zone);
    if (system) {
        // Sent for each hit that gets this far, even at level 0; the later stimuli depend on the
        // other object and on the level.
        system->ProcessStimulus(kCollision, t, this, EventSequencer::QUEUE_ALLOW);
        if (IVehicle *vehicle = other ? other->QueryInterface<IVehicle>() : nullptr) {
            system->ProcessStimulus(kCollisionVehicle, t, this, EventSequencer::QUEUE_ALLOW);
            if (vehicle->GetDriverClass() == DRIVER_COP)
                system->ProcessStimulus(kCollisionCop, t, this, EventSequencer::QUEUE_ALLOW);
            if (other->IsPlayer())
                system->ProcessStimulus(kCollisionPlayer, t, this, EventSequencer::QUEUE_ALLOW);
        }
        // A hit of level 3 sends impact stimuli 0, 1 and 2, whatever damage the zone already has.
        const unsigned int impacts = level < kMaxImpactStimuli ? level : kMaxImpactStimuli;
        for (unsigned int i = 0; i < impacts; ++i)
            system->ProcessStimulus(DamageZone::GetImpactStimulus(i), t, this, EventSequencer::QUEUE_ALLOW);
    }
    const unsigned int next = level < kMaxImpactLevel ? level : kMaxImpactLevel;
    const unsigned int current = GetZoneLevel(zone);
    // Zone damage only goes up here: a hit at or below the current level changes nothing. Going
    // from 0 to 2 sends damage stimuli 0 and 1, going from 1 to 2 sends just 1, so each step is
    // announced once.
    if (next > 0 && CanDamageVisuals() && current < kDestroyedLevel && current < next) {
        if (system)
            for (unsigned int i = current; i < next; ++i)
                system->ProcessStimulus(DamageZone::GetDamageStimulus(i), t, this,
                                        EventSequencer::QUEUE_ALLOW);
        // Stored even when the zone has no event system.
        SetZoneLevel(zone, next);
    }
}

// DamageRacer.

Behavior *DamageRacer::Construct(const BehaviorParams &bp) {
    return new DamageRacer(bp);
}

DamageRacer::DamageRacer(const BehaviorParams &bp)
    : DamageVehicle(bp), ISpikeable(bp.fowner), IWheelDamage(bp.fowner),
      mChassis(nullptr), mBlowOutTimes{}, mTireDamage{}, mWheelDamage{} {
    mChassis = Behavior::GetOwner()->Find<IChassis>();
}

void DamageRacer::OnBehaviorChange(const UCrc32 &mechanic) {
    DamageVehicle::OnBehaviorChange(mechanic);
    // The chassis belongs to the suspension mechanic, which the base method does not handle.
    if (mechanic.GetValue() == BEHAVIOR_MECHANIC_SUSPENSION.mHash32)
        mChassis = Behavior::GetOwner()->Find<IChassis>();
}

bool DamageRacer::CanDamageVisuals() const {
    // Starts at 0, so an option that GetInt leaves unwritten counts as off. The option is read on
    // each call, so a change takes effect at once.
    int on = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_DAMAGE_ON, on, -1, -1, -1);
    return on > 0;
}

DamageZone::Info DamageRacer::GetZoneDamage() const {
    // The levels are hidden and not erased, so they show again when the option is turned back on.
    return CanDamageVisuals() ? mZoneDamage : DamageZone::Info{0};
}

bool DamageRacer::IsLightDamaged(VehicleFX::ID light) const {
    // The option comes first, because the base method reports all lights of a destroyed car as
    // damaged.
    return CanDamageVisuals() && DamageVehicle::IsLightDamaged(light);
}

void DamageRacer::ResetDamagePrivate() {
    DamageVehicle::ResetDamagePrivate();
    for (unsigned int w = 0; w < 4; ++w) {
        mBlowOutTimes[w] = 0.0f;
        mTireDamage[w] = TIRE_DAMAGE_NONE;
        mWheelDamage[w] = WHEEL_DAMAGE_NONE;
    }
}

eTireDamage DamageRacer::GetTireDamage(unsigned int wheel) const {
    return wheel < 4 ? static_cast<eTireDamage>(mTireDamage[wheel]) : TIRE_DAMAGE_NONE;
}

int DamageRacer::GetNumBlowouts() const {
    int n = 0;
    for (uint8_t d : mTireDamage)
        n += d == TIRE_DAMAGE_BLOWN ? 1 : 0;
    return n;
}

void DamageRacer::Puncture(unsigned int wheel) {
    // Only an intact tyre can be punctured. A second spike neither restarts the countdown nor
    // turns a blown tyre back into a punctured one.
    if (wheel >= 4 || mTireDamage[wheel] != TIRE_DAMAGE_NONE)
        return;
    mTireDamage[wheel] = TIRE_DAMAGE_PUNCTURED;
    // Without a vehicle or its attributes to ask, the tyre gets the short delay.
    bool runflat = false;
    if (mVehicle) {
        const Attrib::Gen::vehicle v(BehaviorSpecsPtr<Attrib::Gen::vehicle>::Open(
            mVehicle->GetVehicleAttributes(), Attrib::Gen::pvehicle::vehicle_Key()));
        runflat = Physics::Info::HasRunflatTires(v);
    }
    mBlowOutTimes[wheel] = runflat ? kRunflatBlowOutDelay : kBlowOutDelay;
    ETirePunctured::Create(GetIOwner()->GetInstanceHandle(), wheel);
}

eWheelDamage DamageRacer::GetWheelDamage(unsigned int wheel) const {
    return wheel < 4 ? static_cast<eWheelDamage>(mWheelDamage[wheel]) : WHEEL_DAMAGE_NONE;
}

int DamageRacer::GetNumDamagedWheels() const {
    int n = 0;
    for (uint8_t d : mWheelDamage)
        n += d == WHEEL_DAMAGE_BENT ? 1 : 0;
    return n;
}

void DamageRacer::DamageWheel(unsigned int wheel) {
    if (wheel < 4)
        mWheelDamage[wheel] = WHEEL_DAMAGE_BENT;
}

void DamageRacer::OnTaskSimulate(float dT) {
    // The countdowns stand still while there is no chassis.
    if (mChassis) {
        for (unsigned int w = 0; w < 4; ++w) {
            if (mTireDamage[w] != TIRE_DAMAGE_PUNCTURED || !(mBlowOutTimes[w] > 0.0f))
                continue;
            mBlowOutTimes[w] -= dT;
            if (mBlowOutTimes[w] < 0.0f) {
                // Leaving the punctured state makes the test above skip this tyre from now on, so
                // the event goes out once.
                mTireDamage[w] = TIRE_DAMAGE_BLOWN;
                mBlowOutTimes[w] = 0.0f;
                ETireBlown::Create(GetIOwner()->GetInstanceHandle(), w);
            }
        }
    }
    // Outside the chassis test, so the shock timer drains in either case.
    DamageVehicle::OnTaskSimulate(dT);
}

// DamageCopCar.

Behavior *DamageCopCar::Construct(const BehaviorParams &bp) {
    return new DamageCopCar(bp);
}

DamageCopCar::DamageCopCar(const BehaviorParams &bp) : DamageVehicle(bp), mFlippedOver(0.0f), mThinkTask{} {
    // The handle is kept so that OnTask() can recognise its own task and the destructor can remove
    // it.
    mThinkTask = AddTask(Schedule::Physics, kCopThinkRate, 0.0f, Sim::TASK_FRAME_VARIABLE);
}

DamageCopCar::~DamageCopCar() {
    if (mThinkTask != HSIMTASK{})
        RemoveTask(mThinkTask);
}

bool DamageCopCar::OnTask(HSIMTASK task, float dT) {
    if (task != mThinkTask)
        return DamageVehicle::OnTask(task, dT);
    // The flipped time is paused here and not cleared: a car that was on its roof before a
    // cinematic carries on from the same value afterwards.
    if (IsDestroyed() || (mVehicle && mVehicle->IsAnimating()) || INIS::mInstance || IsPaused())
        return true;
    CheckUpright(dT);
    return true;
}

void DamageCopCar::ResetDamagePrivate() {
    DamageVehicle::ResetDamagePrivate();
    // Otherwise a car reset while still on its roof would keep its old time and be wrecked early.
    mFlippedOver = 0.0f;
}

void DamageCopCar::CheckUpright(float dT) {
    IChassis *chassis = Behavior::GetOwner()->Find<IChassis>();
    if (!chassis || !mCollisionBody || !mCollisionBody->IsModeling())
        return;
    const UMath::Vector3 &up = mCollisionBody->GetUpVector();
    const UMath::Vector4 &ground = mCollisionBody->GetGroundNormal();
    // For unit vectors this is the cosine of the angle between car and ground, so 0.5 is a tilt of
    // 60 degrees. Testing up.y too means the car must also lean that far from the vertical, and at
    // least one wheel must be off the ground.
    const float dot = up.x * ground.x + up.y * ground.y + up.z * ground.z;
    const bool flipped =
        chassis->GetNumWheelsOnGround() < chassis->GetNumWheels() && dot < 0.5f && up.y < 0.5f;
    // One upright check starts the count again from 0, so the time on the roof must be unbroken.
    // At steps of 0.1 it takes about 60 checks to pass kFlippedTime.
    mFlippedOver = flipped ? mFlippedOver + dT : 0.0f;
    if (mFlippedOver > kFlippedTime) {
        Destroy();
        return;
    }
    if (!flipped)
        return;
    // Put on its roof by the player: wrecked at once.
    const IModel *model = GetIOwner()->GetModel();
    const ICause *cause = model ? FindCause(model->GetCausality()) : nullptr;
    const IVehicle *player = IVehicle::First(VEHICLE_PLAYERS);
    // The two interfaces are of different types, so the objects behind them are compared through
    // their owners.
    if (cause && player && cause->UCOM::IUnknown::GetOwner() == player->UCOM::IUnknown::GetOwner())
        Destroy();
}

void DamageCopCar::OnImpact(const UMath::Vector3 &arm, const UMath::Vector3 &normal, float impulse,
                            float speed, const Attrib::Collection *surface, ISimable *other) {
    if (other && other->GetSimableType() == SIMABLE_SMACKABLE) {
        // Only an immovable or heavy prop dents a police car.
        const Dynamics::IEntity *entity = other->QueryInterface<IDynamicsEntity>();
        // A prop without an IDynamicsEntity counts as light, and so does one of exactly
        // kHeavyProp. Returning here also skips the stimuli of the base method, but any shock was
        // already applied in OnCollision().
        if (!entity || !(entity->IsImmobile() || entity->GetMass() > kHeavyProp))
            return;
    }
    DamageVehicle::OnImpact(arm, normal, impulse, speed, surface, other);
}
