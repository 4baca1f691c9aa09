#include "Misc/GameFlow.hpp"

#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"

#include "Animation/AnimPlayer.hpp"
#include "Animation/WorldAnim.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/Localization/Localize.hpp"

#include "Frontend/FECarLoader.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Lumivex/Lumivex.hpp"
#include "Lumivex/LumivexE.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "Misc/AttribAsset.hpp"
#include "Misc/CodeOverlay.hpp"
#include "Misc/QueuedFile.hpp"
#include "Misc/bFile.hpp"
#include "Misc/GlobalLoads.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/MainLoop.hpp"
#include "Misc/ResourceFile.hpp"
#include "Misc/Ridero.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bMath.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPlatform.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "PSX2Platform.hpp"
#include "QivXSound/DARUMgr.hpp"
#include "QivXSound/QivXSound.hpp"
#include "Sim/common/Sim.hpp"
#include "UCOM/UCrc32.hpp"
#include "World/RaceStarter.hpp"
#include "World/TrackInfo.hpp"
#include "World/CarLoader.hpp"
#include "World/Sun/Sun.hpp"
#include "World/CrowdManager.hpp"
#include "World/SunAndSky.hpp"
#include "World/VisualTreatment.hpp"
#include "World/WorldRender.hpp"
#include "World/TrackStreamer.hpp"
#include "World/Props/SpawnerPack.hpp"
#include "World/common/WCollisionAssets.hpp"
#include "World/WorldConn.hpp"
#include "World/TimeOfDay.hpp"
#include "World/SpaceNode.hpp"
#include "World/WorldModel.hpp"
#include "World/World.hpp"
#include "World/common/WWorld.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/TrackPath.hpp"
#include "World/VisibleSection.hpp"
#include "World/WorldScenery.hpp"
#include "Nokra/bStringHash.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Physics/behaviors/ResetCar.hpp"

GameFlowManager TheGameFlowManager;
RegionLoader TheRegionLoader;
TrackLoader TheTrackLoader;
int PrintGameFlowStates = 1;

const char *GetGameFlowStateName(GameFlowState state) {
    static const char *const names[] = {
        "GAMEFLOW_STATE_NONE",
        "GAMEFLOW_STATE_LOADING_FRONTEND",
        "GAMEFLOW_STATE_UNLOADING_FRONTEND",
        "GAMEFLOW_STATE_IN_FRONTEND",
        "GAMEFLOW_STATE_LOADING_REGION",
        "GAMEFLOW_STATE_LOADING_TRACK",
        "GAMEFLOW_STATE_RACING",
        "GAMEFLOW_STATE_UNLOADING_TRACK",
        "GAMEFLOW_STATE_UNLOADING_REGION",
        "GAMEFLOW_STATE_EXIT_DEMO_DISC",
    };
    int i = static_cast<int>(state);
    return i >= 0 && i < 10 ? names[i] : "GAMEFLOW_STATE_?";
}

void GameFlowManager::SetSingleFunction(void (*fn)(int), const char *name, int param) {
    pSingleFunction = nullptr;
    WaitingForCallback = false;
    pSingleFunction = fn;
    SingleFunctionParam = param;
    pSingleFunctionName = name;
}

void GameFlowManager::SetWaitingForCallback(const char *name, int phase) {
    pSingleFunction = nullptr;
    WaitingForCallback = false;
    WaitingForCallback = true;
    pCallbackName = name;
    CallbackPhase = phase;
}

void GameFlowManager::SetState(GameFlowState state) {
    if (state != CurrentGameFlowState && PrintGameFlowStates)
        bPrintf("GameFlow: %s\n", GetGameFlowStateName(state));
    CurrentGameFlowState = state;
    // The music thread asks whether the front end runs.
    FeMusicChyron::PublishInFrontEnd(state == GAMEFLOW_STATE_IN_FRONTEND);
}

void GameFlowManager::Service() {
    void (*f)(int) = pSingleFunction;
    while (f) {
        int p = SingleFunctionParam;
        pSingleFunction = nullptr;
        SingleFunctionParam = 0;
        pSingleFunctionName = nullptr;
        f(p);
        if (pSingleFunction == f)
            break;
        f = pSingleFunction;
    }
    if (pLoopingFunction)
        pLoopingFunction(this);
    CheckForDemoDiscTimeout();
}

