#include "World/common/WWorldPos.hpp"

namespace {
WWorldPos::GroundFn gGround = nullptr;
}

void WWorldPos::SetGround(GroundFn fn) {
    gGround = fn;
}

void WWorldPos::FindClosestFace(const UMath::Vector3 &point, bool) {
    if (gGround && gGround(point, fYOffset, fFace)) {
        fFaceValid = 1;
        fMissCount = 0;
        ++fUsageCount;
    } else {
        fFaceValid = 0;
        fMissCount = fMissCount + 1;
    }
}

bool WWorldPos::HeightAtPoint(const UMath::Vector3 &p, float &height) const {
    if (!fFaceValid)
        return false;
    const UMath::Vector3 &a = fFace[0], &b = fFace[1], &c = fFace[2];
    UMath::Vector3 u(b.x - a.x, b.y - a.y, b.z - a.z), v(c.x - a.x, c.y - a.y, c.z - a.z);
    UMath::Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    if (n.y == 0.0f)
        return false;
    height = a.y - (n.x * (p.x - a.x) + n.z * (p.z - a.z)) / n.y;
    return true;
}
