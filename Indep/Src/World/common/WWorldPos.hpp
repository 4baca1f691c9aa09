#pragma once
// A cached ground probe: the world face under a point.

#include <cstdint>

#include "UMath/UMath.hpp"

class WWorldPos {
public:
    explicit WWorldPos(float yOffset, const void *surface = nullptr)
        : fFaceValid(0), fMissCount(0), fUsageCount(0), fYOffset(yOffset), fSurface(surface) {
        fFace[0] = fFace[1] = fFace[2] = UMath::Vector3(0, 0, 0);
    }

    // Caches the ground face under the point.
    void FindClosestFace(const UMath::Vector3 &point, bool quitIfOnSameFace);
    bool OnValidFace() const { return fFaceValid != 0; }
    // The face plane's height at the point; false without a valid face or on a vertical face.
    bool HeightAtPoint(const UMath::Vector3 &point, float &height) const;

    // The world's ground query: the face (three corners) under a point.
    using GroundFn = bool (*)(const UMath::Vector3 &point, float yOffset, UMath::Vector3 face[3]);
    static void SetGround(GroundFn fn);

    UMath::Vector3 fFace[3];
    uint16_t fFaceValid : 1;
    uint16_t fMissCount : 15;
    uint16_t fUsageCount;
    float fYOffset;
    const void *fSurface;
};
