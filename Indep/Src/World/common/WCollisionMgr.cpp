#include "World/common/WCollisionMgr.hpp"

#include "World/common/WWorldPos.hpp"

namespace {
WCollisionMgr::HitWorldFn gWorld = nullptr;
}

bool WCollisionMgr::CheckHitWorld(const UMath::Vector4 *segment, WorldCollisionInfo &info,
                                  uint32_t flags) const {
    return segment && gWorld && gWorld(*this, segment, info, flags);
}

void WCollisionMgr::SetWorld(HitWorldFn fn) {
    gWorld = fn;
}

bool WCollisionMgr::GetWorldHeightAtPointRigorous(const UMath::Vector3 &point, float &height,
                                                  UMath::Vector3 *normal) const {
    // The whole column above the point counts, not only the step a wheel takes.
    WWorldPos probe(kRigorousReach);
    probe.FindClosestFace(point, false);
    float h = 0.0f;
    if (!probe.OnValidFace() || !probe.HeightAtPoint(point, h))
        return false;
    height = h;
    if (normal)
        *normal = probe.GetUpNormal();
    return true;
}