void GameFlowManager::LoadFrontend() {
    PopBootLoadingScreen();
    SetLeakDetector();
    CheckForHolesInMemory();
    SetSingleFunction(BeginGameFlowLoadingFrontEnd, "LoadingFrontEnd");
}

void GameFlowManager::UnloadFrontend() {
    SetSingleFunction(BeginGameFlowUnloadingFrontEnd, "UnloadingFrontEnd");
}

void GameFlowManager::LoadTrack() {
    SetSingleFunction(BeginGameFlowLoadRegion, "LoadingRegion");
}

void GameFlowManager::ReloadTrack() {
    BeginGameFlowUnloadTrack(1);
}

void GameFlowManager::UnloadTrack() {
    BeginGameFlowUnloadTrack(0);
}

bool GameFlowManager::IsPaused() const {
    return Sim::GetState() == Sim::STATE_IDLE;
}

namespace {

void WaitForResourceLoadingInMiniLoop() {
    while (!IsResourceLoadingComplete())
        MiniMainLoop();
}

// The car pool and the frame buffers share the track pool: both are made
// again when either wanted size changes.
void CarveCarLoaderPool(bool splitScreen) {
    const int size = CalculateCarLoaderPoolSize(splitScreen);
    const unsigned int frame = eGetDesiredFrameMallocBufferSize(splitScreen);
    if (size != TheCarLoader.MemoryPoolSize || frame != eGetCurrentFrameMallocBufferSize()) {
        TheCarLoader.SetMemoryPoolSize(0);
        eFreeFrameMallocBuffers();
        eAllocateFrameMallocBuffers(frame, TrackStreamer::kPoolNumber);
        TheCarLoader.SetMemoryPoolSize(size);
    }
}

ResourceFile *CreateFrontEndBundle(const char *name) {
    ResourceFile *file = CreateResourceFile(name, RESOURCE_FILE_FRONTEND, RESOURCE_FLAG_BUNDLE, 0, 0);
    file->SetAllocationParams(0x2007, name);
    return file;
}

void RegionLoadHandlerCallback(void *param) {
    static_cast<RegionLoader *>(param)->LoadHandler();
}

} // namespace

// Front-end load chain.

void BeginGameFlowLoadingFrontEnd(int) {
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_GAME_TO_FE, LS_LOADING_FE_FROM_HUB);
    TheGameFlowManager.SetState(GAMEFLOW_STATE_LOADING_FRONTEND);
    LoadFrontEndVault(false, false, false);
    TheRaceParameters.InitWithDefaults();
    TheDemoDiscManager.SuspendPlayTimer();
    TheCarLoader.SetLoadingMode(MODE_FRONT_END, 0);
    CarveCarLoaderPool(false);
    CodeOverlayLoadingFrontend(nullptr, nullptr);
    Localize::LoadLanguageResources(true, true, false, false);
    TheGameFlowManager.SetWaitingForCallback("GameFlowLoadingFrontEndPart1", 0);
    TheTrackStreamer.MakeSpaceInPool(0x7FFFFFFF, true, FORCE_DEFRAG_BOTTOM);
    ResourceFile *file = CreateFrontEndBundle("FRONTEND\\FRONTB1.BUN");
    file->BeginLoading(GameFlowLoadingFrontEndPart1, nullptr);
}

void GameFlowLoadingFrontEndPart1(void *) {
    TheGameFlowManager.SetWaitingForCallback("GameFlowLoadingFrontEndPart2", 0);
    ResourceFile *file = CreateFrontEndBundle("FRONTEND\\FRONTB2.BUN");
    file->BeginLoading(GameFlowLoadingFrontEndPart2, nullptr);
}

void GameFlowLoadingFrontEndPart2(void *) {
    TheGameFlowManager.SetWaitingForCallback("GameFlowLoadingFrontEndPart3", 0);
    LoadDaruFrontEnd(GameFlowLoadingFrontEndPart3, nullptr);
}

void GameFlowLoadingFrontEndPart3(void *) {
    SetDelayedResourceCallback(GameFlowLoadingFrontEndPart4, nullptr, false);
}

void GameFlowLoadingFrontEndPart4(void *) {
    TheGameFlowManager.ClearWaitingForCallback();
    LoadFrontEndRegion();
}

