#include "World/common/WCollider.hpp"

#include "Nokra/FastMem.hpp"

void *WCollider::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "WCollider");
}

void WCollider::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "WCollider");
}

WCollider::WCollider(uint32_t worldID, eColliderShape shape, uint32_t typeMask, uint32_t exclusionMask)
    : fRequestedPosition(0.0f, 0.0f, 0.0f), fRequestedRadius(0.0f), fPosition(0.0f, 0.0f, 0.0f),
      fRadius(0.0f), fRegionInitialized(false), fColliderShape(shape), fTypeMask(typeMask), fRefCount(1),
      fWorldID(worldID), fExclusionFlags(exclusionMask) {}

WCollider *WCollider::Get(uint32_t worldID) {
    if (worldID == 0)
        return nullptr;
    for (WCollider *c : GetList())
        if (c->fWorldID == worldID)
            return c;
    return nullptr;
}

WCollider *WCollider::Create(uint32_t worldID, eColliderShape shape, uint32_t typeMask,
                             uint32_t exclusionMask) {
    if (WCollider *shared = Get(worldID)) {
        ++shared->fRefCount;
        return shared;
    }
    if (Count() >= GetList().GetMaxCapacity())
        return nullptr;
    return new WCollider(worldID, shape, typeMask, exclusionMask);
}

void WCollider::Destroy(WCollider *collider) {
    if (!collider || --collider->fRefCount != 0)
        return;
    collider->Clear();
    delete collider;
}

void WCollider::Refresh(const UMath::Vector3 &, float, bool) {
    // No world collision data yet: the region stays empty.
}

void WCollider::Clear() {
    fRegionInitialized = false;
}
