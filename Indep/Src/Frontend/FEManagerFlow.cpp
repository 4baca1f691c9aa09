// The front-end manager's start-up, update, start and stop as the start-up
// and the game flow call them.

#include "Frontend/FEManager.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALMemcard.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Database/DAL/DALCrashModeCommands.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Database/DAL/DALSpectatorViewCommands.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Input/IOModule.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Sim/common/Sim.hpp"
#include "Animation/NIS.hpp"
#include "Misc/GameFlow.hpp"
#include "Misc/Timer.hpp"
#include "MoviePlayer/MoviePlayer.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FEStats.hpp"
#include "Frontend/FERenderObject.hpp"
#include "FEng/FEngStandard.hpp"
#include "FEng/FEngine.hpp"
#include "Frontend/FEJoyInput.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/StateManagers/BootFlow/FEBootFlowStateManager.hpp"
#include "Frontend/StateManagers/FEMainStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardAutoStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/FengInterfaces/cFEngGameInterface.hpp"
#include "Frontend/FEngRender.hpp"
#include "Frontend/MemoryCard/MemcardManager.hpp"
#include "Nokra/bMemory.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bSlotPool.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingControllerScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreen.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingTips.hpp"
#include "Misc/Startup.hpp"
#include "Host/display/Display.hpp"
#include "AttribSys/AttribSys.hpp"
#include "Generated/AttribSys/feicecameras.hpp"
#include "ICE/runtime/common/ICEManager.hpp"

#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Ingame/FeChyron.hpp"
#include "Frontend/MenuScreens/Ingame/FeMusicChyron.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "Frontend/StateManagers/PostRace/CrashFlowStateManager.hpp"
#include "Frontend/StateManagers/PreRace/FEPreRaceMatchupStateManager.hpp"
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Frontend/StateManagers/PostRace/SpectatorViewStateManager.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Frontend/StateManagers/Pause/FEPauseStateManager.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Database/DAL/DALRacerCommands.hpp"
#include "generated/Events/ESetShouldDeleteHuds.hpp"
#include "generated/Events/EUnPause.hpp"
#include "Frontend/StateManagers/Hub/FEHubRootStateManager.hpp"
#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Gameplay/GManager.hpp"
#include "World/RaceStarter.hpp"
#include "World/TrackInfo.hpp"
#include "Generated/Messages/MControlRouteweaver.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Generated/Messages/MNotifyExitMatchup.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "QivXSound/QivXSound.hpp"
#include "QivXSound/SndControlState.hpp"

#include <cctype>

namespace {
// The gameplay port the flows tell when a matchup or a movie is over.
constexpr unsigned int kGameplayPort = 0x20D60DBFu;
// The pause reasons that end a race in a post-race flow.
enum ePostRacePauseReason { POSTRACE_MENU = 3, POSTHEAT_MENU = 4, POSTEVENT_MENU = 5 };
// The front end's music player.
constexpr const char *kMusicPort = "Routeweaver5";
} // namespace

void FEManager::Init() {
    if (!mInstance)
        new FEManager();
    // The engine's host, then the facade with the one engine.
    if (!cFEngGameInterface::pInstance)
        new cFEngGameInterface();
    if (!cFEng::mInstance) {
        InitFEngMemoryPool();
        // The loading screens' storage, so that loading allocates no screen.
        LoadingScreen::InitLoadingScreen();
        LoadingTips::InitLoadingTipsScreen();
        LoadingControllerScreen::InitLoadingControllerScreen();
        FeChyron::Initialize();
        FeMusicChyron::Initialize();
        cFEng *feng = new cFEng();
        feng->mpEngine = new FEngine();
        feng->mpEngine->pInterface = cFEngGameInterface::pInstance;
        cFEngGameInterface::pInstance->pEngine = feng->mpEngine;
        // Two pads drive the menus.
        feng->mpEngine->SetNumJoyPads(2);
        feng->mpEngine->SetInitialState();
        feng->mpEngine->SetExecution(true);
        // What the engine makes on its first update is made now, at start-up.
        feng->mpEngine->Update(0, 0);
    }
    FESound::Init();
    // The statistics register in both save files before the profile's records.
    FE::Stats::FEStats::CreateInstance();
    // The front end's renderer and its render-object pools.
    if (!cFEngRender::mInstance) {
        new cFEngRender();
        bPrintf("FEngRender: %d render contexts, %d render objects and %d polys in their pools\n",
                cFEngRender::kNumContexts, bCountTotalSlots(FERenderObjectSlotPool()),
                bCountTotalSlots(FERenderPolySlotPool()));
    }
    Qiv::Memcard::MemcardManager::Init();
    FEMarkerManager::Init();
    mInstance->SetGarageType(GARAGETYPE_MAIN_FE);
}

