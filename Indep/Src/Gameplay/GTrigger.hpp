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

    void Enable(bool enable);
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
