/*
 * Caches the collision data near a moving thing, so that barriers and instances are searched again
 * only when a request leaves the cached sphere. Refresh asks GetUpdateMask which lists are stale,
 * empties those, places the region if all are renewed and lets PrepareRegion refill them. Create
 * and Destroy share colliders through the world ID map and a reference count. The Invalidate
 * functions clear colliders, and the next Refresh then rebuilds them.
 */
#include "World/common/WCollider.hpp"

#include <cmath>

#include "Nokra/FastMem.hpp"
#include "Nokra/bPrintf.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WWorld.hpp"

FASTMEM_CLASS_OPERATORS(WCollider)

std::map<uint32_t, WCollider *> &WCollider::fWuidMap() {
    static std::map<uint32_t, WCollider *> map;
    return map;
}

WCollider::WCollider(uint32_t worldID, eColliderShape shape, uint32_t typeMask, uint32_t exclusionMask)
    : fRequestedPosition(0.0f, 0.0f, 0.0f), fRequestedRadius(0.0f), fLastRequestedPosition(0.0f, 0.0f, 0.0f),
      fLastRequestedRadius(0.0f), fPosition(0.0f, 0.0f, 0.0f), fRadius(0.0f),
      fLastRefreshedPosition(0.0f, 0.0f, 0.0f), fRegionInitialized(false), fColliderShape(shape),
      fTypeMask(typeMask), fRefCount(1), fWorldID(worldID), fExclusionFlags(exclusionMask) {
    ReserveLists(fTypeMask);
    if (worldID != 0)
        fWuidMap()[worldID] = this;
}

// Clear returns at once for a collider that was never filled, yet the constructor has already
// reserved triangle storage, hence the separate call.
WCollider::~WCollider() {
    Clear();
    fTriList.clear_all();
}

WCollider *WCollider::Get(uint32_t worldID) {
    if (worldID == 0)
        return nullptr;
    auto it = fWuidMap().find(worldID);
    return it == fWuidMap().end() ? nullptr : it->second;
}

WCollider *WCollider::Create(uint32_t worldID, eColliderShape shape, uint32_t typeMask,
                             uint32_t exclusionMask) {
    // A shared collider keeps its own shape and masks; the arguments are ignored. ID 0 is never
    // shared, so each such call makes a new one.
    if (WCollider *shared = Get(worldID)) {
        ++shared->fRefCount;
        return shared;
    }
    if (Count() >= GetList().GetMaxCapacity()) {
        bReleasePrintf("World: collider refused: %u exist\n", static_cast<unsigned>(Count()));
        return nullptr;
    }
    return new WCollider(worldID, shape, typeMask, exclusionMask);
}

void WCollider::Destroy(WCollider *collider) {
    if (!collider || --collider->fRefCount != 0)
        return;
    // Unmapped before the delete, so that Get cannot return a dead pointer.
    auto it = fWuidMap().find(collider->fWorldID);
    if (it != fWuidMap().end() && it->second == collider)
        fWuidMap().erase(it);
    delete collider;
}

void WCollider::Clear() {
    if (!fRegionInitialized)
        return;
    EmptyLists(kAll);
    fRegionInitialized = false;
}

void WCollider::EmptyLists(uint32_t mask) {
    if (mask & kInstances) {
        fInstanceCacheList.clear();
        fTriList.clear_all();
    }
    if (mask & kBarriers)
        fBarrierList.clear();
    if (mask & kObjects)
        fObbList.clear();
}

void WCollider::ReserveLists(uint32_t mask) {
    if (mask & kInstances) {
        fInstanceCacheList.reserve(100);
        fTriList.reserve_total(8);
    }
    if (mask & kBarriers)
        fBarrierList.reserve(25);
    if (mask & kObjects)
        fObbList.reserve(25);
}

// True when the whole requested sphere lies inside the region: with radii 11 and 10 the centres
// must be less than 1 apart. A negative margin needs its own exit because squaring loses the sign.
bool WCollider::InRegion(const UMath::Vector3 &pt, float radius) const {
    const float d = fRadius - radius;
    if (d < 0.0f)
        return false;
    const float x = pt.x - fPosition.x, y = pt.y - fPosition.y, z = pt.z - fPosition.z;
    return x * x + y * y + z * z < d * d;
}

