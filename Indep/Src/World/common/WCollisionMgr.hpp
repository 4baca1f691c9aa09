#pragma once
// Queries against the static world's collision data.

#include <cstdint>

#include "UMath/UMath.hpp"

struct WorldCollisionInfo {
    UMath::Vector4 fCollidePt;
    UMath::Vector4 fNormal;
    const void *fBle;
    const void *fObj;
    float fDist;
    uint16_t fAnimated;
    uint16_t fType;
    uint32_t fPad;
    const void *fCInst;
    const void *pWorldGeom;
    const void *pUserGeom;
};

class WCollisionMgr {
public:
    static constexpr float kRigorousReach = 1000.0f;
    WCollisionMgr(uint32_t surfaceExclusionMask, uint32_t primitiveMask)
        : fSurfaceExclusionMask(surfaceExclusionMask), fPrimitiveMask(primitiveMask) {}

    // True on a hit of the segment (two points) with the static world.
    bool CheckHitWorld(const UMath::Vector4 *segment, WorldCollisionInfo &info, uint32_t flags) const;

    // The ground under a point (searched from well above it): true with its
    // height and, when asked, its up normal; false without ground there.
    bool GetWorldHeightAtPointRigorous(const UMath::Vector3 &point, float &height,
                                       UMath::Vector3 *normal) const;

    // The ground under a point: true with its height.
    bool GetWorldHeightAtPoint(const UMath::Vector3 &point, float &height, UMath::Vector3 *normal) const {
        return GetWorldHeightAtPointRigorous(point, height, normal);
    }

    // The world's collision query; none until the world collision data is loaded.
    using HitWorldFn = bool (*)(const WCollisionMgr &mgr, const UMath::Vector4 *segment,
                                WorldCollisionInfo &info, uint32_t flags);
    static void SetWorld(HitWorldFn fn);

    uint32_t fSurfaceExclusionMask;
    uint32_t fPrimitiveMask;
};