void LoadFrontEndRegion() {
    LoadResourceFile("TRACKS\\L6R_FE.BUN", RESOURCE_FILE_FRONTEND, RESOURCE_FLAG_BUNDLE, nullptr, nullptr, 0,
                     0);
    WaitForResourceLoadingInMiniLoop();
    TrackInfo::LoadedTrackInfo = TrackInfo::GetTrackInfo(6500);
    TheTrackStreamer.InitRegion("TRACKS\\STREAML6R_FE.BUN", false);
    while (TheTrackStreamer.IsLoadingInProgress())
        MiniMainLoop();
    InitTopologyAndSceneryGroups();
    Props::RemoveExclusions(0xFFFF);
    WorldConn::InitServices();
    new World();
    Sim::Init(UCrc32("FESimActivity"), false);
    TheGameFlowManager.SetSingleFunction(WaitForFESimulation, "WaitForFESimulation");
}

void WaitForFESimulation(int) {
    if (Sim::GetState() < 2) {
        TheGameFlowManager.SetSingleFunction(WaitForFESimulation, "WaitForSimulation");
        return;
    }
    TheGameFlowManager.SetSingleFunction(GameFlowLoadingFrontEndPart5, "GameFlowLoadingFrontEndPart5");
}

void GameFlowLoadingFrontEndPart5(int) {
    TheGameFlowManager.ClearWaitingForCallback();
    if (!FEManager::mInstance || FEManager::mInstance->GetEntryPoint() != FESTATE_BOOTFLOW) {
        TheTrackStreamer.ServiceGameState();
        TheTrackStreamer.ServiceNonGameState();
    }
    LoadingScreenBase::mDoneLoading = true;
    TheGameFlowManager.SetSingleFunction(DelayWaitForLoadingScreen, "Delay wait for Frontennd\n");
}

void DelayWaitForLoadingScreen(int) {
    if (TheTrackStreamer.IsLoadingInProgress()) {
        TheGameFlowManager.SetSingleFunction(DelayWaitForLoadingScreen, "Delay wait for Frontend\n");
        return;
    }
    // Only the front-end manager lets the loading screen go.
    if (FEManager::mInstance && !LoadingScreenBase::mAllowLoadingScreenToExit) {
        TheGameFlowManager.SetSingleFunction(DelayWaitForLoadingScreen, "Delay wait for Frontennd\n");
        return;
    }
    TheGameFlowManager.SetSingleFunction(EndGameFlowLoadingFrontEnd, "EndGameFlowLoadingFrontEnd");
}

void EndGameFlowLoadingFrontEnd(int) {
    eInitFEEnvMapPlat();
    eFixUpTables();
    if (FEManager::mInstance)
        FEManager::mInstance->StartFE();
    TheGameFlowManager.SetState(GAMEFLOW_STATE_IN_FRONTEND);
    if (g_pQivXSound)
        g_pQivXSound->StartSND11();
}

// Front-end unload.

void BeginGameFlowUnloadingFrontEnd(int) {
    TheGameFlowManager.SetState(GAMEFLOW_STATE_UNLOADING_FRONTEND);
    eWaitUntilRenderingDone();
    if (FEManager::mInstance)
        FEManager::mInstance->StopFE();
    // The garage's cars go with the front end.
    GarageCarLoader::Destroy();
    eRemoveFEEnvMapPlat();
    while (TheTrackStreamer.PermFileLoading)
        MiniMainLoop();
    if (IsQueuedFileBusy())
        BlockWhileQueuedFileBusy();
    TheTrackStreamer.CloseRegion();
    WWorld::Close();
    NotifySkyUnloader();
    CloseTopologyAndSceneryGroups();
    Sim::Shutdown();
    // Props and fragments have closed their connections; what is left is
    // nobody's any more.
    VerifyWorldModels();
    delete pCurrentWorld;
    WorldConn::RestoreServices();
    UnloadDaruFrontEnd();
    while (ResourceFile *file = FindResourceFile(RESOURCE_FILE_FRONTEND))
        UnloadResourceFile(file);
    Localize::LoadLanguageResources(true, false, false, false);
    Localize::CloseFELanguageMemoryPool();
    UnloadFrontEndVault();
    VerifyWorldModels();
    CodeOverlayUnloadingFrontend();
    bWaitUntilAsyncDone(nullptr);
    bFileFlushCachedFiles();
    CheckLeakDetector("UnloadFrontEnd");
    TheGameFlowManager.LoadTrack();
}

// Region load.

void BeginGameFlowLoadRegion(int) {
    TheRegionLoader.BeginLoading();
}

