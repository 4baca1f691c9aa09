#pragma once
// A cache of the world collision data around a moving thing, shared by
// world ID and reference counted. Until the world's collision data is
// built a region holds nothing, so every collider stays empty.

#include <cstdint>

#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

class WCollider : public UTL::Listable<WCollider, 256> {
public:
    enum eColliderShape : uint32_t { kColliderShape_Sphere = 0, kColliderShape_Cylinder = 1 };

    // The collider of that ID with one more reference, or a new one; null
    // when 256 exist.
    static WCollider *Create(uint32_t worldID, eColliderShape shape, uint32_t typeMask,
                             uint32_t exclusionMask);
    // Null for ID 0 or when there is none.
    static WCollider *Get(uint32_t worldID);
    // Drops one reference; the last deletes it.
    static void Destroy(WCollider *collider);

    void Refresh(const UMath::Vector3 &pt, float radius, bool predictiveSizing);
    void Clear();
    bool IsEmpty() const { return true; }
    bool Validate() const { return fRegionInitialized; }
    void SetExclusions(uint32_t mask) { fExclusionFlags = mask; }
    uint32_t GetTypeMask() const { return fTypeMask; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    UMath::Vector3 fRequestedPosition;
    float fRequestedRadius;
    UMath::Vector3 fPosition;
    float fRadius;
    bool fRegionInitialized;
    eColliderShape fColliderShape;
    uint32_t fTypeMask;
    uint32_t fRefCount;
    uint32_t fWorldID;
    uint32_t fExclusionFlags;

private:
    WCollider(uint32_t worldID, eColliderShape shape, uint32_t typeMask, uint32_t exclusionMask);
    ~WCollider() = default;
};
