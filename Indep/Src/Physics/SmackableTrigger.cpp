/*
 * Places a world trigger around a prop model and keeps the event record that goes with it. The
 * constructor builds the trigger in pool memory, registers it with the collision assets and
 * enables it; the destructor undoes this in reverse. The record is a member whose address is given
 * to the trigger, so the two are tied together for the trigger's whole life.
 */
#include "Nokra/FastMem.hpp"
#include "Physics/Explosion.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/common/WTrigger.hpp"

// Being noexcept, a null result makes the new expression yield null without running the
// constructor, so callers must check for it.
void *SmackableTrigger::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "SmackableTrigger");
}

void SmackableTrigger::operator delete(void *p, std::size_t size) {
    gFastMem.Free(p, static_cast<uint32_t>(size), "SmackableTrigger");
}

SmackableTrigger::SmackableTrigger(HMODEL model, const UMath::Matrix4 &matrix,
                                   const UMath::Vector3 &dimensions, unsigned int flags)
    : mTrigger(nullptr), mEventData{} {
    mEventData.fEventID = kEventID;
    // If this allocation fails mTrigger stays null: the placement is still stored, firing and
    // enabling do nothing, and IsEnabled reports false.
    void *at = gFastMem.Alloc(sizeof(WTrigger), "WTrigger");
    if (at) {
        mTrigger = ::new (at) WTrigger(
            matrix, dimensions, reinterpret_cast<EventSys::StaticData *>(&mEventData), flags | kTriggerFlags);
        WCollisionAssets::Get().AddTrigger(mTrigger);
        mTrigger->UpdateBox(matrix, dimensions);
    }
    mEventData.fModel = static_cast<uint32_t>(model);
    StorePlacement(matrix);
    Enable();
}

SmackableTrigger::~SmackableTrigger() {
    if (!mTrigger)
        return;
    // The event pointer is cleared and the trigger unregistered while it is still a live object.
    // Placement new then requires the explicit destructor call before the memory goes back to the
    // pool.
    mTrigger->fEvent.set(nullptr);
    WCollisionAssets::Get().RemoveTrigger(mTrigger);
    mTrigger->~WTrigger();
    gFastMem.Free(mTrigger, sizeof(WTrigger), "WTrigger");
    mTrigger = nullptr;
}

void SmackableTrigger::StorePlacement(const UMath::Matrix4 &matrix) {
    UMath::Vector4 q;
    UMath::Matrix4ToQuaternion(matrix, q);
    mEventData.fOrientation[0] = q.x;
    mEventData.fOrientation[1] = q.y;
    mEventData.fOrientation[2] = q.z;
    mEventData.fOrientation[3] = q.w;
    mEventData.fPosition[0] = matrix.v3.x;
    mEventData.fPosition[1] = matrix.v3.y;
    mEventData.fPosition[2] = matrix.v3.z;
}

void SmackableTrigger::Fire() {
    if (mTrigger)
        mTrigger->FireEvents(HSIMABLE{});
}

void SmackableTrigger::Enable() {
    if (mTrigger)
        mTrigger->Enable();
}

void SmackableTrigger::Disable() {
    if (mTrigger)
        mTrigger->Disable();
}

bool SmackableTrigger::IsEnabled() const {
    return mTrigger && mTrigger->IsEnabled();
}

void SmackableTrigger::GetObjectMatrix(UMath::Matrix4 &out) const {
    const UMath::Vector4 q(mEventData.fOrientation[0], mEventData.fOrientation[1], mEventData.fOrientation[2],
                           mEventData.fOrientation[3]);
    UMath::QuaternionToMatrix4(q, out);
    out.v3 = UMath::Vector4(mEventData.fPosition[0], mEventData.fPosition[1], mEventData.fPosition[2], 1.0f);
}

// The dimensions go only to the trigger's box; the record keeps just orientation and position,
// which GetObjectMatrix turns back into a matrix.
void SmackableTrigger::Move(const UMath::Matrix4 &matrix, const UMath::Vector3 &dimensions) {
    if (mTrigger)
        mTrigger->UpdateBox(matrix, dimensions);
    StorePlacement(matrix);
}