void RegionLoader::BeginLoading() {
    TheGameFlowManager.SetState(GAMEFLOW_STATE_LOADING_REGION);
    TrackInfo::LoadedTrackInfo = TrackInfo::GetTrackInfo(TheRaceParameters.TrackNumber);
    SetLeakDetector();
    CheckForHolesInMemory();
    InGameMemoryFile = LoadMemoryFile("Global\\InGameMemoryFile.bin", 0x1040);
    // Split screen comes from the front end's data layer, which is not there yet.
    TheCarLoader.SetLoadingMode(MODE_IN_GAME, 0);
    CarveCarLoaderPool(false);
    CodeOverlayLoadingGame();
    WWorld::Init();
    ResetBestLine();
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_FE_TO_GAME, LS_LOADING_HUB_FROM_FE);
    Phase = 0;
    LoadHandler();
    char sky[32];
    bSNPrintf(sky, sizeof(sky), "sdtrack%d", TheRaceParameters.TrackNumber);
    SunAndSky::Get()->Set(sky);
    eSetVisualTreatmentTrack(sky);
}

void RegionLoader::LoadHandler() {
    Phase += 1;
    TheGameFlowManager.ClearWaitingForCallback();
    TheGameFlowManager.SetWaitingForCallback("RegionLoader::LoadHandler", Phase);
    switch (Phase) {
    case 1:
        Localize::LoadLanguageResources(true, false, true, false);
        pResourceInGameA = CreateResourceFile("Global\\InGameA.bun", RESOURCE_FILE_INGAME, 0, 0, 0);
        pResourceInGameA->SetAllocationParams(0x2000, "Global\\InGameA.bun");
        pResourceInGameA->BeginLoading(nullptr, nullptr);
        pResourceInGameB = LoadResourceFile("GLOBAL\\INGAMEB.LZC", RESOURCE_FILE_INGAME, 9,
                                            RegionLoadHandlerCallback, this, 0, 0);
        pResourceInGameB->SetFilename("GLOBAL\\INGAMEB.BUN");
        break;
    case 2: {
        TrackInfo *info = TrackInfo::LoadedTrackInfo;
        if (!info)
            PlatformAbort("track %d has no track information; its region cannot be loaded",
                          TheRaceParameters.TrackNumber);
        char name[64];
        char tod[64];
        bSNPrintf(name, sizeof(name), "TRACKS\\%s.BUN", info->RegionName);
        GetTODFilename(GetCurrentTimeOfDay(), name, tod, sizeof(tod));
        pResourceRegion = CreateResourceFile(tod, RESOURCE_FILE_TRACK, RESOURCE_FLAG_BUNDLE, 0, 0);
        if (pResourceRegion->SizeofChunks == 0)
            PlatformAbort("\"%s\": the track bundle is missing or empty", tod);
        pResourceRegion->BeginLoading(RegionLoadHandlerCallback, this);
        break;
    }
    case 3:
        LoadPrecullerBooBooScripts();
        LoadDaruInGame(RegionLoadHandlerCallback, this);
        break;
    case 4:
        LoadHandler();
        break;
    default:
        TheGameFlowManager.ClearWaitingForCallback();
        FinishedLoading();
        break;
    }
}

void RegionLoader::FinishedLoading() {
    char name[64];
    char tod[64];
    bSNPrintf(name, sizeof(name), "TRACKS\\STREAM%s.BUN",
              TrackInfo::LoadedTrackInfo ? TrackInfo::LoadedTrackInfo->RegionName : "");
    GetTODFilename(GetCurrentTimeOfDay(), name, tod, sizeof(tod));
    // Split screen comes from the front end's data layer, which is not there yet.
    TheTrackStreamer.InitRegion(tod, false);
    TheGameFlowManager.SetSingleFunction(BeginGameFlowLoadTrack, "BeginGameFlowLoadTrack");
}

// Track load.

void BeginGameFlowLoadTrack(int) {
    TheTrackLoader.BeginLoading();
}

void TrackLoader::BeginLoading() {
    TheGameFlowManager.SetState(GAMEFLOW_STATE_LOADING_TRACK);
    Phase = 0;
    TrackInfo::LoadedTrackInfo = TrackInfo::GetTrackInfo(TheRaceParameters.TrackNumber);
    LoadHandler();
}

