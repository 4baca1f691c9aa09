#include "World/DynamicSurface.hpp"

#include "Generated/AttribSys/dynamicsurface.hpp"

DynamicSurface *DynamicSurface::Create(const UMath::Vector3 &point, const UMath::Vector3 &normal,
                                       const Attrib::Gen::dynamicsurface &attributes) {
    if (Count() >= static_cast<std::size_t>(kMaxLive))
        delete First();
    DynamicSurface *s = new DynamicSurface();
    s->mPoint = point;
    s->mNormal = normal;
    s->mCollection = attributes.GetConstCollection();
    return s;
}

void DynamicSurface::Reset() {
    while (DynamicSurface *s = First())
        delete s;
}

void DynamicSurface::Query(const UMath::Vector3 &, SimSurface &) {}
