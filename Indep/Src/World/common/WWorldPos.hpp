#pragma once
// A cached ground position: the world face under a moving point, with its
// surface. The world's ground query is a seam until the world collision is
// built.

#include <cstdint>

#include "UMath/UMath.hpp"

class WCollider;
namespace Attrib {
class Collection;
}

class WWorldPos {
public:
    // No face, counts 0, the null surface.
    explicit WWorldPos(float yOffset = 0.025f);

    // Looks for the ground face under the point, from fYOffset above it.
    void FindClosestFace(const UMath::Vector3 &point, bool quitIfOnSameFace);
    bool OnValidFace() const { return fFaceValid != 0; }
    // The face plane's height at the point; false without a valid face or on a vertical face.
    bool HeightAtPoint(const UMath::Vector3 &point, float &height) const;
    // The face's unit up normal, its y at most 0.9999; (0, 1, 0) for a degenerate face.
    UMath::Vector3 GetUpNormal() const;

    // Searches again; plane gets the face's up normal and, in w, the
    // distance from the point up to the face's plane. Without a face: the
    // null surface, and false with plane.w = -1 unless keepLast keeps the
    // previous face.
    bool Update(const UMath::Vector3 &point, UMath::Vector4 &plane, bool flag, const WCollider *collider,
                bool keepLast);

    // The world's ground query: the face (three corners) under a point and
    // its surface (left as the null surface when the ground has none).
    using GroundFn = bool (*)(const UMath::Vector3 &point, float yOffset, UMath::Vector3 face[3],
                              const Attrib::Collection **surface);
    static void SetGround(GroundFn fn);

    UMath::Vector3 fFace[3];
    uint16_t fFaceValid : 1;
    uint16_t fMissCount : 15;
    uint16_t fUsageCount;
    float fYOffset;
    const Attrib::Collection *fSurface;
};
