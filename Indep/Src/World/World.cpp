#include "World/World.hpp"
#include "World/Rain.hpp"

#include "Camera/CameraAI.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Misc/CameraShake.hpp"
#include "World/DynamicSurface.hpp"

void World_Init() {
    DynamicSurface::Reset();
    TheICEManager.Resolve();
    CameraMoverRestartRace();
    ResetCameraShakers();
    SetRainBase();
}

void World_Shutdown() {
    DynamicSurface::Reset();
}
