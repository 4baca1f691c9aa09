#pragma once
// Oriented boxes (or spheres) of the light bodies: a quick overlap test over
// the six face axes, and contact finding for box and sphere pairs. Each axis
// is kept pre-multiplied by the half size along it (`extent`), so projecting
// a box onto an axis costs three dot products and no further multiplication.

#include <cstddef>
#include <cstdint>

#include "UMath/UMath.hpp"

class OBB {
public:
    enum eShape : uint8_t {
        BOX = 1,
        SPHERE = 2,
    };

    // Leaves everything unset: Reset makes the object a box or a sphere.
    OBB() {}
    OBB(const UMath::Vector3 &centre, float radius) { Reset(centre, radius); }

    void Reset(const UMath::Matrix4 &orientation, const UMath::Vector3 &position,
               const UMath::Vector3 &dimension);
    void Reset(const UMath::Vector3 &centre, float radius);

    // Face axes only: boxes apart only along an edge-edge axis count as
    // overlapping. Contact fields are filled only when a sphere is involved.
    bool CheckOBBOverlap(OBB *other);
    bool CheckOBBOverlapAndFindIntersection(OBB *other);

    // Each writes its contact into result; the normal points from result
    // toward the other object.
    static bool BoxVsBox(OBB *a, OBB *b, OBB *result);
    static bool SphereVsBox(OBB *sphere, OBB *box, OBB *result);
    static bool SphereVsSphere(OBB *a, OBB *b, OBB *result);

    const UMath::Vector4 &GetPosition() const { return position; }
    const UMath::Vector4 &GetCollisionPoint() const { return collision_point; }
    const UMath::Vector4 &GetCollisionNormal() const { return collision_normal; }
    const float *GetDimension() const { return dimension; }
    float GetPenetrationDepth() const { return penetration_depth; }
    // The axes as rows 0-2, no translation.
    void GetOrientation(UMath::Matrix4 &orientation) const;
    eShape GetShape() const { return shape; }

    static void *operator new(std::size_t size) noexcept;
    static void operator delete(void *p, std::size_t size);

    UMath::Vector4 position;
    UMath::Vector4 normal[3];
    UMath::Vector4 extent[3];
    UMath::Vector4 collision_point;
    UMath::Vector4 collision_normal;
    union {
        float penetration_depth;
        float best_projected_interval;
    };
    eShape shape;
    float dimension[4];
};
