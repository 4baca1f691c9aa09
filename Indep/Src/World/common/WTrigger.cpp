#include "World/common/WTrigger.hpp"

#include "eventsys/EventData.hpp"
#include "eventsys/EventSys.hpp"

void WTrigger::FireEvents(HSIMABLE hSimable) {
    if (EventSys::StaticData *event = fEvent.get()) {
        EventSys::DynamicData d{};
        d.fPosition = UMath::Vector4(fPosRadius.x, fPosRadius.y, fPosRadius.z, 1.0f);
        d.fTrigger = this;
        d.fTriggerStimulus = 0;
        d.fhSimable = hSimable;
        EventSys::FireEvent(event, &d, false);
    }
    if (fFlags & kTriggerFlag_OneShot)
        Disable();
}
