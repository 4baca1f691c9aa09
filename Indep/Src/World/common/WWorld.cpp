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
