#include "World/common/WWorld.hpp"

#include "Nokra/FastMem.hpp"
#include "Sim/common/SimSurface.hpp"

WWorld *WWorld::fgWorld = nullptr;

void *WWorld::operator new(std::size_t size) noexcept {
    return gFastMem.Alloc(static_cast<uint32_t>(size), "WWorld");
}

void WWorld::operator delete(void *p, std::size_t size) {
    if (p)
        gFastMem.Free(p, static_cast<uint32_t>(size), "WWorld");
}

void WWorld::Init() {
    if (fgWorld)
        return;
    fgWorld = new WWorld();
    SimSurface::InitSystem();
}

void World_DEBUGStartLocation(UMath::Vector3 &position, UMath::Vector3 &direction) {
    // The sample tracks start at the origin, facing +z.
    position = UMath::Vector3(0.0f, 0.0f, 0.0f);
    direction = UMath::Vector3(0.0f, 0.0f, 1.0f);
}
