/*
 * Builds and tears down the world object, and starts, services and stops the systems around it.
 * The constructor publishes its object in pCurrentWorld, and the destructor withdraws it.
 * World_Init and World_Shutdown do not touch that object: they are the callbacks of
 * gWorldSubSystem and open, reset and close global systems.
 */
#include "World/World.hpp"
#include "World/Rain.hpp"

#include "Animation/NIS.hpp"
#include "Camera/CameraAI.hpp"
#include "Gameplay/GManager.hpp"
#include "ICE/runtime/common/ICEManager.hpp"
#include "Interfaces/Simables/IExplosion.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Misc/CameraShake.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Sim/common/SimSubSystem.hpp"
#include "World/CarEffects.hpp"
#include "World/Clans.hpp"
#include "World/DynamicSurface.hpp"
#include "World/Scenery.hpp"
#include "World/SkidMaker.hpp"
#include "World/SpaceNode.hpp"
#include "World/TrackPath.hpp"
#include "World/TrackStreamer.hpp"
#include "World/WorldDebug.hpp"
#include "World/WorldRender.hpp"

#include <cstring>

World *pCurrentWorld = nullptr;

World::World()
    : TotalNumCars(0), AICarPos(0), CopCarPos(0), TrafficCarPos(0), ParkedCarPos(0), CarTable{},
      WorldRandomSeed(static_cast<uint32_t>(bRandom(0x7FFFFFFF))), OnlinePauseWorld(0),
      PreviousTimeToWaste(0.0f), Teleporter(nullptr), CollisionPredictionID(1), PotentialDriveTargetID(1) {
    pCurrentWorld = this;
    // Gives the time scale members their first values; the initializer list leaves them out.
    ResetTimeScale();
    std::memset(static_cast<void *>(PlayerPositions), 0, sizeof(PlayerPositions));
    std::memset(PlayerDATs, 0, sizeof(PlayerDATs));
}

World::~World() {
    // The list owns its cars. They go while pCurrentWorld still names this world, for any car
    // destructor that reads it.
    CarList.DeleteAllElements();
    // A newer world may have taken the pointer over, and then it must stay.
    if (pCurrentWorld == this)
        pCurrentWorld = nullptr;
}

void World::ResetTimeScale() {
    fTimeScale = 1.0f;
    fTimeScaleTimer = 0.0f;
    fTimeToRemainPaused = 0.0f;
    TimeScaleCallback = nullptr;
    TimeScaleCallbackParam = 0;
}

void World_Init() {
    ResetWorldTime();
    TheICEManager.Resolve();
    InitCarEffects();
    InitClans();
    SkidSet::InitSkids(128);
    ResetCameraShakers();
    CameraMoverRestartRace();
    InitVisibleZones();
    TheTrackPathManager.ResetZoneVisitInfos();
    SetRainBase();
    DynamicSurface::Reset();
}

void World_Shutdown() {
    (void)bVerifyPoolIntegrity(0);
    DynamicSurface::Reset();
    CloseVisibleZones();
    CloseClans();
    SkidSet::CloseSkids();
    ReportBestLine();
    CloseCarEffects();
    ResetWorldTime();
    // Far past any loop count a new world compares against.
    WorldLoopCounter = 100000;
}

void World_Service() {
    // Neither this instance nor the GManager below has to exist for a pass to run.
    if (INIS::mInstance)
        INIS::mInstance->ServiceLoads();
    ServiceSpaceNodes();
    TheTrackStreamer.ServiceGameState();
    if (GManager *gm = GManager::Get())
        gm->NotifyWorldService();
    DebugVehicleSelection::Service();
    DebugWorld::Service();
}

void KillExplosion(IExplosion *explosion) {
    if (!explosion)
        return;
    // An explosion without an ISimable interface is left alone.
    if (ISimable *simable = explosion->QueryInterface<ISimable>())
        simable->Kill();
}

// The simulation starts and stops the world in its subsystem order.
Sim::SubSystem gWorldSubSystem("World", &World_Init, &World_Shutdown);
