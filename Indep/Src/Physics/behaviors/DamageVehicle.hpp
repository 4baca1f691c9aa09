/*
 * Splits damage into a common base and two variants that hook in through virtual methods. The base
 * receives collisions and calls OnImpact(), which a variant can filter, and it asks
 * CanDamageVisuals() before it records visible damage. Zone levels, light and window masks and the
 * destroyed state are separate pieces of state, so one can change without the others. The
 * variants' overrides of ResetDamagePrivate(), OnBehaviorChange() and OnTaskSimulate() call the
 * base version, and new ones must do the same or the shared state goes stale.
 */
#pragma once
// The damage of cars: collisions into visual damage per body zone, stimuli
// for the car's effects and sounds, a short shock state, broken and cracked
// lights and windows. Racers add punctured, blown and bent wheels and obey
// the player's damage option; police cars are wrecked when left on their
// roof.

#include <list>

#include "Generated/AttribSys/damagespecs.hpp"
#include "Interfaces/Simables/IDamageable.hpp"
#include "Interfaces/Simables/ISpikeable.hpp"
#include "Interfaces/Simables/IWheelDamage.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UCOM/UCrc32.hpp"
#include "eventsys/EventSequencer.hpp"

class IAttachmentSystem;
class IChassis;
class ICollisionBody;
class IRenderable;
class IRigidBody;

// The component pointers it caches belong to other behaviors: it neither creates nor deletes them,
// and each may be null.
class DamageVehicle : public VehicleBehavior,
                      public IDamageable,
                      public Sim::Collision::IListener,
                      public IDamageableVehicle,
                      public EventSequencer::IContext {
public:
    explicit DamageVehicle(const BehaviorParams &bp);
    ~DamageVehicle() override;

    // The factory function of "DamageVehicle".
    static Behavior *Construct(const BehaviorParams &bp);

    // Behavior
    void Reset() override { mShockTimer = 0.0f; }
    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;

    // IDamageable
    void SetInShock(float amount) override;
    void SetShockForce(float force) override;
    // Returns the strength of the shock, from 0 to 1, and not a plain yes or no.
    float InShock() const override { return mShockTimer; }
    void ResetDamagePrivate() override;
    float GetHealth() const override;
    bool IsDestroyed() const override { return mDamageTotal >= 1.0f; }
    void Destroy() override;
    DamageZone::Info GetZoneDamage() const override { return mZoneDamage; }

    // Sim::Collision::IListener
    void OnCollision(const Sim::Collision::Info &info) override;

    // IDamageableVehicle
    bool IsLightDamaged(VehicleFX::ID light) const override;
    void DamageLight(VehicleFX::ID light, bool on) override;
    bool IsLightCracked(VehicleFX::ID light) const override;
    void CrackLight(VehicleFX::ID light, bool on) override;
    // Reads the mask alone. Unlike a light, a window is not reported as damaged merely because the
    // car is destroyed.
    bool IsWindowDamaged(VehicleFX::WindowFXID window) const override {
        return (mWindowDamage & window) != 0;
    }
    void DamageWindow(VehicleFX::WindowFXID window, bool on) override;
    bool IsWindowCracked(VehicleFX::WindowFXID window) const override {
        return (mWindowCracked & window) != 0;
    }
    void CrackWindow(VehicleFX::WindowFXID window, bool on) override;
    void SetHitPointsOverride(float value) override { mHitPointsOverride = value; }

    // EventSequencer::IContext
    UCOM::IUnknown *GetContextOwner() override { return static_cast<IDamageable *>(this); }
    bool GetDynamicData(const EventSequencer::System *system, EventSys::DynamicData *data) override;
    bool GetContextDebugName(char *, unsigned int) override { return false; }

    // The normal must already be turned for this car's side of the contact, as OnCollision() does,
    // and other may be null.
    virtual void OnImpact(const UMath::Vector3 &arm, const UMath::Vector3 &normal, float impulse, float speed,
                          const Attrib::Collection *surface, ISimable *other);
    // Decides whether damage is recorded visibly; it does not stop stimuli, shock or destruction.
    virtual bool CanDamageVisuals() const { return true; }

    // The zone an impact at arm with the body-frame normal n hits.
    DamageZone::ID FindZone(const UMath::Vector3 &arm, const UMath::Vector3 &n) const;
    // Unknown zones give a record of zeros and not an error, so hits on them cause no damage.
    const DamageScaleRecord &GetDamageRecord(unsigned int zone) const;
    // The damage level of a zone (0 ... 7).
    unsigned int GetZoneLevel(unsigned int zone) const;
    const Attrib::Gen::damagespecs &GetSpecs() const { return mSpecs; }

protected:
    // Does not ask CanDamageVisuals() itself, so the caller must do it first, as Destroy() and
    // OnImpact() do.
    void SetZoneLevel(unsigned int zone, unsigned int level);
    void SetMask(uint32_t &mask, uint32_t bits, bool on);
    // Null when the car has no event sequencer, so the result has to be tested.
    EventSequencer::System *FindZoneSystem(unsigned int zone);

    // The remaining share of a shock, 1 when fresh and 0 when over.
    float mShockTimer;
    int fTempInvincibilityTimer;
    float mOffScreenTimer;
    Attrib::Gen::damagespecs mSpecs;
    // At 1 or more the car counts as destroyed. It is independent of the zone levels.
    float mDamageTotal;
    ICollisionBody *mCollisionBody;
    IRigidBody *mRB;
    IRenderable *mRenderable;
    // All zones packed into one integer, three bits each. Use GetZoneLevel() and SetZoneLevel() to
    // take it apart.
    DamageZone::Info mZoneDamage;
    // The velocity of this car's side at the last collision, a vector despite its name.
    UMath::Vector3 mLastImpactSpeed;
    std::list<UCrc32> mBrokenParts;
    // In all four masks a set bit means damaged or cracked, and the bits are the values of the
    // VehicleFX enums.
    uint32_t mLightDamage;
    uint32_t mLightCracked;
    uint32_t mWindowDamage;
    uint32_t mWindowCracked;
    float mHitPointsOverride;
    IAttachmentSystem *mAttachmentSystem;
};

