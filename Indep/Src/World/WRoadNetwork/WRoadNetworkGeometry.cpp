// Geometry of single road segments: end points, curve points and
// directions, projection onto the chord, lane sides.

#include <cmath>

#include "UMath/USpline.hpp"
#include "UMath/UVector3.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"

namespace {

UMath::Vector3 Add(const UMath::Vector3 &a, const UMath::Vector3 &b) {
    return UMath::Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

// Shared scratch curves: these operations are not re-entrant.
USpline &PointSpline() {
    static USpline spline;
    return spline;
}
// Kept apart from the point curve, so working out a direction does not overwrite the curve last
// built for a point.
USpline &DirectionSpline() {
    static USpline spline;
    return spline;
}

} // namespace

// Node 0 is the start and node 1 the end. A node index outside the network gives the origin, from
// the all-zero record.
void WRoadNetwork::GetSegmentEndPoints(const WRoadSegment &segment, UMath::Vector3 &start,
                                       UMath::Vector3 &end) {
    start = GetNode(segment.fNodeIndex[0])->fPosition;
    end = GetNode(segment.fNodeIndex[1])->fPosition;
}

// This is the direction of the chord from start to end node. Handles are ignored, so on a curved
// segment it can differ from the direction of travel.
void WRoadNetwork::GetSegmentForwardVector(const WRoadSegment &segment, UMath::Vector3 &out) {
    UMath::Vector3 a, b;
    GetSegmentEndPoints(segment, a, b);
    UVector3 d = UVector3(b) - a;
    out = d.Normalize();
}

void WRoadNetwork::GetSegmentForwardVector(int segment, UMath::Vector3 &out) {
    GetSegmentForwardVector(*GetSegment(segment), out);
}

// Nodes are compared by address, so pass a pointer from GetNode and not a copy. A node that is
// neither end, or null, gives the start node.
const WRoadNode *WRoadNetwork::GetSegmentOppNode(const WRoadSegment &segment, const WRoadNode *node) {
    const WRoadNode *start = GetNode(segment.fNodeIndex[0]);
    return node == start ? GetNode(segment.fNodeIndex[1]) : start;
}

const WRoadNode *WRoadNetwork::GetSegmentOppNode(int segment, const WRoadNode *node) {
    return GetSegmentOppNode(*GetSegment(segment), node);
}

void WRoadNetwork::GetPointOnSegment(const WRoadSegment &segment, float t, UMath::Vector3 &out) {
    // Only this overload clamps. The one taking end points uses t as it is, and on a straight
    // segment t = 1.5 would land half a length past the end.
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    UMath::Vector3 a, b;
    GetSegmentEndPoints(segment, a, b);
    GetPointOnSegment(a, b, segment, t, out);
}

void WRoadNetwork::GetPointOnSegment(const UMath::Vector3 &start, const UMath::Vector3 &end,
                                     const WRoadSegment &segment, float t, UMath::Vector3 &out) {
    if (segment.IsCurved()) {
        GetSegmentCurveStep(start, end, segment, t, out);
        return;
    }
    out = UMath::Vector3(start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t,
                         start.z + (end.z - start.z) * t);
}

void WRoadNetwork::GetSegmentCurveStep(const UMath::Vector3 &start, const UMath::Vector3 &end,
                                       const WRoadSegment &segment, float t, UMath::Vector3 &out) {
    USpline &s = PointSpline();
    // Handles are offsets from their own node, so each is added to its end point before the curve
    // is built.
    s.BuildSplineEx(start, Add(start, segment.GetHandle(0)), end, Add(end, segment.GetHandle(1)));
    UMath::Vector4 p;
    s.EvaluateSpline(t, p);
    out = UMath::Vector3(p.x, p.y, p.z);
}

// On a straight segment `dir` is the unit chord direction. On a curved one it is the spline's
// tangent as evaluated, with no normalizing here.
void WRoadNetwork::GetPointAndVecOnSegment(const WRoadSegment &segment, float t, UMath::Vector3 &point,
                                           UMath::Vector3 &dir) {
    GetPointOnSegment(segment, t, point);
    if (!segment.IsCurved()) {
        GetSegmentForwardVector(segment, dir);
        return;
    }
    USpline &s = DirectionSpline();
    BuildSegmentSpline(segment, s);
    UMath::Vector4 d;
    s.EvaluateTangent(t, d);
    dir = UMath::Vector3(d.x, d.y, d.z);
}

// Builds the curve whether or not the segment is flagged curved, which lets the barrier test treat
// both kinds alike.
void WRoadNetwork::BuildSegmentSpline(const WRoadSegment &segment, USpline &spline) {
    UMath::Vector3 a, b;
    GetSegmentEndPoints(segment, a, b);
    spline.BuildSplineEx(a, Add(a, segment.GetHandle(0)), b, Add(b, segment.GetHandle(1)));
}

// Measures against the chord, so for a curved segment `closest` and the returned fraction do not
// follow the bend.
float WRoadNetwork::GetSegmentPointIntersect(const WRoadSegment &segment, const UMath::Vector3 &point,
                                             UMath::Vector3 &closest, bool clamp) {
    UMath::Vector3 a, b;
    GetSegmentEndPoints(segment, a, b);
    return GetLinePointIntersect(a, b, point, closest, clamp);
}

// Projects the point onto the line and returns how far along it lies, as a fraction. For a =
// (0,0,0), b = (10,0,0) and point (4,3,0), d is 4, `closest` is (4,0,0) and the result is 0.4.
float WRoadNetwork::GetLinePointIntersect(const UMath::Vector3 &a, const UMath::Vector3 &b,
                                          const UMath::Vector3 &point, UMath::Vector3 &closest, bool clamp) {
    UVector3 u = UVector3(b) - a;
    // The length has to be taken before Normalize, which changes `u` in place.
    const float len = u.Magnitude();
    u.Normalize();
    const UVector3 w = UVector3(point) - a;
    const float wl = w.Magnitude();
    // A point lying on `a` has no direction to divide by, so its distance along the line is set to
    // 0.
    const float d = wl > 0.0f ? wl * (u.Dot(w) / wl) : 0.0f;
    // With the line above and a point at x = 12, clamping gives b and 1.0; without it the result
    // is (12,0,0) and 1.2.
    if (clamp) {
        if (d >= len) {
            closest = b;
            return 1.0f;
        }
        if (d <= 0.0f) {
            closest = a;
            return 0.0f;
        }
    }
    closest = UVector3(a) + u * d;
    return len > 0.0f ? d / len : 0.0f;
}

bool WRoadNetwork::GetSegmentTrafficLaneRightSide(const WRoadSegment &segment, int lane) {
    const WRoadProfile *p[2];
    GetSegmentProfiles(segment, p);
    // Only the first profile is consulted. With a middle zone of 2, lanes 0 and 1 give false and
    // lane 2 gives true.
    return lane >= p[0]->fMiddleZone;
}
