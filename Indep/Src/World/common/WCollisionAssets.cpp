#include "World/common/WCollisionAssets.hpp"

#include "Nokra/bPrintf.hpp"

WCollisionAssets &WCollisionAssets::Get() {
    static constinit WCollisionAssets assets;
    return assets;
}

bool WCollisionAssets::AddTrigger(WTrigger *trigger) {
    if (!trigger || HasTrigger(trigger))
        return trigger != nullptr;
    if (mTriggers.full()) {
        bPrintf("World: trigger refused: the trigger set holds %u\n",
                static_cast<unsigned>(kMaxDynamicTriggers));
        return false;
    }
    mTriggers.push_back(trigger);
    return true;
}

void WCollisionAssets::RemoveTrigger(WTrigger *trigger) {
    mTriggers.erase_value(trigger);
}

bool WCollisionAssets::HasTrigger(const WTrigger *trigger) const {
    for (WTrigger *t : mTriggers)
        if (t == trigger)
            return true;
    return false;
}
