#pragma once
// The effects behaviours: the collisions of a simulated object turned into
// world effects, a one-shot effect per hard hit and one looping scrape effect
// that follows the object while it slides along something. The effect comes
// from the owner's effect tables, per surface, most specific surface first.

#include "AttribSys/AttribSys.hpp"
#include "Physics/Behavior.hpp"
#include "Sim/common/SimCollision.hpp"
#include "UMath/UMath.hpp"

class IChassis;
class SimSurface;
struct EffectLinkageRecord;

namespace Sim {
class Effect;
}

// The last search of one kind of table, kept while the owner's
// collection, the table and the surface stay the same.
class EffectLookup {
public:
    // An entry whose surface is "default" serves every surface.
    static constexpr Attrib::Key kDefaultSurface = 0xEEC2271Au;

    // The first entry of the table for that surface key, or null.
    static const EffectLinkageRecord *Find(Attrib::Key key, const Attrib::Attribute &table);
    // The effect of that surface in the owner's table; null for none.
    const Attrib::Collection *Select(const Attrib::Instance &owner, Attrib::Key table,
                                     const SimSurface &surface);

    Attrib::RefSpec mEffect;
    Attrib::Key mSourceKey = 0;
    Attrib::Key mDataKey = 0;
    Attrib::Key mSurfaceKey = 0;
    float mMinSpeed = 0.0f;
    float mMaxSpeed = 0.0f;

private:
    void Take(const EffectLinkageRecord &entry);
};

class Effects : public Behavior, public Sim::Collision::IListener {
public:
    // Keys of the effect tables.
    static constexpr Attrib::Key kOnHitWorld = 0xE3167336u;
    static constexpr Attrib::Key kOnScrapeWorld = 0x7100960Cu;
    static constexpr Attrib::Key kOnHitObject = 0x18915735u;
    static constexpr Attrib::Key kOnScrapeObject = 0xDACB1C11u;
    static constexpr Attrib::Key kOnHitGround = 0xD9C6CDFDu;
    static constexpr Attrib::Key kOnScrapeGround = 0xDB823931u;
    static constexpr Attrib::Key kOnBottomOut = 0x31047EBCu;
    static constexpr Attrib::Key kOnBottomScrape = 0xFC03AD6Au;
    static constexpr Attrib::Key kOnDetached = 0xD177BDAAu;

    explicit Effects(const BehaviorParams &bp);
    ~Effects() override;

    void Reset() override;
    void OnTaskSimulate(float dT) override;
    void OnPause() override;
    void OnCollision(const Sim::Collision::Info &info) override;

    virtual void OnHitWorld(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                            const UMath::Vector3 &closingVel, const UMath::Vector3 &normal);
    virtual void OnScrapeWorld(const SimSurface &surface, const UMath::Vector3 &position,
                               const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal);
    virtual void OnHitObject(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                             const UMath::Vector3 &closingVel, const UMath::Vector3 &normal, HSIMABLE other);
    virtual void OnScrapeObject(const SimSurface &surface, const UMath::Vector3 &position,
                                const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal,
                                HSIMABLE other);
    virtual void OnHitGround(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                             const UMath::Vector3 &closingVel, const UMath::Vector3 &normal);
    virtual void OnScrapeGround(const SimSurface &surface, const UMath::Vector3 &position,
                                const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal);

    // True when an effect was fired or updated.
    bool DoHit(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
               const UMath::Vector3 &closingVel, const UMath::Vector3 &normal, Attrib::Key table,
               HSIMABLE other);
    bool DoScrape(const SimSurface &surface, const UMath::Vector3 &position, const UMath::Vector3 &slidingVel,
                  const UMath::Vector3 &normal, Attrib::Key table, HSIMABLE other);

    const Sim::Effect *GetScrape() const { return mScrape; }
    float GetScrapeTimeOut() const { return mScrapeTimeOut; }

protected:
    EffectLookup mHitEffects;
    EffectLookup mScrapeEffects;
    Sim::Effect *mScrape;
    float mScrapeTimeOut;
};

class EffectsVehicle : public Effects {
public:
    using Effects::Effects;
    static Behavior *Construct(const BehaviorParams &bp) { return new EffectsVehicle(bp); }
};

// Adds the effects of the underside on the ground.
class EffectsCar : public EffectsVehicle {
public:
    explicit EffectsCar(const BehaviorParams &bp);
    static Behavior *Construct(const BehaviorParams &bp) { return new EffectsCar(bp); }

    void OnBehaviorChange(const UCrc32 &mechanic) override;
    void OnHitGround(const SimSurface &surface, float impulse, const UMath::Vector3 &position,
                     const UMath::Vector3 &closingVel, const UMath::Vector3 &normal) override;
    void OnScrapeGround(const SimSurface &surface, const UMath::Vector3 &position,
                        const UMath::Vector3 &slidingVel, const UMath::Vector3 &normal) override;

private:
    // Where the underside meets the ground, when the contact is the underside.
    bool Underside(const UMath::Vector3 &position, const UMath::Vector3 &normal, UMath::Vector3 &at) const;

    IChassis *mChassis;
};

class EffectsPlayer : public EffectsCar {
public:
    using EffectsCar::EffectsCar;
    static Behavior *Construct(const BehaviorParams &bp) { return new EffectsPlayer(bp); }
};

class EffectsFragment : public Effects {
public:
    using Effects::Effects;
    static Behavior *Construct(const BehaviorParams &bp) { return new EffectsFragment(bp); }
};
