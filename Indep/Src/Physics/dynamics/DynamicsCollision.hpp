#pragma once
// The shape record of the contact tests: an oriented box or a sphere in the
// world, with the displacement it made this step and room for one contact.
// The tests decide the contact face from where the shapes were at the start
// of the step, so a fast thin box is given the face it came through.

#include <cstdint>

#include "Sim/common/SimCollision.hpp"
#include "UMath/UMath.hpp"

namespace Dynamics {
namespace Collision {

class Geometry {
public:
    typedef bool (*IntersectionAlgo)(const Geometry *a, const Geometry *b, Geometry *result);

    Geometry() : mShape(Sim::Collision::SHAPE_UNKNOWN) {}
    Geometry(const UMath::Matrix4 &orient, const UMath::Vector3 &position, const UMath::Vector3 &dimension,
             Sim::Collision::Shape shape, const UMath::Vector3 &delta) {
        Set(orient, position, dimension, shape, delta);
    }

    void Set(const UMath::Matrix4 &orient, const UMath::Vector3 &position, const UMath::Vector3 &dimension,
             Sim::Collision::Shape shape, const UMath::Vector3 &delta);
    // Moves the shape by a correction made in this step.
    void Move(const UMath::Vector3 &deltaP);

    // True when the shapes touch or overlap; the contact goes into result,
    // which is a or b. The normal points from the other shape towards result.
    static bool FindIntersection(const Geometry *a, const Geometry *b, Geometry *result);
    static bool BoxVsBox(const Geometry *a, const Geometry *b, Geometry *result);
    static bool SphereVsBox(const Geometry *sphere, const Geometry *box, Geometry *result);
    static bool BoxVsSphere(const Geometry *box, const Geometry *sphere, Geometry *result);
    static bool SphereVsSphere(const Geometry *a, const Geometry *b, Geometry *result);

    Sim::Collision::Shape GetShape() const { return static_cast<Sim::Collision::Shape>(mShape); }

    UMath::Vector4 mPosition;
    UMath::Vector4 mNormal[3]; // the box axes
    UMath::Vector4 mExtent[3]; // each axis times its half size
    UMath::Vector4 mCollision_point;
    UMath::Vector4 mCollision_normal;
    UMath::Vector3 mDimension;
    uint16_t mShape;
    uint16_t mPenetratesOther; // 1: the contact point lies on this shape
    UMath::Vector3 mDelta;
    float mOverlap; // negative: penetration; -100000: no result

    static constexpr float kNoOverlap = -100000.0f;

private:
    void ClearResult();
};

} // namespace Collision
} // namespace Dynamics
