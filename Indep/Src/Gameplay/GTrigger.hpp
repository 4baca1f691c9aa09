#pragma once
// Gameplay triggers: volumes in the world that tell gameplay which simulated
// objects are inside them.

#include <vector>

#include "Gameplay/GRuntimeInstance.hpp"
#include "UMath/UMath.hpp"
#include "World/common/WTrigger.hpp"

class AcidEffect;
class GIcon;
class ISimable;

class GTrigger : public GRuntimeInstance {
public:
    static constexpr GameplayObjType kType = kGameplayObjType_Trigger;
    // Kinds of report from the world trigger.
    enum { kStimulus_Enter = 1, kStimulus_Exit = 2 };
    // Bits of GRuntimeInstance::mFlags.
    enum : uint16_t {
        kFlag_EffectsHeldOff = 0x8,
        kFlag_OnGround = 0x10,
        kFlag_SpeedTrap = 0x100,
        kFlag_Engage = 0x200,
        kFlag_FinishLine = 0x400,
        kFlag_TimeBonus = 0x800,
        kFlag_Marked1000 = 0x1000,
        kFlag_CarLotGate = 0x2000,
        kFlag_CustomShopGate = 0x4000,
        kFlag_SafehouseGate = 0x8000,
    };

    explicit GTrigger(uint32_t collectionKey);
    ~GTrigger() override;
    GameplayObjType GetType() const override { return kType; }

    // The world trigger reported the object inside (1) or gone (2).
    void NotifySimableTrigger(ISimable *simable, int stimulus);
    // Forgets every object inside.
    void Reset() { mSimObjInside.clear(); }
    bool IsInside(const ISimable *simable) const;
    bool IsAnythingInside() const { return !mSimObjInside.empty(); }
    void MarkAsInside(ISimable *simable);
    void MarkAsOutside(const ISimable *simable);
    // The world trigger's centre, in simulation axes.
    void GetPosition(UMath::Vector3 &position) const;

    // Adds the world trigger to the world's collision assets, or takes it out.
    void Enable(bool enable);
    bool IsEnabled() const { return mEnabled; }
    bool IsInWorld() const { return mTriggerEnabled; }
    void ShowIcon();
    void HideIcon();
    void EnableParticleEffects(bool enable);
    // An effect of the named emitter group at a point (simulation axes),
    // handed to the emitter system disabled; null when none is made.
    AcidEffect *CreateParticleEffect(const char *name, const UMath::Vector3 &position);
    void CreateAllParticleEffects();
    void ClearParticleEffects();
    // Made again where they belong (after the effect system reloads, and
    // around cinematics).
    void RefreshParticleEffects();
    // The one or two flare points; ground heights only for a trigger placed
    // on the ground, and true only when that one found every height.
    bool GetParticlePositions(UMath::Vector3 &a, UMath::Vector3 &b) const;
    static void NotifyAcidEffectDelete(void *trigger, AcidEffect *effect);
    // A track section's collision came or went.
    static void NotifyCollisionPackLoaded(int section, bool loaded);
    // Back to roaming: no finish-line or checkpoint flares stay.
    static void RemoveAllRaceEffects();
    void Disable() { Enable(false); }
    // Activities that want the trigger enabled hold one reference each.
    void AddActivationReference();
    void RemoveActivationReference();

    WTrigger mWorldTrigger;
    UMath::Vector3 mDirection;
    bool mTriggerEnabled;
    std::vector<ISimable *> mSimObjInside;
    uint32_t mTriggerEventData[4];
    AcidEffect *mParticleEffect[2];
    GIcon *mIcon;
    bool mEnabled;
    int mActivationReferences;
};
