#pragma once
// Free geometric helpers of the world queries and ground positions. Y is
// up; horizontal means the XZ plane.

#include "UMath/UMath.hpp"

namespace WWorldMath {

// Two segments (start, end) crossing in the horizontal plane; the crossing
// point on line 1, its height interpolated, when asked.
bool SegmentIntersect(const UMath::Vector4 *line1, const UMath::Vector4 *line2, UMath::Vector4 *intersectPt);
// Nearest point of the infinite line p0-p1 in the horizontal plane (y 0).
void NearestPointLine2D3(const UMath::Vector3 &pt, const UMath::Vector3 &p0, const UMath::Vector3 &p1,
                         UMath::Vector3 &nearPt);
float GetPlaneY(const UMath::Vector3 &normal, const UMath::Vector3 &pointOnPlane,
                const UMath::Vector3 &testPoint);
// Writes t and the point whenever the segment is not parallel to the plane;
// true when 0 <= t <= 1.
bool IntersectSegPlane(const UMath::Vector3 &p1, const UMath::Vector3 &p2, const UMath::Vector3 &ptOnPlane,
                       const UMath::Vector3 &normal, UMath::Vector3 &intersectionPt, float &t);
// The frame in which the segment runs along Y from the start; false for a
// segment shorter than 0.0001 on every axis.
bool MakeSegSpaceMatrix(const UMath::Vector3 &startPt, const UMath::Vector3 &endPt, UMath::Matrix4 &mat);

} // namespace WWorldMath
