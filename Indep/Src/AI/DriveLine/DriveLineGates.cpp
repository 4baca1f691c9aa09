/*
 * Builds a gate from a navigator's cookie, starting its bounds, reference lines and borders from
 * the same two offsets.
 */
#include "AI/DriveLine/DriveLineGates.hpp"

#include <cfloat>
#include <cmath>

#include "World/WRoadNetwork/WRoadNav.hpp"

namespace driveline {

// Offsets of -4 and 6 put cross and target midway, at 1.
road_gate::road_gate(const NavCookie &cookie)
    : position(cookie.Centre.x, cookie.Centre.z), height(cookie.Centre.y), left(cookie.LeftOffset),
      right(cookie.RightOffset), leftline(cookie.LeftOffset), rightline(cookie.RightOffset),
      leftborder(cookie.LeftOffset), rightborder(cookie.RightOffset),
      cross((cookie.LeftOffset + cookie.RightOffset) * 0.5f), target(cross), curvatureweight(1.0f),
      targetweight(0.0f), speed(0.0f), speedlimit(FLT_MAX), roadslant(0.0f) {
    vec2 d(cookie.Right.x - cookie.Left.x, cookie.Right.y - cookie.Left.y);
    const float len = std::sqrt(d.len2());
    // Coincident edges skip the division, which would otherwise yield NaN.
    if (len > 1.1920929e-07f)
        d /= len;
    direction = d;
}

} // namespace driveline
