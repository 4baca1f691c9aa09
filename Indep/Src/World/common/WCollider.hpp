#pragma once
// A cache of the world collision data around a moving thing: a spherical
// region and the instances, triangles, barriers and objects found for it.
// Shared by world ID and reference counted; at most 256 exist.

#include <cstdint>
#include <map>

#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"
#include "World/common/WCollision.hpp"

class WCollider : public UTL::Listable<WCollider, 256> {
public:
    enum eColliderShape : uint32_t { kColliderShape_Sphere = 0, kColliderShape_Cylinder = 1 };
    enum : uint32_t { kBarriers = 0x4, kInstances = 0x8, kObjects = 0x10, kAll = 0x1C };

    // The collider of that ID with one more reference, or a new one; null
    // (with a message) when 256 exist.
    static WCollider *Create(uint32_t worldID, eColliderShape shape, uint32_t typeMask,
                             uint32_t exclusionMask);
    // Null for ID 0 or when there is none.
    static WCollider *Get(uint32_t worldID);
    // Drops one reference; the last deletes it. Null is ignored.
    static void Destroy(WCollider *collider);

    void Refresh(const UMath::Vector3 &pt, float radius, bool predictiveSizing);
    void Clear();
    void EmptyLists(uint32_t mask);
    void ClearLists(uint32_t mask) { EmptyLists(mask); }
    void ReserveLists(uint32_t mask);
    bool IsEmpty() const { return fInstanceCacheList.empty() && fBarrierList.empty(); }
    bool Validate() const { return fRegionInitialized; }
    uint32_t GetUpdateMask(const UMath::Vector3 &pt, float radius) const;
    bool InRegion(const UMath::Vector3 &pt, float radius) const;
    void PrepareRegion(uint32_t mask);
    static void InvalidateIntersectingColliders(const UMath::Vector4 &posRad);
    static void InvalidateAllCachedData();

    const WCollisionInstanceCacheList &GetInstanceList() const { return fInstanceCacheList; }
    const WCollisionBarrierList &GetBarrierList() const { return fBarrierList; }
    const WCollisionTriList &GetTriList() const { return fTriList; }
    const WCollisionObjectList &GetObbList() const { return fObbList; }
    uint32_t GetTypeMask() const { return fTypeMask; }
    void SetExclusions(uint32_t mask) { fExclusionFlags = mask; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    UMath::Vector3 fRequestedPosition;
    float fRequestedRadius;
    UMath::Vector3 fLastRequestedPosition;
    float fLastRequestedRadius;
    UMath::Vector3 fPosition;
    float fRadius;
    UMath::Vector3 fLastRefreshedPosition;
    WCollisionInstanceCacheList fInstanceCacheList;
    WCollisionBarrierList fBarrierList;
    WCollisionTriList fTriList;
    WCollisionObjectList fObbList;
    bool fRegionInitialized;
    eColliderShape fColliderShape;
    uint32_t fTypeMask;
    uint32_t fRefCount;
    uint32_t fWorldID;
    uint32_t fExclusionFlags;

    static std::map<uint32_t, WCollider *> &fWuidMap();

private:
    WCollider(uint32_t worldID, eColliderShape shape, uint32_t typeMask, uint32_t exclusionMask);
    ~WCollider();
    void CalcNewRegionSizeFromRequested(const UMath::Vector3 &pt, float r);
};
