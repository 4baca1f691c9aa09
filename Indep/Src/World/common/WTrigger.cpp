#include "World/common/WTrigger.hpp"

#include <cmath>

#include "Nokra/FastMem.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WTriggerManager.hpp"
#include "eventsys/EventData.hpp"
#include "eventsys/EventSys.hpp"

namespace {

// The box fields of a matrix (rows 0 and 2, centre in row 3) and half extents.
void FormBox(WTrigger &t, const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions) {
    t.fMatRow0Width = UMath::Vector4(matrix.v0.x, matrix.v0.y, matrix.v0.z, dimensions.x * 2.0f);
    t.fHeight = dimensions.y * 2.0f;
    t.fMatRow2Length = UMath::Vector4(matrix.v2.x, matrix.v2.y, matrix.v2.z, dimensions.z * 2.0f);
    const float radius =
        std::sqrt(dimensions.x * dimensions.x + dimensions.y * dimensions.y + dimensions.z * dimensions.z);
    t.fPosRadius = UMath::Vector4(matrix.v3.x, matrix.v3.y, matrix.v3.z, radius);
    t.fType = kTriggerType_Undefined;
    t.fShape = kTriggerShape_Box;
}

// Only a trigger of the collision assets' set has a place in the grid: the
// grid tags are resolved through that set.
void MoveInGrid(const WTrigger &t, const UMath::Vector4 *oldPosRad, uint32_t tag) {
    WGrid *grid = WGridMaker::Grid();
    if (!grid || !WGridMaker::GridInitializedAndPopulated() || !WCollisionAssets::Get().HasTrigger(&t))
        return;
    grid->AddOrMoveDynamicElem(oldPosRad, &t.fPosRadius, WGrid_kTrigger, tag);
}

} // namespace

FASTMEM_CLASS_OPERATORS(WTrigger)

WTrigger::WTrigger(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions,
                   EventSys::StaticData *event, unsigned int flags)
    : WTrigger() {
    FormBox(*this, matrix, dimensions);
    fFlags = flags & 0xFFFFFFu;
    fEvent.set(event);
}

// The event data stays its creator's: no creator here hands over data of a
// size the trigger could give back.
WTrigger::~WTrigger() {
    // A trigger deleted by its owner leaves no tag behind to be followed.
    WCollisionAssets::Get().DropTrigger(this);
    if (WTriggerManager::fgTriggerManager)
        WTriggerManager::fgTriggerManager->DeleteRefs(this);
}

void WTrigger::UpdateBox(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions) {
    const UMath::Vector4 old = fPosRadius;
    FormBox(*this, matrix, dimensions);
    if (matrix.v1.y < 0.999f)
        fFlags = fFlags | kTriggerFlag_NonUpYVec;
    else
        fFlags = fFlags & ~static_cast<uint32_t>(kTriggerFlag_NonUpYVec);
    MoveInGrid(*this, &old, bArenaOffset(this));
}

bool WTrigger::UpdatePos(const UMath::Vector3 &newPos, uint32_t triggerInd) {
    const UMath::Vector4 old = fPosRadius;
    fPosRadius = UMath::Vector4(newPos.x, newPos.y, newPos.z, fPosRadius.w);
    MoveInGrid(*this, &old, triggerInd);
    return true;
}

void WTrigger::FireEvents(HSIMABLE hSimable) {
    // What the event does at once may remove this trigger from the world.
    const bool registered = WCollisionAssets::Get().HasTrigger(this);
    if (EventSys::StaticData *event = fEvent.get()) {
        EventSys::DynamicData d{};
        d.fPosition = UMath::Vector4(fPosRadius.x, fPosRadius.y, fPosRadius.z, 1.0f);
        d.fTrigger = this;
        d.fTriggerStimulus =
            WTriggerManager::fgTriggerManager ? WTriggerManager::fgTriggerManager->fProcessingStimulus : 0;
        d.fhSimable = hSimable;
        EventSys::FireEvent(event, &d, false);
        if (registered && !WCollisionAssets::Get().HasTrigger(this))
            return;
    }
    if (fFlags & kTriggerFlag_OneShot)
        Disable();
}

bool WTrigger::HasEvent(uint32_t eventID, EventSys::StaticData **foundEvent) const {
    EventSys::StaticData *event = fEvent.get();
    if (!event || event->fEventID.Value != eventID)
        return false;
    if (foundEvent)
        *foundEvent = event;
    return true;
}

void WTrigger::GetBoxFrame(UMath::Matrix4 &orientation, UMath::Vector3 &halfExtents) const {
    const UMath::Vector4 &x = fMatRow0Width, &z = fMatRow2Length;
    orientation.v0 = UMath::Vector4(x.x, x.y, x.z, 0.0f);
    if (fFlags & kTriggerFlag_NonUpYVec)
        orientation.v1 =
            UMath::Vector4(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x, 0.0f);
    else
        orientation.v1 = UMath::Vector4(0.0f, 1.0f, 0.0f, 0.0f);
    orientation.v2 = UMath::Vector4(z.x, z.y, z.z, 0.0f);
    orientation.v3 = UMath::Vector4(0.0f, 0.0f, 0.0f, 1.0f);
    halfExtents = UMath::Vector3(x.w * 0.5f, fHeight * 0.5f, z.w * 0.5f);
}
