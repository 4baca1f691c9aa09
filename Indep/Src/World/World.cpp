#include "World/World.hpp"

#include "Camera/CameraAI.hpp"
#include "Misc/CameraShake.hpp"
#include "World/DynamicSurface.hpp"

void World_Init() {
    DynamicSurface::Reset();
    CameraMoverRestartRace();
    ResetCameraShakers();
}

void World_Shutdown() {
    DynamicSurface::Reset();
}