void TrackLoader::LoadHandler() {
    while (Phase < 3) {
        Phase += 1;
        TheGameFlowManager.ClearWaitingForCallback();
        TheGameFlowManager.SetWaitingForCallback("TrackLoader::LoadHandler", Phase);
        if (Phase == 1)
            TheGameFlowManager.SetState(GAMEFLOW_STATE_LOADING_TRACK);
    }
    TheGameFlowManager.ClearWaitingForCallback();
    FinishedLoading();
}

void TrackLoader::FinishedLoading() {
    TheGameFlowManager.SetSingleFunction(BeginWorldLoad, "BeginWorldLoad");
}

void BeginWorldLoad(int) {
    if (SkipFE)
        PopBootLoadingScreen();
    eFixUpTables();
    InitTopologyAndSceneryGroups();
    SunTrackLoader();
    Props::RemoveExclusions(0xFFFF);
    WorldConn::InitServices();
    if (g_pQivXSound)
        g_pQivXSound->StartSND11();
    new World();
    // The career game needs the front end's game mode; a race started here is a quick game.
    Sim::Init(UCrc32("QuickGame"), false);
    if (Sim::GetNumCameras() == 2)
        Props::AddExclusions(1);
    TheGameFlowManager.SetSingleFunction(WaitForSimulation, "WaitForSimulation");
}

void WaitForSimulation(int) {
    if (Sim::GetState() < 2) {
        TheGameFlowManager.SetSingleFunction(WaitForSimulation, "WaitForSimulation");
        return;
    }
    TheGameFlowManager.SetSingleFunction(FinishedGameLoading, "FinishedGameLoading");
}

namespace {
// What stands of the track's props, and the world triggers in place.
void ReportProps() {
    int spawners = 0, standing = 0;
    for (Props::SpawnerPack *pack = Props::FirstSpawnerPack(); pack; pack = pack->GetNext())
        for (int i = 0; i < pack->NumSpawners; ++i, ++spawners)
            if (pack->GetSpawner(i).GetModel())
                ++standing;
    if (spawners > 0)
        bPrintf("Props: %d of %d prop(s) standing; %u world trigger(s)\n", standing, spawners,
                static_cast<unsigned>(WCollisionAssets::Get().NumTriggers()));
}
// Where the player car's reset would put it on the track's road network.
void ReportRoad() {
    if (!WRoadNetwork::IsValid())
        return;
    IPlayer *player = FirstLocalPlayer();
    ISimable *car = player ? player->GetSimable() : nullptr;
    const ResetCar *reset = car ? dynamic_cast<const ResetCar *>(car->QueryInterface<IResetable>()) : nullptr;
    if (!reset)
        return;
    UMath::Matrix4 m;
    car->GetTransform(m);
    ResetCookie cookie{UMath::Vector3(m.v3.x, m.v3.y, m.v3.z), ResetCookie::kSnapToRoad,
                       UMath::Vector3(m.v2.x, m.v2.y, m.v2.z), 0.0f};
    if (reset->FindNearestRoad(cookie))
        bPrintf(
            "ResetCar: the player car resets onto the road at (%.2f, %.2f, %.2f) facing (%.2f, %.2f, %.2f)\n",
            cookie.position.x, cookie.position.y, cookie.position.z, cookie.direction.x, cookie.direction.y,
            cookie.direction.z);
    else
        bPrintf("ResetCar: no road for the player car's reset\n");
}
} // namespace

void FinishedGameLoading(int) {
    TheGameFlowManager.SetState(GAMEFLOW_STATE_RACING);
    // What the loading passes left in the simulation's time bank and last
    // frame depends on when the disc's reads ended: the race starts from none.
    Sim::Internal::mTimeBank = 0.0f;
    Sim::Internal::mLastFrameTime = 0.0f;
    UnloadMemoryFile(InGameMemoryFile);
    InGameMemoryFile = nullptr;
    GameFlowClearFEngLoadingScreen();
    TheDemoDiscManager.ResumePlayTimer();
    if (CodeOverlayMemoryPoolNumber != 0)
        bMemorySetOverflowPoolNumber(0, -1);
    // Sections are not streamed: the track bundle's spawner packs came in
    // before there was a simulation, and get their props now, in the
    // memory that outlives the race.
    Props::RestoreScenery();
    ReportProps();
    ReportRoad();
    ActivateMemorySponge();
}

// Track unload.

