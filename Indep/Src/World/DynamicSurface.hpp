#pragma once
// Dynamic surface patches (puddles, spills) laid on the ground; at most 64
// live, the oldest giving way to a new one.

#include "UMath/UMath.hpp"
#include "UTL/UTLListable.hpp"

namespace Attrib::Gen {
class dynamicsurface;
}
class SimSurface;

class DynamicSurface : public UTL::Listable<DynamicSurface, 64> {
public:
    static constexpr int kMaxLive = 64;

    static DynamicSurface *Create(const UMath::Vector3 &point, const UMath::Vector3 &normal,
                                  const Attrib::Gen::dynamicsurface &attributes);
    // Deletes every live patch.
    static void Reset();
    // The surface at a point, for a tyre: a patch that covers the point
    // would give its own. Patches report no surface yet, so it is left as it is.
    static void Query(const UMath::Vector3 &point, SimSurface &surface);

    UMath::Vector3 mPoint;
    UMath::Vector3 mNormal;
    const void *mCollection;

private:
    DynamicSurface() = default;
};
