/*
 * Scatters up to fCount dynamic surfaces in a square around fPosition, dropping candidates that
 * have no valid ground face or too steep a slope; a dropped one is not retried.
 */
#include "generated/Events/EPuddle.hpp"

#include "Generated/AttribSys/dynamicsurface.hpp"
#include "Nokra/bMath.hpp"
#include "World/DynamicSurface.hpp"
#include "World/common/WWorldPos.hpp"

void EPuddle::OnProcess() {
    Attrib::Gen::dynamicsurface attributes(fDynamicSurface.Value);
    if (!attributes.GetConstCollection())
        return;
    int count = static_cast<int>(fCount);
    int variance = bRandom(static_cast<int>(fCountVariance));
    // Capping the variance at count keeps n from going negative: count 5 with variance 2 gives 3,
    // with variance 9 gives 0.
    int n = count - (variance < count ? variance : count);
    for (int i = 0; i < n; ++i) {
        UMath::Vector3 p(fPosition.x, fPosition.y, fPosition.z);
        p.x += (bRandom(2.0f) - 1.0f) * fSpread;
        p.z += (bRandom(2.0f) - 1.0f) * fSpread;
        WWorldPos ground(0.5f);
        ground.FindClosestFace(p, true);
        if (!ground.OnValidFace())
            continue;
        UMath::Vector3 normal(0.0f, 1.0f, 0.0f);
        p.y = ground.HeightAtPoint(p);
        ground.UNormal(&normal);
        // Puddles only lie on nearly level ground.
        if (normal.y > 0.8f)
            DynamicSurface::Create(p, normal, attributes);
    }
}
