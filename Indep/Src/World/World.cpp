#include "World/World.hpp"

#include "World/DynamicSurface.hpp"

void World_Init() {
    DynamicSurface::Reset();
}

void World_Shutdown() {
    DynamicSurface::Reset();
}
