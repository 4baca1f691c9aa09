#include "World/World.hpp"
#include "World/Rain.hpp"

#include "Camera/CameraAI.hpp"
#include "Gameplay/GManager.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/Timer.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "World/Clans.hpp"
#include "World/DynamicSurface.hpp"
#include "World/SkidMaker.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldDebug.hpp"

void World_Init() {
    ResetWorldTime();
    TheICEManager.Resolve();
    ResetCameraShakers();
    CameraMoverRestartRace();
    TheTrackPathManager.ResetZoneVisitInfos();
    SetRainBase();
    DynamicSurface::Reset();
    InitClans();
    SkidSet::InitSkids(SkidSet::kMaxSets);
}

void World_Shutdown() {
    CloseClans();
    SkidSet::CloseSkids();
    DynamicSurface::Reset();
    ResetWorldTime();
    // Far past any loop count a new world compares against.
    WorldLoopCounter = 100000;
}

void World_Service() {
    TheTrackStreamer.ServiceGameState();
    if (GManager *gm = GManager::Get())
        gm->NotifyWorldService();
    DebugWorld::Service();
}

// The simulation starts and stops the world in its subsystem order.
Sim::SubSystem gWorldSubSystem("World", &World_Init, &World_Shutdown);