// Objects are renewed on every refresh. Type mask 0x1C gives 0x10 inside the region, and 0x1C
// outside it or before the first fill.
uint32_t WCollider::GetUpdateMask(const UMath::Vector3 &pt, float radius) const {
    uint32_t mask = fTypeMask & kObjects;
    if (!fRegionInitialized || !InRegion(pt, radius))
        mask |= fTypeMask & (kBarriers | kInstances);
    return mask;
}

void WCollider::CalcNewRegionSizeFromRequested(const UMath::Vector3 &pt, float r) {
    const UMath::Vector3 &last = fLastRefreshedPosition, &old = fLastRequestedPosition;
    const float x = pt.x - last.x, y = pt.y - last.y, z = pt.z - last.z;
    const float dist = std::sqrt(x * x + y * y + z * z);
    if (!fRegionInitialized || dist > 5.0f) {
        fPosition = pt;
        fRadius = 1.1f * r;
        return;
    }
    // The centre leads the motion by three steps and the radius grows to match: r 2 and a step of
    // 1 give radius 5.2 centred 3 ahead, which still covers the request's reach of 5.
    const float radius = 3.0f * dist + 1.1f * r;
    if (radius > 20.0f) {
        // A region centred ahead but only r wide would miss the request itself.
        fPosition = pt;
        fRadius = 1.1f * r;
        return;
    }
    fPosition = UMath::Vector3(pt.x + 3.0f * (pt.x - old.x), pt.y + 3.0f * (pt.y - old.y),
                               pt.z + 3.0f * (pt.z - old.z));
    fRadius = radius;
}

void WCollider::Refresh(const UMath::Vector3 &pt, float radius, bool predictiveSizing) {
    if (!WWorld::fgWorld || !WWorld::fgWorld->IsValid() || !WGridMaker::Grid()) {
        EmptyLists(kAll);
        return;
    }
    const uint32_t mask = GetUpdateMask(pt, radius);
    if (mask) {
        EmptyLists(mask);
        ReserveLists(mask);
        // The region moves only when every list of the type mask is refetched. In an objects-only
        // update the barriers and instances still describe the old sphere, so its centre and
        // radius must stay.
        if (mask == fTypeMask) {
            fRequestedPosition = pt;
            fRequestedRadius = radius;
            if (predictiveSizing) {
                CalcNewRegionSizeFromRequested(pt, radius);
            } else {
                fPosition = pt;
                fRadius = 1.1f * radius;
            }
        }
        PrepareRegion(mask);
    }
    // Recorded even when nothing was fetched, so the next prediction measures the movement since
    // this call.
    if (predictiveSizing) {
        fLastRefreshedPosition = pt;
        fLastRequestedPosition = pt;
        fLastRequestedRadius = radius;
    }
}

void WCollider::PrepareRegion(uint32_t mask) {
    const WCollisionMgr mgr(fExclusionFlags);
    // The barrier search takes the instance list as input, so that list is fetched first even when
    // no triangles are wanted.
    if (mask & (kBarriers | kInstances)) {
        mgr.GetInstanceList(fInstanceCacheList, fPosition, fRadius,
                            fColliderShape == kColliderShape_Cylinder);
        if (mask & kInstances)
            mgr.GetTriList(fInstanceCacheList, fPosition, fRadius, fTriList);
    }
    if (mask & kBarriers) {
        fBarrierList.reserve(21);
        mgr.GetBarrierList(fBarrierList, fInstanceCacheList, fPosition, fRadius);
    }
    if (mask & kObjects)
        mgr.GetObjectList(fObbList, fPosition, fRadius);
    fRegionInitialized = true;
}

void WCollider::InvalidateIntersectingColliders(const UMath::Vector4 &posRad) {
    for (WCollider *c : GetList()) {
        const float x = c->fPosition.x - posRad.x, y = c->fPosition.y - posRad.y,
                    z = c->fPosition.z - posRad.z;
        // Spheres that only touch are left alone: distance 5 with radii 2 and 3 clears nothing.
        if (std::sqrt(x * x + y * y + z * z) < posRad.w + c->fRadius)
            c->Clear();
    }
}

void WCollider::InvalidateAllCachedData() {
    for (WCollider *c : GetList())
        c->Clear();
}
