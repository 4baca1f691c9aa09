#pragma once
// A cached ground position: the world face under a moving point, kept with
// its surface between frames, so the search runs again only when the point
// leaves the face's outline.

#include <cstdint>

#include "UMath/UMath.hpp"
#include "World/common/WCollision.hpp"

class WCollider;
namespace Attrib {
class Collection;
}

class WWorldPos {
public:
    explicit WWorldPos(float yOffset = 0.025f);

    // Refreshes the face under pos and writes its plane into dest (up normal,
    // and in w the distance from pos up to the plane).
    bool Update(const UMath::Vector3 &pos, UMath::Vector4 &dest, bool usecache, const WCollider *collider,
                bool keep_valid);
    bool FindClosestFace(const WCollider *collider, const UMath::Vector3 &ptRaw, bool quitIfOnSameFace);
    bool FindClosestFace(const UMath::Vector3 &ptRaw, bool quitIfOnSameFace);
    bool FindClosestFace(const WCollisionTriList &triList, const UMath::Vector3 &ipt, bool quitIfOnSameFace);
    // The face a segment crosses nearest its start; read the outcome from OnValidFace.
    void FindClosestFace(const WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt,
                         const UMath::Vector3 &endPt);
    float HeightAtPoint(const UMath::Vector3 &pt) const;

    bool OnValidFace() const { return fFaceValid != 0; }
    const Attrib::Collection *GetSurface() const { return fSurface; }
    void UNormal(UMath::Vector3 *norm) const;
    void UNormal(UMath::Vector4 *norm) const;
    const WCollisionTri &GetFace() const { return fFace; }
    bool OffEdge(const UMath::Vector3 &pt) const;
    void ForceFaceValidity() { fFaceValid = 1; }
    void SetTolerance(float yOffset) { fYOffset = yOffset; }

    WCollisionTri fFace;
    uint16_t fFaceValid : 1;
    uint16_t fMissCount : 15;
    uint16_t fUsageCount;
    float fYOffset;
    const Attrib::Collection *fSurface;

private:
    bool FindClosestFaceInternal(const WCollisionInstanceCacheList *instList, const UMath::Vector3 &ptRaw,
                                 bool quitIfOnSameFace);
    bool FindClosestFaceInternal(const WCollisionInstanceCacheList &instList, const UMath::Vector3 &pt);
    void FindSurface(const WCollisionArticle *article);
};