void TrackLoader::Unload() {
    TheGameFlowManager.SetState(GAMEFLOW_STATE_UNLOADING_TRACK);
    DeactivateMemorySponge();
    TheTrackStreamer.WaitForCurrentLoadingToComplete();
    ServiceSpaceNodes();
    ServiceSpaceNodes();
    if (RecordCullingStats)
        bPrintf("Scenery: %llu frame(s) culled, %llu draw info(s), %llu polygon(s)\n",
                static_cast<unsigned long long>(SceneryCullingStats.Frames),
                static_cast<unsigned long long>(SceneryCullingStats.DrawInfos),
                static_cast<unsigned long long>(SceneryCullingStats.Polygons));
    Sim::Shutdown();
    delete pCurrentWorld;
    eWaitUntilRenderingDone();
    TheCrowdManager.UnloadAnimations();
    SunTrackUnloader();
    gEasterEggs.ClearNonPersistent();
    NotifySkyUnloader();
    CloseTopologyAndSceneryGroups();
    WorldConn::RestoreServices();
    if (!SkipFEForever)
        SkipFE = 0;
    bDefaultSeed = Ridero::AddOrGetData(bDefaultSeed, 32, RIDERO_CHANNEL_RANDOM);
}

void RegionLoader::Unload() {
    TheGameFlowManager.SetState(GAMEFLOW_STATE_UNLOADING_REGION);
    while (IsQueuedFileBusy())
        ServiceQueuedFiles();
    // A starter girl still standing goes with the world she stands in, before
    // her skeleton and scene data do.
    TheAnimPlayer.ResetGlobalAnims();
    TheTrackStreamer.CloseRegion();
    WWorld::Close();
    while (g_pQivXSound && g_pQivXSound->AreResourceLoadsPending()) {
        g_pQivXSound->Update(0.1f);
        ServiceQueuedFiles();
        DaruPassLoadTime();
    }
    UnloadDaruInGame();
    UnloadResourceFile(pResourceRegion);
    UnloadResourceFile(pResourceInGameB);
    UnloadResourceFile(pResourceInGameA);
    pResourceRegion = pResourceInGameB = pResourceInGameA = nullptr;
    TheTrackStreamer.MakeSpaceInPool(1, true, FORCE_DEFRAG_TOP);
    Localize::LoadLanguageResources(true, false, false, false);
    DeInitWorldAnims();
    VerifyWorldAnimCtrls();
    TrackInfo::LoadedTrackInfo = TrackInfo::GetTrackInfo(0);
    CodeOverlayUnloadingGame();
    bFileFlushCachedFiles();
    CheckLeakDetector("RegionLoader::Unload");
}

void BeginGameFlowUnloadTrack(int destination) {
    TheTrackLoader.Unload();
    TheRegionLoader.Unload();
    if (destination == 0)
        TheGameFlowManager.LoadFrontend();
    else if (destination == 1)
        TheGameFlowManager.LoadTrack();
}

void GetTODFilename(int timeOfDay, const char *name, char *out, int outSize) {
    bSNPrintf(out, outSize, "%s", name);
    if (!NeedsSeperateTODStreamingFile("PSX2"))
        return;
    const char *dot = bStrChr(name, '.');
    char *outDot = bStrChr(out, '.');
    if (!dot || !outDot)
        return;
    int keep = static_cast<int>(outDot - out);
    bSNPrintf(outDot, outSize - keep, "%s%s", GetTimeOfDaySuffix(static_cast<eTimeOfDay>(timeOfDay)), dot);
}

void EnterGameplay() {}
void ExitGameplay() {}
void EnterRaceActivity() {}
void ExitRaceActivity() {}
// The race's start takes the loading screen down; the development quick
// start has no race start of its own yet, so its loading screen goes here.
void GameFlowClearFEngLoadingScreen() {
    if (SkipFE)
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
}

// A track with a door has it shut (its group, scenery and barriers on);
// every other group waits for whoever wants it.
void TrackLoader::InitTopologyAndSceneryGroups() {
    static const char kDoor[] = "SCENERY_GROUP_DOOR";
    if (FindSceneryGroup(bStringHash(kDoor)))
        EnableBarrierSceneryGroup(kDoor, false);
}

void TrackLoader::CloseTopologyAndSceneryGroups() {
    TheTrackPathManager.DisableAllBarriers();
    TheVisibleSectionManager.DisableAllGroups();
    DisableAllSceneryGroups(false);
}
