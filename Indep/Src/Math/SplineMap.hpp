#pragma once
// A cubic Bezier curve in the plane sampled into a lookup table and read as
// a function y(x) (colour curves of the visual treatment).

#include "Nokra/bMatrix.hpp"
#include "Nokra/bVector.hpp"

class SplineMap {
public:
    static constexpr int kMapSize = 64;

    SplineMap();

    // Rows of curve are the four control points (x, y). True when the map
    // was rebuilt, false when the curve is unchanged within 0.01.
    bool Update(const bMatrix4 &curve);
    float GetMapValue(float x);

    bMatrix4 mCurve;
    bVector2 mMap[kMapSize];
    int mLastIndex;
};
