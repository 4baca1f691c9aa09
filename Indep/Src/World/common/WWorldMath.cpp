/*
 * Solves small line, plane and frame problems for the collision queries, without any shared state.
 * Degenerate input, such as parallel lines or a segment without length, is caught before the
 * division it would spoil.
 */
#include "World/common/WWorldMath.hpp"

#include <cmath>

namespace WWorldMath {

bool SegmentIntersect(const UMath::Vector4 *line1, const UMath::Vector4 *line2, UMath::Vector4 *intersectPt) {
    const UMath::Vector4 &a = line1[0], &b = line1[1], &c = line2[0], &d = line2[1];
    const float den = (d.z - c.z) * (b.x - a.x) - (d.x - c.x) * (b.z - a.z);
    // Parallel segments end here, including those that lie on top of each other.
    if (den == 0.0f)
        return false;
    const float na = (d.x - c.x) * (a.z - c.z) - (d.z - c.z) * (a.x - c.x);
    const float nb = (b.x - a.x) * (a.z - c.z) - (b.z - a.z) * (a.x - c.x);
    // Tests 0 <= n / den <= 1 without dividing, for either sign of den, with a little slack at the
    // start. A segment from x 0 to 4, crossed in its middle by one from z -1 to 1 at x 2, has den
    // 8 and na 4, so t is 0.5.
    auto within = [den](float n) { return (-0.0001f <= n && n <= den) || (n <= 0.0001f && den <= n); };
    if (!within(na) || !within(nb))
        return false;
    if (intersectPt) {
        const float t = na / den;
        *intersectPt =
            UMath::Vector4(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z), 1.0f);
    }
    return true;
}

void NearestPointLine2D3(const UMath::Vector3 &pt, const UMath::Vector3 &p0, const UMath::Vector3 &p1,
                         UMath::Vector3 &nearPt) {
    const float dx = p1.x - p0.x, dz = p1.z - p0.z;
    const float l = dx * dx + dz * dz;
    // u is not clamped, so the point may lie beyond p0 or p1; if the two coincide, the result is
    // p0.
    const float u = l > 0.000001f ? ((pt.x - p0.x) * dx + (pt.z - p0.z) * dz) / l : 0.0f;
    nearPt = UMath::Vector3(p0.x + u * dx, 0.0f, p0.z + u * dz);
}

float GetPlaneY(const UMath::Vector3 &n, const UMath::Vector3 &p, const UMath::Vector3 &q) {
    // A vertical plane has no single height, so the known point's height stands in. Otherwise n
    // needs no unit length: normal (0.6, 0.8, 0) drops 3 over 4 units of x.
    if (n.y == 0.0f)
        return p.y;
    return p.y - (n.x * (q.x - p.x) + n.z * (q.z - p.z)) / n.y;
}

bool IntersectSegPlane(const UMath::Vector3 &p1, const UMath::Vector3 &p2, const UMath::Vector3 &ptOnPlane,
                       const UMath::Vector3 &n, UMath::Vector3 &out, float &t) {
    const UMath::Vector3 d(p2.x - p1.x, p2.y - p1.y, p2.z - p1.z);
    const float den = n.x * d.x + n.y * d.y + n.z * d.z;
    if (den == 0.0f)
        return false;
    t = (n.x * (ptOnPlane.x - p1.x) + n.y * (ptOnPlane.y - p1.y) + n.z * (ptOnPlane.z - p1.z)) / den;
    out = UMath::Vector3(p1.x + t * d.x, p1.y + t * d.y, p1.z + t * d.z);
    return t >= 0.0f && t <= 1.0f;
}

bool MakeSegSpaceMatrix(const UMath::Vector3 &s, const UMath::Vector3 &e, UMath::Matrix4 &m) {
    if (std::fabs(s.x - e.x) < 0.0001f && std::fabs(s.y - e.y) < 0.0001f && std::fabs(s.z - e.z) < 0.0001f)
        return false;
    // Y points from the end back to the start, so the segment covers local y from 0 down to minus
    // its length.
    UMath::Vector3 r1(s.x - e.x, s.y - e.y, s.z - e.z);
    const float l1 = std::sqrt(r1.x * r1.x + r1.y * r1.y + r1.z * r1.z);
    r1 = UMath::Vector3(r1.x / l1, r1.y / l1, r1.z / l1);
    // The helper axis must not be near parallel to r1, or the cross product would vanish. For a
    // segment straight down r1 is (0, 1, 0), X is the helper, and the axes come out as the
    // world's.
    const UMath::Vector3 r0 = std::fabs(r1.y) > 0.707f ? UMath::Vector3(1, 0, 0) : UMath::Vector3(0, 1, 0);
    UMath::Vector3 r2(r0.y * r1.z - r0.z * r1.y, r0.z * r1.x - r0.x * r1.z, r0.x * r1.y - r0.y * r1.x);
    const float l2 = std::sqrt(r2.x * r2.x + r2.y * r2.y + r2.z * r2.z);
    if (l2 != 0.0f)
        r2 = UMath::Vector3(r2.x / l2, r2.y / l2, r2.z / l2);
    const UMath::Vector3 x(r1.y * r2.z - r1.z * r2.y, r1.z * r2.x - r1.x * r2.z, r1.x * r2.y - r1.y * r2.x);
    m.v0 = UMath::Vector4(x.x, x.y, x.z, 0.0f);
    m.v1 = UMath::Vector4(r1.x, r1.y, r1.z, 0.0f);
    m.v2 = UMath::Vector4(r2.x, r2.y, r2.z, 0.0f);
    m.v3 = UMath::Vector4(s.x, s.y, s.z, 1.0f);
    return true;
}

} // namespace WWorldMath