const char *FEManager::GetGaragePrefixFromType(eGarageType type) {
    switch (type) {
    case GARAGETYPE_MAIN_FE:
        return "QRACE";
    case GARAGETYPE_CAREER_SAFEHOUSE:
        return "CAREER";
    case GARAGETYPE_CUSTOMIZATION_SHOP:
    case GARAGETYPE_CUSTOMIZATION_SHOP_BACKROOM:
        return "CSHOP";
    case GARAGETYPE_CAR_LOT:
        return "CARLOT";
    default:
        return "";
    }
}

// One camera group per front-end camera, named after its moment.
void FEManager::InitICE() {
    const Attrib::Class *cls = Attrib::Database::sThis
                                   ? Attrib::Database::Get().GetClass(Attrib::Gen::feicecameras::ClassKey())
                                   : nullptr;
    ICEContext *context = TheICEContextManager.GetContextByID(eICE_FE);
    if (!cls || !context)
        return;
    for (Attrib::Key key = cls->GetFirstCollection(); key; key = cls->GetNextCollection(key)) {
        const Attrib::Gen::feicecameras camera(cls->GetCollection(key));
        char name[64] = "FEICECAM_";
        size_t n = 9;
        for (const char *p = camera.ECinematicMoment(); p && *p && n < sizeof(name) - 1; ++p)
            name[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        name[n] = 0;
        context->AddCameraGroup(ICE::StringHash(name));
    }
}

void FEManager::Update() {
    mUpdateCount += 1;
    gTheDALManager.SetInt(DAL_MEMCARD_UPDATE, static_cast<int>(RealTimeElapsed * 1000.0f));
    // A wheel stops pushing back while nothing is driven.
    if (!Sim::Exists() || Sim::GetState() != Sim::STATE_ACTIVE || INIS::mInstance)
        SteeringWheels_StopAllForces();
    if (cFEngJoyInput::mInstance)
        cFEngJoyInput::mInstance->HandleJoy();
    UpdateVisualEffects();
    if (cFEng::mInstance)
        cFEng::mInstance->Service();
    if (cFEngJoyInput::mInstance)
        cFEngJoyInput::mInstance->CheckUnplugged();
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->Update();
    if (cFEng::mInstance && cFEng::mInstance->IsErrorState()) {
        FEPackageManager::ErrorTick();
    } else {
        FEPackageManager::Tick();
        if (MoviePlayer::gPlayer)
            MoviePlayer::Update();
        // The hub follows once the loading screen has gone.
        if (mCurState == FESTATE_WAITING_FOR_HUB && cFEng::mInstance &&
            !cFEng::mInstance->IsPackagePushed(GetLoadingScreenPackageName()))
            GotoHub();
    }
}

void FEManager::StartFE() {
    mFEStarted = true;
    Push("FEICEGradient.fng", FESTATE_ICE_GRADIENT);
    if (cFEng::mInstance && !cFEng::mInstance->IsPackagePushed("QIV_TUNQ.fng"))
        cFEng::mInstance->PushNoControlPackage("QIV_TUNQ.fng", 104, 0);
}

void FEManager::HandleScreenConstructed() {
    if (mCurState == FESTATE_ICE_GRADIENT && !GetActiveChild()) {
        if (cFEng::mInstance)
            cFEng::mInstance->QueuePackageMessage(kGradientConstructed, nullptr, nullptr);
        Start();
    }
}

void FEManager::OnScreenConstructed(MenuScreen *screen) {
    if (cFEng::mInstance)
        if (FEPackage *control = cFEng::mInstance->FindPackageWithControl())
            cFEng::mInstance->QueuePackageMessage(kScreenConstructed, control->GetName(), nullptr);
    // A new screen ends the garage's camera shot.
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->ICECamFinished();
    FEStateManager::OnScreenConstructed(screen);
}

void FEManager::OnRefresh() {
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->ICECamFinished();
    FEStateManager::OnRefresh();
}

void FEManager::OnScreenDestructed() {
    if (cFEng::mInstance)
        if (FEPackage *control = cFEng::mInstance->FindPackageWithControl())
            cFEng::mInstance->QueuePackageMessage(kScreenDestructed, control->GetName(), nullptr);
    FEStateManager::OnScreenDestructed();
}

eMenuSoundTriggers FEManager::OnNotifySound(unsigned msg, eMenuSoundTriggers trigger) {
    if (msg == kSilentInFrontEnd && TheGameFlowManager.IsInFrontend())
        return UISND_NONE;
    return FEStateManager::OnNotifySound(msg, trigger);
}

void FEManager::Start() {
    DeleteChildManagers(false);
    const int entry = mEntryPoint;
    const bool keepsLoadingScreen =
        entry == FEENTRY_BOOTFLOW || entry == FEENTRY_MAIN_MENU || entry == FEENTRY_HUBMAP ||
        entry == FEENTRY_HUBMAP_RACE_DAY ||
        (entry >= FEENTRY_HUBMAP_KING_INTRO && entry <= FEENTRY_HUBMAP_KING_INTRO_GRIP);
    if (!keepsLoadingScreen)
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
    mCurrControllingPlayer = 0;
    gTheDALManager.SetInt(INT_EVENT_IS_SPLITSCREEN, 0);
    SetPlayersJoystickPort(0, 4);
    SetPlayersJoystickPort(1, -1);
    if (cFEng::mInstance && !cFEng::mInstance->IsPackagePushed("FeGarageMain.fng"))
        cFEng::mInstance->PushNoControlPackage("FeGarageMain.fng", 100, 0);
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->ShowRandomCar();
    if (sDebugBootCar) {
        sDebugBootCar = 0;
        SetPlayersJoystickPort(0, 0);
        ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
        GotoMainMenu(FEENTRY_MAIN_MENU);
        return;
    }
    if (entry != FEENTRY_BOOTFLOW) {
        // The main flow knows the menu and the hub map's entries; any other
        // way back (a script's quit to the career) lands on the menu.
        const bool known = entry == FEENTRY_MAIN_MENU ||
                           (entry >= FEENTRY_HUBMAP && entry <= FEENTRY_HUBMAP_KING_INTRO_GRIP);
        GotoMainMenu(known ? entry : FEENTRY_MAIN_MENU);
        // Coming back into the menus starts the licensed music again.
        if (TheGameFlowManager.IsInFrontend())
            MControlRouteweaver(true, 0, 0, 0).Send(EventSys::Hash32(kMusicPort));
        return;
    }
    mEntryPoint = 0;
    if (SkipFEBootFlow)
        GotoMainMenu(FEENTRY_MAIN_MENU);
    else
        PushChildManager(FEBootFlowStateManager::CreateInstance(this, FEBootFlowStateManager::ENTRY_MAIN),
                         FESTATE_BOOTFLOW);
}

void FEManager::HandleAutosave() {
    PushChildManager(FEMemcardStateManager::CreateInstance(this, 1), FESTATE_AUTOSAVE);
}

void FEManager::HandleChildFlowDone(int exitPoint) {
    switch (mCurState) {
    case FESTATE_BOOTFLOW:
    case FESTATE_DEBUG_CAR_CUSTOMIZE:
        if (FeGarageMain::spInstance && TheGameFlowManager.IsInFrontend())
            FeGarageMain::spInstance->ShowRandomCar();
        GotoMainMenu(FEENTRY_MAIN_MENU);
        break;
    case FESTATE_MAIN_MENU:
        // The menus chose a race: the game flow leaves the front end and
        // loads it.
        if (exitPoint == 0 || exitPoint == 1)
            TheGameFlowManager.UnloadFrontend();
        else if (exitPoint == FEMainStateManager::kExitToHub)
            GotoHub();
        break;
    case FESTATE_HUB:
        ChangeState(FESTATE_IDLE);
        // The hub launched its event: the race day's race loads in place of
        // the front end.
        if (exitPoint == EXIT_START_EVENT && SetHubEventAsStartupRace(mEventIndex))
            TheGameFlowManager.UnloadFrontend();
        break;
    case FESTATE_PAUSE: {
        int online = 0;
        gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
        if (online != 0) {
            DALRacerCommands::TogglePlayerCarInput toggle;
            gTheDALManager.HandleCommand(&toggle, -1);
            DALPauseStates::mbOnlinePause = false;
            NotifyMusicFlow();
            CleanupPauseMenu();
        } else {
            OnUnpauseRequest();
        }
        break;
    }
    case FESTATE_CONFIRMSAFEHOUSE:
    case FESTATE_CONFIRMCARLOT:
    case FESTATE_POSTRACE:
    case FESTATE_SMS:
    case FESTATE_CAREERMAP:
        OnUnpauseRequest();
        break;
    case FESTATE_MOVIE:
        MNotifyMovieFinished().Post(EventSys::Hash32(kGameplayPort));
        OnUnpauseRequest();
        break;
    case FESTATE_SERIESPOSTRACE:
        DALPauseStates::mbOnlinePause = false;
        NotifyMusicFlow();
        if (DALPauseStates::IsPaused())
            DALPauseStates::RequestUnPause();
        FeChyron::Dismiss();
        SetWheelControllerConfigValidity();
        break;
    case FESTATE_PRERACE:
        MNotifyExitMatchup().Post(EventSys::Hash32(kGameplayPort));
        ChangeState(mPrevState);
        break;
    case FESTATE_TUTORIAL:
        ChangeState(FESTATE_MAIN_MENU);
        break;
    default:
        break;
    }
}

FEStateManager *FEManager::CreateMainMenuStateManager(int entryPoint) {
    return FEMainStateManager::CreateMainStateManager(this, entryPoint);
}

void FEManager::GotoMainMenu(int entryPoint) {
    PushChildManager(CreateMainMenuStateManager(entryPoint), FESTATE_MAIN_MENU);
}

bool FEManager::IsEntryPointCareer() const {
    switch (mEntryPoint) {
    case FEENTRY_CAR_CLASS_SELECT:
    case FEENTRY_CAR_LOT:
    case FEENTRY_CAREER_MAIN:
    case FEENTRY_CAREER_CAR_SELECT:
    case FEENTRY_CAREER_BUSTED:
    case FEENTRY_CAREER_NEW_WINGMAN:
    case FEENTRY_CAREER_NEW_WINGMAN_JUST_MOVIE:
    case FEENTRY_CAREER_CREW_TUTORIAL:
    case FEENTRY_BOSS_DEFEATED:
    case FEENTRY_WINGMAN_SELECT_FROM_INGAME:
    case FEENTRY_GAME_WON:
        return true;
    default:
        return false;
    }
}

void FEManager::StopFE() {
    mFEStarted = false;
    mCurrControllingPlayer = 0;
    mLastUsedFeJoyport[0] = mPlayerJoyports[0];
    if (cFEngJoyInput::mInstance) {
        cFEngJoyInput::mInstance->JoyDisable(4, true);
        cFEngJoyInput::mInstance->FlushActions();
    }
    // The menus' packages go with the front end; permanent ones stay loaded.
    if (FEPackageManager::mInstance)
        FEPackageManager::mInstance->CloseAllPackages(0);
    // Both banners go with the front end.
    FeChyron::Dismiss();
    FeMusicChyron::Dismiss();
    mQivTunqDelay = 0;
    gTheDALManager.SetInt(DAL_QIVTUNQ_CURRENT_SONG, 0);
    DeleteChildManagers(false);
    // The next visit starts with no remembered options.
    mStateOptions.DeleteAllElements();
    SetWheelControllerConfigValidity();
}

void FEManager::SetPlayersJoystickPort(int player, int port) {
    if (player < 0 || player >= 4)
        return;
    if (cFEngJoyInput *joy = cFEngJoyInput::mInstance) {
        if (port == -1)
            joy->SetRequiredJoy(mPlayerJoyports[player], false);
        else
            joy->ClearControllerError(port);
    }
    mPlayerJoyports[player] = port;
}

// A player holding a steering wheel drives with the analog controls.
void FEManager::SetWheelControllerConfigValidity() {
    for (int player = 0; player <= 4; ++player) {
        int port = GetPlayersJoystickPort(player);
        port = port == 4 ? 0 : port == -1 ? 1 : port;
        if (!IsJoystickTypeWheel(static_cast<JoystickPort>(port)))
            continue;
        int analog = 0, config = 0;
        gTheDALManager.GetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, analog, player);
        gTheDALManager.GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, config, player);
        if (analog == 0)
            gTheDALManager.SetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, 1, player);
    }
}

