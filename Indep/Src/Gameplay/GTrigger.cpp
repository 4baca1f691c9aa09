#include "Gameplay/GTrigger.hpp"

#include <algorithm>

#include "Generated/Messages/MTriggerEnter.hpp"
#include "Generated/Messages/MTriggerExit.hpp"
#include "Generated/Messages/MTriggerInside.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "eventsys/EventHash.hpp"

namespace {
// Attribute: the trigger posts MTriggerExit when something leaves it.
const uint32_t kFireOnExitKey = Attrib::StringToKey("FireOnExit");
} // namespace

GTrigger::GTrigger(uint32_t collectionKey)
    : GRuntimeInstance(collectionKey, kType), mWorldTrigger(), mDirection(0.0f, 0.0f, 1.0f),
      mTriggerEnabled(false), mTriggerEventData{}, mParticleEffect{}, mIcon(nullptr), mEnabled(false),
      mActivationReferences(0) {
    mSimObjInside.reserve(8);
}

GTrigger::~GTrigger() {
    mWorldTrigger.fEvent.set(nullptr);
}

bool GTrigger::IsInside(const ISimable *simable) const {
    return std::find(mSimObjInside.begin(), mSimObjInside.end(), simable) != mSimObjInside.end();
}

void GTrigger::MarkAsInside(ISimable *simable) {
    if (!IsInside(simable))
        mSimObjInside.push_back(simable);
}

void GTrigger::MarkAsOutside(const ISimable *simable) {
    auto it = std::find(mSimObjInside.begin(), mSimObjInside.end(), simable);
    if (it != mSimObjInside.end())
        mSimObjInside.erase(it);
}

void GTrigger::GetPosition(UMath::Vector3 &position) const {
    position =
        UMath::Vector3(mWorldTrigger.fPosRadius.x, mWorldTrigger.fPosRadius.y, mWorldTrigger.fPosRadius.z);
}

void GTrigger::NotifySimableTrigger(ISimable *simable, int stimulus) {
    if (!simable)
        return;
    const EventSys::Hash32 port("Gameplay");
    const GCollectionKey self(this);
    if (stimulus == kStimulus_Exit) {
        MarkAsOutside(simable);
        if (GetFlag(kFireOnExitKey))
            MTriggerExit(self, simable->GetInstanceHandle()).Post(port);
    } else if (stimulus == kStimulus_Enter) {
        if (!IsInside(simable)) {
            mSimObjInside.push_back(simable);
            MTriggerEnter(self, simable->GetInstanceHandle()).Post(port);
        }
        MTriggerInside(self, simable->GetInstanceHandle()).Post(port);
    }
}

// Placing the trigger in the world comes with the trigger's world side; here
// the flag alone says whether it is enabled.
void GTrigger::Enable(bool enable) {
    mEnabled = enable;
}

void GTrigger::AddActivationReference() {
    ++mActivationReferences;
    if (!mEnabled)
        Enable(true);
}

void GTrigger::RemoveActivationReference() {
    if (mActivationReferences < 1) {
        Disable();
        return;
    }
    if (--mActivationReferences == 0)
        Disable();
}