// Wheel state is indexed 0 ... 3. Out-of-range queries report no damage, and out-of-range requests
// to damage a wheel are ignored.
class DamageRacer : public DamageVehicle, public ISpikeable, public IWheelDamage {
public:
    explicit DamageRacer(const BehaviorParams &bp);
    ~DamageRacer() override {}

    // The factory function of "DamageRacer".
    static Behavior *Construct(const BehaviorParams &bp);

    void OnTaskSimulate(float dT) override;
    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void ResetDamagePrivate() override;
    DamageZone::Info GetZoneDamage() const override;
    bool IsLightDamaged(VehicleFX::ID light) const override;
    bool CanDamageVisuals() const override;

    // ISpikeable
    eTireDamage GetTireDamage(unsigned int wheel) const override;
    int GetNumBlowouts() const override;
    void Puncture(unsigned int wheel) override;

    // IWheelDamage
    eWheelDamage GetWheelDamage(unsigned int wheel) const override;
    int GetNumDamagedWheels() const override;
    void DamageWheel(unsigned int wheel) override;

    // The time left before a punctured tyre blows. It is 0 for an intact or a blown tyre too, so
    // GetTireDamage() is needed to tell them apart.
    float GetBlowOutTime(unsigned int wheel) const { return wheel < 4 ? mBlowOutTimes[wheel] : 0.0f; }

private:
    IChassis *mChassis;
    // A countdown has a meaning only while the same wheel is marked as punctured in mTireDamage.
    float mBlowOutTimes[4];
    uint8_t mTireDamage[4];
    uint8_t mWheelDamage[4];
};

// Checks its attitude in a task of its own and not in OnTaskSimulate(), so the check runs at a
// lower rate than the simulation can.
class DamageCopCar : public DamageVehicle {
public:
    explicit DamageCopCar(const BehaviorParams &bp);
    ~DamageCopCar() override;

    // The factory function of "DamageCopCar".
    static Behavior *Construct(const BehaviorParams &bp);

    bool OnTask(HSIMTASK task, float dT) override;
    void ResetDamagePrivate() override;
    void OnImpact(const UMath::Vector3 &arm, const UMath::Vector3 &normal, float impulse, float speed,
                  const Attrib::Collection *surface, ISimable *other) override;

    // Expects the time since the previous check, because it adds dT to the time spent on the roof.
    void CheckUpright(float dT);
    float GetFlippedOver() const { return mFlippedOver; }

private:
    // Unbroken time on the roof so far, back to 0 as soon as a check finds the car upright.
    float mFlippedOver;
    // A default handle means there is no task to remove.
    HSIMTASK mThinkTask;
};