void FEManager::NotifyMusicFlow() {
    if (g_pQivXSound)
        g_pQivXSound->m_bIsPaused = false;
    SetSoundControlState(false, SNDSTATE_PAUSE, "FEManager::NotifyMusicFlow");
    SetSoundControlState(false, SNDSTATE_FMV, "FEManager::NotifyMusicFlow");
    MNotifyMusicFlow(-1, -1).Send(EventSys::Hash32("PostRaceFlow"));
}

bool FEManager::CanOnlinePause() const {
    // Only a race intro under way keeps the menu away.
    constexpr int kIntroScene = 1;
    return !INIS::mInstance || !(INIS::mInstance->IsPlaying() && INIS::mInstance->GetType() == kIntroScene);
}

void FEManager::OnQuitToFE(int entryPoint) {
    if (entryPoint != 0)
        mEntryPoint = entryPoint;
    if (TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return;
    // Both banners go with the front end.
    FeChyron::Dismiss();
    FeMusicChyron::Dismiss();
    DeleteChildManagers(false);
    TheGameFlowManager.UnloadTrack();
}

namespace {

// The race's gameplay makes its event afresh: the race day's chosen event
// is started in it, so that the event knows its heats.
void StartRequestedHubEvent() {
    if (GHub *hub = GTorquewayGame::CurrentHub())
        if (const uint32_t key = hub->GetRequestedEventKey())
            hub->StartEventFromKey(key);
}

} // namespace

bool FEManager::SetHubEventAsStartupRace(unsigned int eventIndex) {
    GHub *hub = FEHubCurrentHub();
    GRaceDatabase *db = GRaceDatabase::mObj;
    const uint32_t key = hub ? hub->GetEventKey(static_cast<int>(eventIndex), false) : 0;
    const GRaceParameters *race = hub && db ? db->GetRaceFromKey(key) : nullptr;
    if (!race)
        return false;
    // The region is loaded by the hub's track number: without its track
    // information the race cannot load, and the game stays in the menus.
    if (!TrackInfo::GetTrackInfo(TheRaceParameters.TrackNumber)) {
        bReleasePrintf("Hub: track %d of the race day has no track information; the event is not started\n",
                       TheRaceParameters.TrackNumber);
        return false;
    }
    GRaceCustom *custom = db->AllocCustomRace(race);
    if (!custom)
        return false;
    db->SetStartupRace(custom, GRace::kRaceContext_Career);
    db->FreeCustomRace(custom);
    hub->SetRequestedEventKey(key);
    if (GManager *gameplay = GManager::Get())
        gameplay->AddRestartCallback(&StartRequestedHubEvent);
    return true;
}

void FEManager::GotoHub() {
    // The hub's screens live in their own bundle, loaded into the track
    // streamer's pool before the root starts.
    auto *bundle = new FEBundleStateManager(this, kHubBundle, kHubTrackStreamingSize);
    bundle->mpNextStateManager = FEHubRootStateManager::CreateHubRootStateManager(bundle);
    PushChildManager(bundle, FESTATE_HUB);
}

void FEManager::OnHubScreenRequest() {
    // A broken block chain is reported before the hub's memory is taken;
    // the hub goes on either way.
    for (int pool = 0; pool < NUM_MEMORY_POOLS; ++pool)
        (void)bVerifyPoolIntegrity(pool);
    if (mCurState != FESTATE_HUB)
        GotoHub();
}

bool FEManager::IsPreRaceMatchupSkipped() {
    if (SkipPreRaceMatchup >= 0)
        return SkipPreRaceMatchup != 0;
    return Host::Display::IsHeadless();
}

void FEManager::OnPreRaceMatchupRequest() {
    if (IsPreRaceMatchupSkipped()) {
        // Ended at once, as the screen's exit ends it: the cinematic
        // refreshes the heads-up display on the exit, and the display says
        // when it has loaded again.
        MNotifyExitMatchup().Post(EventSys::Hash32(kGameplayPort));
        return;
    }
    // Its exit tells the game that the matchup is over.
    auto *bundle = new FEBundleStateManager(this, kPreRaceMatchupBundle, 0);
    bundle->mpNextStateManager = new FEPreRaceMatchupStateManager(bundle, 0);
    PushChildManager(bundle, FESTATE_PRERACE);
}

void FEManager::OnUnpauseRequest() {
    DALPauseStates::mbOnlinePause = false;
    NotifyMusicFlow();
    if (DALPauseStates::IsPaused())
        DALPauseStates::RequestUnPause();
    CleanupPauseMenu();
}

void FEManager::CleanupPauseMenu() {
    FeChyron::Dismiss();
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePop(0);
    SetWheelControllerConfigValidity();
    mCurrControllingPlayer = 0;
}

void FEManager::OnPauseRequest(int reason, bool force, int player) {
    mPendingPauseReason = reason;
    mPendingPauseForce = force;
    mPendingPausePlayer = player;
    int online = 0;
    gTheDALManager.GetInt(INT_EVENT_IS_ONLINE, online, -1, -1, -1);
    if (reason == 0 && IsGameMode(FE_GAME_MODE_PAUSE))
        return;
    FEngHud::sShouldCreateHUD = false;
    if (reason == 0 && online != 0 && CanOnlinePause()) {
        // Online the race goes on under the menu, the car keeping its input.
        DALRacerCommands::TogglePlayerCarInput toggle;
        toggle.mbSetting = true;
        gTheDALManager.HandleCommand(&toggle, -1);
        DALPauseStates::mbOnlinePause = true;
        CreatePauseMenuFlow(reason, force, player);
        return;
    }
    // A card dialog during a race holds the game; the card flow lets it go.
    if (reason == FEMemcardAutoSaveStateManager::AUTOSAVE_ERROR) {
        DALPauseStates::RequestPause(force);
        return;
    }
    // A request that will make no flow holds nothing: no one would let
    // the game go again.
    const bool makesFlow = reason == 0 || reason == 4 || reason == 5 || reason == 10 ||
                           (reason == 3 && !IsGameMode(FE_GAME_MODE_POSTRACE));
    if (makesFlow && DALPauseStates::RequestPause(force))
        CreatePauseMenuFlow(reason, force, player);
}

void FEManager::CreatePauseMenuFlow(int reason, bool force, int player) {
    (void)force;
    mCurrControllingPlayer = player;
    if (reason == 3 && IsGameMode(FE_GAME_MODE_POSTRACE))
        return;
    ESetShouldDeleteHuds::Create(true);
    mPauseFlowsRequested += 1;
    int kind = -1;
    int state = FESTATE_POSTRACE;
    switch (reason) {
    case 0: {
        auto *bundle = new FEBundleStateManager(this, GetPauseBundleName(), 0);
        bundle->mpNextStateManager = FEPauseStateManager::CreateInstance(bundle);
        PushChildManager(bundle, FESTATE_PAUSE);
        return;
    }
    case 10: {
        // An in-game movie: its name is already with the movie screen.
        auto *bundle = new FEBundleStateManager(this, kMovieBundle, 0);
        bundle->mpNextStateManager = new FEMoviesStateManager(bundle, nullptr, false);
        PushChildManager(bundle, FESTATE_MOVIE);
        return;
    }
    case POSTRACE_MENU:
        kind = FEPostRaceStateManager::MatchupFlow;
        break;
    case POSTHEAT_MENU:
        kind = FEPostRaceStateManager::SeriesFlow;
        state = FESTATE_SERIESPOSTRACE;
        break;
    case POSTEVENT_MENU: {
        GetPostRaceInfo info;
        gTheDALManager.HandleCommand(&info, -1);
        mPostRaceFlowType = info.meFlowType;
        kind = info.meFlowType;
        break;
    }
    default:
        return;
    }
    // The post-race flows come with their own bundle, loaded first.
    FEBundleStateManager *const previousBundle = FEBundleStateManager::spInstance;
    auto *bundle = new FEBundleStateManager(this, kPostRaceBundle, 0);
    bundle->mpNextStateManager = SimplePostRaceFactory::CreatePostRaceFlow(
        static_cast<FEPostRaceStateManager::eFEPostRaceType>(kind), bundle);
    if (!bundle->mpNextStateManager) {
        // A kind with no flow would hold the race paused under an empty
        // bundle for ever: the stop ends as an exit to the hub does.
        delete bundle;
        FEBundleStateManager::spInstance = previousBundle;
        static bool sReported[FEPostRaceStateManager::NUM_TYPES + 1] = {};
        const int slot =
            kind >= 0 && kind < FEPostRaceStateManager::NUM_TYPES ? kind : FEPostRaceStateManager::NUM_TYPES;
        if (!sReported[slot]) {
            sReported[slot] = true;
            bReleasePrintf("FEManager: post-race kind %d has no flow; the race goes on to its outro\n", kind);
        }
        MFlowReadyForOutro().Post(EventSys::Hash32(kGameplayPort));
        EUnPause::Create();
        return;
    }
    PushChildManager(bundle, state);
}

// A granted request is counted with the other in-race flows.
void FEManager::OnSpectatorModeRequest(int reason, bool force, int mode) {
    (void)reason, (void)force, (void)mode;
    RequestSpectatorView request;
    gTheDALManager.HandleCommand(&request, -1);
    if (!request.mbIsOk)
        return;
    mPauseFlowsRequested += 1;
    PushChildManager(SpectatorViewStateManager::CreateInstance(this), FESTATE_SPECTATOR);
}

void FEManager::OnCrashFlowRequest(int reason, bool force, int mode) {
    (void)reason, (void)force, (void)mode;
    RequestCrashMode request;
    gTheDALManager.HandleCommand(&request, -1);
    if (!request.mbIsOk)
        return;
    mPauseFlowsRequested += 1;
    PushChildManager(CrashFlowStateManager::CreateInstance(this), FESTATE_CRASHFLOW);
}

void FEManager::SetQivTunqSecondButton() {
    if (MoviePlayer::IsMoviePlaying() || !TheGameFlowManager.IsInFrontend())
        return;
    if (cFEng::mInstance && cFEng::mInstance->IsPackagePushed("Qiv_Tunq_Jukebox.fng"))
        return;
    // The music player takes the combination with no path event.
    MControlRouteweaver(true, static_cast<unsigned int>(-1), 0, 0).Send(EventSys::Hash32(kMusicPort));
}

const char *FEManager::GetGarageNameFromType() const {
    switch (mGarageType) {
    case GARAGETYPE_MAIN_FE:
        return "FRONTEND\\PLATFORMS\\PLATFORMCRIB.BIN";
    case GARAGETYPE_CAREER_SAFEHOUSE:
        return "FRONTEND\\PLATFORMS\\CAREER_SAFEHOUSE.BIN";
    case GARAGETYPE_CUSTOMIZATION_SHOP:
        return "FRONTEND\\PLATFORMS\\CUSTOMIZATION_SHOP.BIN";
    case GARAGETYPE_CUSTOMIZATION_SHOP_BACKROOM:
        return "FRONTEND\\PLATFORMS\\CUSTOMIZATION_SHOP_BACKROOM.BIN";
    case GARAGETYPE_CAR_LOT:
        return "FRONTEND\\PLATFORMS\\CAR_LOT.BIN";
    default:
        return "";
    }
}
