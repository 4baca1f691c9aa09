/*
 * Samples a cubic Bezier curve into 64 points and answers y for a given x by linear interpolation
 * between them. Update refills the table only when the control points have moved, and GetMapValue
 * remembers the segment it last hit, so reads change the object too. The lookup relies on x rising
 * along the curve.
 */
#include "Math/SplineMap.hpp"

#include <cmath>

namespace {

bool RowNear(const bVector4 &a, const bVector4 &b) {
    return std::fabs(a.x - b.x) <= 0.01f && std::fabs(a.y - b.y) <= 0.01f && std::fabs(a.z - b.z) <= 0.01f &&
           std::fabs(a.w - b.w) <= 0.01f;
}

} // namespace

SplineMap::SplineMap() : mCurve(), mMap(), mLastIndex(0) {
    mCurve.v0 = mCurve.v1 = mCurve.v2 = mCurve.v3 = bVector4(0.0f, 0.0f, 0.0f, 0.0f);
    for (bVector2 &e : mMap)
        e = bVector2(0.0f, 0.0f);
}

// The comparison is with the curve last sampled, so small changes add up until they pass 0.01 and
// force a rebuild.
bool SplineMap::Update(const bMatrix4 &curve) {
    if (RowNear(curve.v0, mCurve.v0) && RowNear(curve.v1, mCurve.v1) && RowNear(curve.v2, mCurve.v2) &&
        RowNear(curve.v3, mCurve.v3))
        return false;
    mCurve = curve;
    mLastIndex = 0;
    for (int i = 0; i < kMapSize; ++i) {
        // Dividing by 63 puts the last sample at t = 1, the fourth control point.
        const float t = static_cast<float>(i) / static_cast<float>(kMapSize - 1);
        const float s = 1.0f - t;
        const float b0 = s * s * s;
        const float b1 = 3.0f * t * s * s;
        const float b2 = 3.0f * t * t * s;
        const float b3 = t * t * t;
        mMap[i].x = b0 * curve.v0.x + b1 * curve.v1.x + b2 * curve.v2.x + b3 * curve.v3.x;
        mMap[i].y = b0 * curve.v0.y + b1 * curve.v1.y + b2 * curve.v2.y + b3 * curve.v3.y;
    }
    return true;
}

float SplineMap::GetMapValue(float x) {
    if (x < mMap[0].x)
        return mMap[0].y;
    if (x > mMap[kMapSize - 1].x)
        return mMap[kMapSize - 1].y;
    int i = mLastIndex;
    // The last hit can serve as the start only when x is not to the left of it.
    if (i < 0 || i > kMapSize - 2 || x < mMap[i].x)
        i = 0;
    for (; i < kMapSize - 1; ++i) {
        const bVector2 &a = mMap[i];
        const bVector2 &b = mMap[i + 1];
        if (a.x <= x && x <= b.x) {
            mLastIndex = i;
            const float width = b.x - a.x;
            // A vertical step has no slope to follow.
            if (width == 0.0f)
                return a.y;
            return a.y + (b.y - a.y) * ((x - a.x) / width);
        }
    }
    // A NaN x matches no segment and ends here.
    return 0.0f;
}
