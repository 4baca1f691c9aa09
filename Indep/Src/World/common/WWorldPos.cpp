#include "World/common/WWorldPos.hpp"

#include <cmath>

#include "Sim/common/SimSurface.hpp"

namespace {
WWorldPos::GroundFn gGround = nullptr;
}

WWorldPos::WWorldPos(float yOffset)
    : fFaceValid(0), fMissCount(0), fUsageCount(0), fYOffset(yOffset),
      fSurface(SimSurface::kNull.GetConstCollection()) {
    fFace[0] = fFace[1] = fFace[2] = UMath::Vector3(0, 0, 0);
}

void WWorldPos::SetGround(GroundFn fn) {
    gGround = fn;
}

void WWorldPos::FindClosestFace(const UMath::Vector3 &point, bool) {
    ++fUsageCount;
    fFaceValid = 0;
    const Attrib::Collection *surface = SimSurface::kNull.GetConstCollection();
    if (gGround && gGround(point, fYOffset, fFace, &surface)) {
        fFaceValid = 1;
        fSurface = surface ? surface : SimSurface::kNull.GetConstCollection();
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

UMath::Vector3 WWorldPos::GetUpNormal() const {
    const UMath::Vector3 &a = fFace[0], &b = fFace[1], &c = fFace[2];
    UMath::Vector3 u(b.x - a.x, b.y - a.y, b.z - a.z), v(a.x - c.x, a.y - c.y, a.z - c.z);
    UMath::Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > 0.0f))
        return UMath::Vector3(0.0f, 1.0f, 0.0f);
    n = UMath::Vector3(n.x / len, n.y / len, n.z / len);
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    if (n.y >= 0.9999f)
        n.y = 0.9999f;
    return n;
}

bool WWorldPos::Update(const UMath::Vector3 &point, UMath::Vector4 &plane, bool flag, const WCollider *,
                       bool keepLast) {
    const bool wasValid = fFaceValid != 0;
    FindClosestFace(point, flag);
    if (!fFaceValid) {
        fSurface = SimSurface::kNull.GetConstCollection();
        if (!(keepLast && wasValid)) {
            plane.w = -1.0f;
            return false;
        }
        // The previous face stays, with the null surface.
        fFaceValid = 1;
    }
    const UMath::Vector3 n = GetUpNormal();
    const UMath::Vector3 &a = fFace[0];
    plane =
        UMath::Vector4(n.x, n.y, n.z, (a.x - point.x) * n.x + (a.y - point.y) * n.y + (a.z - point.z) * n.z);
    return true;
}
