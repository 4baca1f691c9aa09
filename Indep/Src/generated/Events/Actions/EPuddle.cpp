#include "generated/Events/EPuddle.hpp"

#include <cmath>

#include "Generated/AttribSys/dynamicsurface.hpp"
#include "Nokra/bMath.hpp"
#include "World/DynamicSurface.hpp"
#include "World/common/WWorldPos.hpp"

namespace {

// The up-facing normal of a ground face (corners in their stored order).
UMath::Vector3 FaceNormal(const UMath::Vector3 face[3]) {
    const UMath::Vector3 &a = face[0], &b = face[1], &c = face[2];
    UMath::Vector3 u(b.x - a.x, b.y - a.y, b.z - a.z), v(a.x - c.x, a.y - c.y, a.z - c.z);
    UMath::Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len == 0.0f)
        return UMath::Vector3(0.0f, 1.0f, 0.0f);
    n = UMath::Vector3(n.x / len, n.y / len, n.z / len);
    if (n.y < 0.0f)
        n = UMath::Vector3(-n.x, -n.y, -n.z);
    if (n.y >= 0.9999f)
        n.y = 0.9999f;
    return n;
}

} // namespace

void EPuddle::OnProcess() {
    Attrib::Gen::dynamicsurface attributes(fDynamicSurface.Value);
    if (!attributes.GetConstCollection())
        return;
    int count = static_cast<int>(fCount);
    int variance = bRandom(static_cast<int>(fCountVariance));
    int n = count - (variance < count ? variance : count);
    for (int i = 0; i < n; ++i) {
        UMath::Vector3 p(fPosition.x, fPosition.y, fPosition.z);
        p.x += (bRandom(2.0f) - 1.0f) * fSpread;
        p.z += (bRandom(2.0f) - 1.0f) * fSpread;
        WWorldPos ground(0.5f, nullptr);
        ground.FindClosestFace(p, true);
        if (!ground.OnValidFace())
            continue;
        UMath::Vector3 normal(0.0f, 1.0f, 0.0f);
        float height = 0.0f;
        if (ground.HeightAtPoint(p, height)) {
            p.y = height;
            normal = FaceNormal(ground.fFace);
        }
        // Puddles only lie on nearly level ground.
        if (normal.y > 0.8f)
            DynamicSurface::Create(p, normal, attributes);
    }
}
