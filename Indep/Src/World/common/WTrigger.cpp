#include "World/common/WTrigger.hpp"

#include "eventsys/EventData.hpp"
#include "eventsys/EventSys.hpp"

#include <cmath>

WTrigger::WTrigger(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions,
                   EventSys::StaticData *event, unsigned int flags)
    : WTrigger() {
    fFlags = flags & 0xFFFFFFu;
    fEvent.set(event);
    UpdateBox(matrix, dimensions);
}

void WTrigger::UpdateBox(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions) {
    fMatRow0Width = UMath::Vector4(matrix.v0.x, matrix.v0.y, matrix.v0.z, dimensions.x * 2.0f);
    fHeight = dimensions.y * 2.0f;
    fMatRow2Length = UMath::Vector4(matrix.v2.x, matrix.v2.y, matrix.v2.z, dimensions.z * 2.0f);
    const float radius =
        std::sqrt(dimensions.x * dimensions.x + dimensions.y * dimensions.y + dimensions.z * dimensions.z);
    fPosRadius = UMath::Vector4(matrix.v3.x, matrix.v3.y, matrix.v3.z, radius);
}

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
