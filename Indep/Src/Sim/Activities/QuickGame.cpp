/*
 * Takes a race session from an unloaded world to a running simulation. Construction applies the
 * start-up switches and points the track streaming at the start; after that OnManageState steps
 * through the loading states one at a time, with IsStateDone deciding when a state is finished and
 * OnBeginState doing the work of the next one. Players are created first, then their cars, then
 * the supporting activities. Once the ready state is reached, the same method only chooses between
 * active and idle, and OnManageTime sets the time scale from the camera, cinematics and the game
 * breaker.
 */
#include <cmath>

#include "Sim/Activities/QuickGame.hpp"

#include <cstring>
#include <vector>

#include "Animation/NIS.hpp"
#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/FEOptions.hpp"
#include "Database/DAL/DALPauseStates.hpp"
#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEPackageData.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Loading/FELoadingScreenBase.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Gameplay/GActivity.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "AttribSys/AttribHash.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Generated/AttribSys/pvehicle.hpp"
#include "Generated/AttribSys/vehicle.hpp"
#include "Input/ActionQueue.hpp"
#include "Input/IOModule.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IAudible.hpp"
#include "Interfaces/Simables/IRenderable.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bStringHash.hpp"
#include "Physics/PVehicle.hpp"
#include "Render/View.hpp"
#include "Sim/common/SimEntity.hpp"
#include "World/RideInfo.hpp"
#include "World/TrackStreamer.hpp"
#include "World/common/WCollisionMgr.hpp"
#include "World/common/WGrid.hpp"
#include "World/common/WWorld.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "generated/Events/ECommitAudioAssets.hpp"
#include "generated/Events/ECommitRenderAssets.hpp"
#include "generated/Events/ECinematicMoment.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"

// While this is true CanSimulate refuses, and the simulation stays idle once loading is over.
bool TrackCopCameraMover_IdleSim = false;
// Any value other than 1.0 replaces the time scale outright, ahead of camera slow motion and the
// game breaker; only a multiplayer event ignores it.
float Tweak_GameSpeed = 1.0f;

namespace {

// Indexed by eState, so the order has to follow the enum. Loading advances by adding one to the
// state, which makes this the order of loading as well.
constexpr const char *kStateNames[QuickGame::NUM_RACESTATES] = {
    "RACESTATE_LOADING_WORLD",
    "RACESTATE_LOADING_PLAYERS",
    "RACESTATE_LOADING_PLAYER_AUDIO",
    "RACESTATE_LOADING_PLAYER_MODELS",
    "RACESTATE_LOADING_ACTIVITIES",
    "RACESTATE_LOADING_HUD",
    "RACESTATE_LOADING_UI",
    "RACESTATE_LOADING_OPPONENT_AUDIO",
    "RACESTATE_LOADING_OPPONENT_MODELS",
    "RACESTATE_LOADING_WAIT_FOR_USER_INPUT",
    "RACESTATE_LOADING_NIS",
    "RACESTATE_READY",
};

// The activities that support a race, made at stage 4 in this order.
constexpr const char *kSupportingActivities[] = {
    "AvoidableManager", "AICopManager", "AITrafficManager",    "AIParkedCarSpawner", "PathFinder",
    "GameplayActivity", "Gps",          "NISListenerActivity", "CrowdAnimActivity",
};

// The countdown's flyby on the first player's view.
constexpr const char *kCountdownCamera = "SAMPLE_FLYBY";
constexpr int kGenericCameraContext = 13;

// The start of a start-up race that has no scripts: its players' cars
// become its racers on its grid, its route is built and the racers race.
// A race with scripts does this from them.
void StartStartupRace() {
    GRaceStatus *status = GRaceStatus::fObj;
    const GRaceParameters *race = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
    // Without race status or a start-up race nothing is started, and the session goes on without a
    // race. A race found here also proves that the database used below exists.
    if (!status || !race)
        return;
    status->SetRaceParameters(race);
    status->SetRaceContext(GRaceDatabase::mObj->GetStartupRaceContext());
    // The race's opponents (the local players and the computer drivers that
    // top the field up) with their cars, on the grid.
    status->Prepare();
    status->PlaceGrid(nullptr);
    // A scripted race takes the loading screen that preparation put up down
    // with its countdown; this start has none.
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_START_RACE);
    status->SetRacing();
    status->DetermineRaceLength();
    status->MakeCatchUpData();
    status->SetTargetTimesForAllRacers();
    status->ReportRaceStart();
    status->StartMasterTimer();
    status->SetActivelyRacing(true);
    // Runs after Prepare, which sets up the racers. A racer without a simable, or whose simable
    // has no IRacer, still gets its state, start and goal; only the driver's own start is skipped.
    for (int i = 0; i < status->GetNumRacers(); ++i) {
        GRacerInfo *racer = status->GetRacerInfo(i);
        racer->SetState(GRacerInfo::kState_Staging);
        racer->SetState(GRacerInfo::kState_Racing);
        racer->StartRace();
        if (ISimable *car = racer->GetSimable())
            if (IRacer *driver = car->QueryInterface<IRacer>())
                driver->StartRace(GRace::RaceDriverStyle(race));
        // The computer drivers head for the line; no script moves the goal on.
        racer->SetNextGoal(race->GetFinishTrigger());
    }
}

// Whether the start-up race's activity has the states its scripts run in.
bool StartupRaceHasScripts() {
    const GRaceCustom *race = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
    const GActivity *activity = race ? race->GetRaceActivity() : nullptr;
    // An activity without a state named "initial" counts as having no scripts, and the race is
    // then started from OnBeginState.
    return activity && activity->GetStateByName("initial");
}

constexpr unsigned int kTwoPlayerName1 = 0x7B070984;
constexpr unsigned int kTwoPlayerName2 = 0x7B070985;
constexpr unsigned int kCareerName = 0x44885A91;
constexpr unsigned int kDefaultName = 0x393CA814;
constexpr int kPlayerNameSize = 32;
// The car's "vehicle" references: element 0 is the body it drives with.
constexpr Attrib::Key kVehicleAttribute = Attrib::Gen::pvehicle::vehicle_Key();
// Stops the build if the generated key ever differs from the expected one.
static_assert(kVehicleAttribute == 0xCA832D18);
// Room for the car name in front of a body name's first "_".
constexpr int kCarPrefixSize = 32;

// Player i's name, cut to the name's room: the first player's is the career
// player's name outside a career and split screen, when there is one.
// Localised texts are packed; a racer's name is plain (UTF-8) text, as the
// computer drivers' names are.
void PlayerName(int i, int count, char (&name)[kPlayerNameSize]) {
    char packed[kPlayerNameSize * 2] = {};
    unsigned int label = kTwoPlayerName2;
    // Only the first player has a choice of names: with two players it is kTwoPlayerName1, in a
    // career kCareerName, otherwise the stored career name or else kDefaultName. Every later
    // player gets kTwoPlayerName2.
    if (i == 0) {
        if (count == 2)
            label = kTwoPlayerName1;
        else if (DALInt(INT_IS_CAREER) != 0)
            label = kCareerName;
        else if (gTheDALManager.GetString(DAL_CAREER_PLAYER_NAME, packed, kPlayerNameSize, -1, -1, -1))
            label = 0;
        else
            label = kDefaultName;
    }
    // Label 0 means that packed already holds the stored career name, which a lookup here would
    // overwrite.
    if (label != 0)
        Localize::GetLocalizedString(packed, sizeof packed, label);
    unsigned short wide[kPlayerNameSize] = {};
    // The name starts out empty, so a failed conversion leaves an empty string instead of unset
    // memory.
    name[0] = '\0';
    if (Localize::PackedStringToWideString(wide, kPlayerNameSize, packed)) {
        // Both buffers are ended by hand after conversion, so a text that fills all 32 places
        // loses its last one and stays terminated.
        wide[kPlayerNameSize - 1] = 0;
        Localize::WideToUtf8(name, kPlayerNameSize, wide);
    }
    name[kPlayerNameSize - 1] = '\0';
}

const char *PlayerCarName(int player) {
    switch (player) {
    case 0:
        return SkipFEPlayerCar;
    case 1:
        return SkipFEPlayer2Car;
    case 2:
        return SkipFEPlayer3Car;
    // Index 3 and any index outside the range take the fourth player's switch.
    default:
        return SkipFEPlayer4Car;
    }
}

// A copy of the car a body's name starts with ("vantor" of "vantor_wide"),
// driving with that body; one copy per name, kept for later races.
bool BodyCar(const char *name, Attrib::Key body, Attrib::Gen::pvehicle &car) {
    // A name that was built before returns the stored copy, so a second race with the same body
    // adds no further collection. The body key is not compared: the name alone identifies the
    // entry.
    const auto known = pvehiclesForSkipFE.find(name);
    if (known != pvehiclesForSkipFE.end()) {
        car = known->second;
        return true;
    }
    char prefix[kCarPrefixSize];
    int n = 0;
    // Stops at the first "_", at the end of the name or after 31 characters, which leaves room for
    // the terminator. "vantor_wide" gives "vantor" with n = 6; a name without "_" is used whole.
    for (; name[n] && name[n] != '_' && n < kCarPrefixSize - 1; ++n)
        prefix[n] = name[n];
    prefix[n] = '\0';
    Attrib::Gen::pvehicle copy(Attrib::StringHash32(prefix));
    if (!copy.GetConstCollection())
        return false;
    // The stock references stay behind the new body.
    const Attrib::Attribute stock = copy.Get(kVehicleAttribute);
    // At least one entry, so that refs[0] below exists even when the car has no references of its
    // own.
    const unsigned int count = stock.GetLength() > 0 ? stock.GetLength() : 1;
    std::vector<Attrib::RefSpec> refs;
    // The references are read out before Modify and Add give the copy its own attribute, and are
    // written back afterwards. With three stock references, entry 0 becomes the new body and
    // entries 1 and 2 stay as they were.
    for (unsigned int i = 0; i < count; ++i)
        refs.push_back(stock.Get<Attrib::RefSpec>(i));
    refs[0] = Attrib::RefSpec(Attrib::Gen::vehicle::ClassKey(), body);
    // The copy gets a key of its own, so the new body is not written to the car it was copied
    // from.
    if (!copy.Modify(copy.GenerateUniqueKey("DynamicCarForQuickGame"), 1) ||
        !copy.Add(kVehicleAttribute, count))
        return false;
    Attrib::Attribute own = copy.Get(kVehicleAttribute);
    for (unsigned int i = 0; i < count; ++i)
        own.Set<Attrib::RefSpec>(i, refs[i]);
    // Stored only after every step has succeeded; a failed name is tried afresh on the next call.
    pvehiclesForSkipFE.emplace(name, copy);
    car = copy;
    return true;
}

// The slow-motion request of player 1's camera; 1.0 without a camera.
float PlayerOneCameraMultiplier() {
    View *view = View::GetView(EVIEW_PLAYER1);
    Camera *camera = view ? view->pCamera : nullptr;
    return camera ? camera->GetCurrentKey().SimTimeMultiplier : 1.0f;
}

} // namespace

QuickGame::QuickGame(Sim::Param)
    : Sim::Activity(4), Sim::ITimeManager(this), Sim::IStateManager(this), IVehicleCache(this),
      IGameState(this), mUpdateTask(), mTestingSplitscreen(false), mInGameBreaker(false),
      mStartLocation(0.0f, 0.0f, 0.0f), mStartDirection(0.0f, 0.0f, 1.0f), mState(RACESTATE_LOADING_WORLD),
      mActionQ(nullptr), mInputGameState(true) {
    mInputGameState.Install();
    mUpdateTask = AddTask(Schedule::WorldUpdate, 1.0f, 0.0f, Sim::TASK_FRAME_FIXED);
    Sim::ProfileTask(mUpdateTask, "QuickGame");
    bPrintf("QuickGame: %s\n", GetStateName(mState));
    // Has to run before the start-up race is read below, because it may be what sets that race.
    HandleSkipFEOptions();
    World_DEBUGStartLocation(mStartLocation, mStartDirection);
    const GRaceParameters *startup = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetStartupRace() : nullptr;
    // A race that opens with its intro keeps zone switching off and leaves the stream position
    // alone. Otherwise the grid maker, when there is one, and the streamer are given the start
    // location, and the world state then waits for that loading to end.
    if (startup && IsGoingToPlayIntroNIS(startup)) {
        TheTrackStreamer.DisableZoneSwitching("QuickGame::QuickGame");
    } else {
        if (WGridMaker::fgGridMaker)
            WGridMaker::fgGridMaker->SetStartPos(mStartLocation);
        Sim::SetStream(mStartLocation, false);
    }
}

QuickGame::~QuickGame() {
    mInputGameState.Uninstall();
    // The task was added by the constructor and is removed here, so it cannot call into a
    // destroyed object.
    RemoveTask(mUpdateTask);
    delete mActionQ;
    mActionQ = nullptr;
}

Sim::IActivity *QuickGame::Construct(Sim::Param params) {
    QuickGame *activity = new QuickGame(params);
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

Sim::IActivity *CareerGame::Construct(Sim::Param params) {
    CareerGame *activity = new CareerGame(params);
    return activity ? static_cast<Sim::IActivity *>(activity) : nullptr;
}

const char *QuickGame::GetStateName(eState state) {
    // The check covers both ends, so a value outside the table gives the text "NUM_RACESTATES" and
    // never reads past the array.
    return state >= 0 && state < NUM_RACESTATES ? kStateNames[state] : "NUM_RACESTATES";
}

void QuickGame::OnUpdate(float) {}

bool QuickGame::OnTask(HSIMTASK task, float dT) {
    if (task != mUpdateTask)
        return false;
    OnUpdate(dT);
    return true;
}

// Claims a vehicle when it is the same object as some player's simable. The objects are compared
// through IsSameObject because the two pointers are of different interface types.
eVehicleCacheResult QuickGame::OnQueryVehicleCache(const IVehicle *vehicle, const IVehicleCache *) const {
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (Sim::IsSameObject(player->GetSimable(), vehicle))
            return VCR_WANT;
    return VCR_DONTCARE;
}

void QuickGame::RaceReset() {
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    // The call is a toggle, so it is made only when the game breaker is on; otherwise a reset
    // would switch it on.
    if (player && player->InGameBreaker())
        player->ToggleGameBreaker();
    // Cleared as well so that OnManageTime does not ease back to full speed after a reset but
    // returns to 1.0 at once.
    mInGameBreaker = false;
}

// State.

Sim::State QuickGame::OnManageState(Sim::State current) {
    // Loading moves on by at most one state per call. The first state has no begin step, since the
    // object is constructed in it. The call that reaches the ready state still returns
    // initializing; the next one falls through to the choice between active and idle.
    if (current < 2 && mState < RACESTATE_READY) {
        if (IsStateDone()) {
            // The state is changed before OnBeginState, which looks at mState to pick the work to
            // start.
            mState = static_cast<eState>(mState + 1);
            bPrintf("QuickGame: %s\n", GetStateName(mState));
            OnBeginState();
        }
        return Sim::STATE_INITIALIZING;
    }
    const Sim::State next = CanSimulate() ? Sim::STATE_ACTIVE : Sim::STATE_IDLE;
    if (current < 2)
        bPrintf("QuickGame: simulation %s\n", next == Sim::STATE_ACTIVE ? "active" : "idle");
    return next;
}

bool QuickGame::AllPlayerVehiclesAudible() {
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_PLAYERS)) {
        IAudible *audible = vehicle->QueryInterface<IAudible>();
        // A vehicle without the audio interface does not hold up loading, and with no player
        // vehicles the answer is true.
        if (audible && !audible->IsAudible())
            return false;
    }
    return true;
}

bool QuickGame::AllPlayerVehiclesRenderable() {
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_PLAYERS)) {
        IRenderable *renderable = vehicle->QueryInterface<IRenderable>();
        // As with audio, a missing interface or an empty list counts as ready.
        if (renderable && !renderable->IsRenderable())
            return false;
    }
    return true;
}

// Polled once per OnManageState call while loading. States that finish their work within
// OnBeginState, such as creating players or activities, fall to the default and are done on the
// next poll.
bool QuickGame::IsStateDone() const {
    GRaceStatus *status = GRaceStatus::fObj;
    switch (mState) {
    case RACESTATE_LOADING_WORLD:
        return !TheTrackStreamer.IsLoadingInProgress();
    case RACESTATE_LOADING_PLAYER_AUDIO:
        return AllPlayerVehiclesAudible();
    case RACESTATE_LOADING_PLAYER_MODELS:
        return AllPlayerVehiclesRenderable();
    case RACESTATE_LOADING_UI:
        // Every HUD in the list has to be loaded; with no HUD the state is done at once.
        for (IHud *hud : IHud::GetList())
            if (!hud->AreResourcesLoaded())
                return false;
        return true;
    case RACESTATE_LOADING_OPPONENT_AUDIO:
        // Without race status there are no opponents to wait for.
        return !status || !status->IsAudioLoading();
    case RACESTATE_LOADING_OPPONENT_MODELS:
        if (status && status->IsModelsLoading())
            return false;
        // Reached only once the models are in. Without a start-up race, a pending free-roam
        // pursuit request is dropped and its minimum heat set back to 0; with one, the request is
        // left as it is.
        if (GManager *gameplay = GManager::Get();
            gameplay && !(GRaceDatabase::mObj && GRaceDatabase::mObj->GetStartupRace()) &&
            gameplay->mStartFreeRoamPursuit) {
            gameplay->mStartFreeRoamPursuit = false;
            gameplay->mQueuedPursuitMinHeat = 0.0f;
        }
        return true;
    case RACESTATE_LOADING_WAIT_FOR_USER_INPUT:
        // The two flags form a handshake: each poll reports loading as done until the loading
        // screen allows the exit. The exit flag is tested first, so when it is already set the
        // state ends without mDoneLoading being touched.
        if (LoadingScreenBase::mAllowLoadingScreenToExit)
            return true;
        LoadingScreenBase::mDoneLoading = true;
        return false;
    case RACESTATE_LOADING_NIS:
        // No instance means there is nothing to wait for.
        return !INIS::mInstance || INIS::mInstance->IsLoaded();
    default:
        return true;
    }
}

void QuickGame::OnBeginState() {
    switch (mState) {
    case RACESTATE_LOADING_PLAYERS:
        // The players have to exist before the cars, since CreateCars walks the local player list
        // and attaches each car to its player.
        CreateOpponents();
        CreateCars(mStartLocation);
        break;
    case RACESTATE_LOADING_PLAYER_AUDIO:
    // Player and opponent assets share the same event. It is sent on entering the state, and
    // IsStateDone then waits for the group that the state is about.
    case RACESTATE_LOADING_OPPONENT_AUDIO:
        ECommitAudioAssets::Create();
        break;
    case RACESTATE_LOADING_PLAYER_MODELS:
    case RACESTATE_LOADING_OPPONENT_MODELS:
        ECommitRenderAssets::Create();
        break;
    case RACESTATE_LOADING_ACTIVITIES:
        CreateActivities();
        break;
    case RACESTATE_READY:
        // A race whose activity has scripts runs from them; one without is
        // started here, its countdown flyby on the first player's view.
        // A cinematic the start opens with keeps the camera.
        if (!StartupRaceHasScripts()) {
            // The flyby is requested before the race starts, and only if no cinematic already
            // exists.
            if (!INIS::mInstance)
                ECinematicMoment::Create(kCountdownCamera, 0, kGenericCameraContext);
            StartStartupRace();
        }
        // The players' cars and the racers the race put on its grid.
        if (SkipFE)
            bPrintf("QuickGame: %d car(s) at the start\n", CountCarsAtStart());
        break;
    default:
        break;
    }
}

bool QuickGame::CanSimulate() const {
    // Each test is a reason to hold the simulation idle. As OnManageState asks again on every call
    // after loading, the simulation resumes by itself when the last reason is gone.
    if (TrackCopCameraMover_IdleSim || FEAnyMovieScreen::sIsMoviePlaying)
        return false;
    // An existing cinematic blocks only while it is still loading or in a movie; once it plays in
    // the world the simulation runs.
    if (INIS::mInstance && (!INIS::mInstance->IsLoaded() || INIS::mInstance->InMovie()))
        return false;
    if (GRaceStatus::fObj && GRaceStatus::fObj->IsLoading())
        return false;
    if (GManager *gameplay = GManager::Get(); gameplay && gameplay->mWarping)
        return false;
    return !DALPauseStates::ShouldPause();
}

bool QuickGame::ShouldPauseInput() {
    // Input is held back whenever the simulation is not active, during a cinematic that hides the
    // HUD, and while the loading screen package is in control.
    if (Sim::GetState() != Sim::STATE_ACTIVE)
        return true;
    if (INIS::mInstance && !INIS::mInstance->GetDrawHud())
        return true;
    return cFEng::mInstance && cFEng::mInstance->IsPackageInControl(GetLoadingScreenPackageName());
}

// Time.

float QuickGame::OnManageTime(float dT, float current) {
    // A multiplayer event runs at normal speed, whatever the tweak, the camera or the game breaker
    // ask for.
    if (DALInt(INT_EVENT_IS_MULTIPLAYER) != 0)
        return 1.0f;
    if (Tweak_GameSpeed != 1.0f)
        return Tweak_GameSpeed;
    float target = 1.0f;
    // A rate of 0 means that the target is taken at once; only the game breaker branches set a
    // rate and so move gradually.
    float rate = 0.0f;
    const float camera = PlayerOneCameraMultiplier();
    IPlayer *player = IPlayer::First(PLAYER_LOCAL);
    // The camera's slow motion comes first and is held to at least 0.01. Clearing the flag here
    // and for a cinematic means that no easing out of the game breaker follows.
    if (camera < 1.0f) {
        target = camera < 0.01f ? 0.01f : camera;
        mInGameBreaker = false;
    } else if (INIS::mInstance) {
        mInGameBreaker = false;
    } else if (player && player->InGameBreaker()) {
        // Eases down to a quarter speed at 2.0 per second of dT: from 1.0 with dT = 0.1 the next
        // scale is 0.8, and 0.25 is reached after 0.375 seconds.
        target = 0.25f;
        rate = 2.0f;
        // Remembered so that the branch below can tell the end of a game breaker from ordinary
        // running.
        mInGameBreaker = true;
    } else if (mInGameBreaker && current < 1.0f) {
        // Eases back up at 0.5 per second after the game breaker ends, so going from 0.25 to 1.0
        // takes 1.5 seconds. Once 1.0 is reached, the next call clears the flag.
        rate = 0.5f;
    } else {
        mInGameBreaker = false;
    }
    if (current == target || rate == 0.0f)
        return target;
    const float step = rate * dT;
    // Each step is cut off at the target, so the scale never overshoots: from 0.3 with a step of
    // 0.2 going down the result is 0.25, not 0.1.
    if (current < target)
        return current + step < target ? current + step : target;
    return current - step > target ? current - step : target;
}

// Players and cars.

namespace {

// The menus let any pad drive a player (port 4); a car is driven from one
// pad, the one last used in the menus, else the first.
int RacePort(const FEManager *fe, int player) {
    // Without a front-end manager the player's index serves as the port.
    if (!fe)
        return player;
    const int port = fe->GetPlayersJoystickPort(player);
    if (port != JOYSTICK_PORT_ALL)
        return port;
    const int last = fe->GetLastUsedFeJoyport();
    // The last used port counts only if it names a single pad; the value for all pads or one out
    // of range falls back to the first.
    return last >= JOYSTICK_PORT1 && last < JOYSTICK_PORT_ALL ? last : JOYSTICK_PORT1;
}

} // namespace

void QuickGame::CreateOpponents() {
    int count = DALInt(INT_NUM_PLAYERS);
    if (count > kMaxPlayers) {
        // The entity and player tables hold four.
        bPrintf("QuickGame: %d players asked for; the race takes %d\n", count, kMaxPlayers);
        count = kMaxPlayers;
    }
    // The first player's entity is made before the old opponents are removed; the loop makes one
    // only for later players.
    Sim::IEntity *entity = Sim::IEntity::CreateInstance(UCrc32(stringhash32("LocalPlayer")), Sim::Param());
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    if (opponents)
        opponents->RemoveAllOpponents();
    FEManager *fe = FEManager::mInstance;
    // Runs at least once, so a count of 0 or less still gives one player. A count of 6 with
    // kMaxPlayers at 4 has been cut to 4 above.
    for (int i = 0; i < (count > 1 ? count : 1); ++i) {
        if (i > 0)
            entity = Sim::IEntity::CreateInstance(UCrc32(stringhash32("LocalPlayer")), Sim::Param());
        IPlayer *player = entity ? entity->QueryInterface<IPlayer>() : nullptr;
        // An entity that could not be made or is no player is skipped, while the remaining indices
        // keep their own names, settings and ports.
        if (!player)
            continue;
        char name[kPlayerNameSize];
        PlayerName(i, count, name);
        GIOpponent *opponent =
            opponents ? opponents->CreateLocalHuman(name, GOpponentManager::GetNextOfflineId()) : nullptr;
        if (GILocalHumanOpponent *human =
                opponent ? opponent->QueryInterface<GILocalHumanOpponent>() : nullptr) {
            // The opponent is tied to its player before it enters the race. Without an opponent
            // manager the player is still set up below, but without a race entry.
            human->SetPlayer(player);
            opponent->EnterRace();
        }
        player->SetControllerPort(RacePort(fe, i));
        player->SetSettings(i);
        // Only the first player is given render port 1; the others get -1.
        player->SetRenderPort(i == 0 ? 1 : -1);
        player->ResetHudType();
    }
}

// Resolves a start-up car name in three steps: as a preset ride, then as a vehicle, then as a body
// that BodyCar can put under a car. The first match wins, and false means that none of them fits.
bool QuickGame::FindSkipFECar(const char *name, Attrib::Gen::pvehicle &car, RideInfo &ride) {
    const Attrib::Key key = Attrib::StringHash32(name);
    const Attrib::Gen::presetride preset(key);
    if (preset.GetConstCollection()) {
        // A preset names its car type and also fills the ride with its own parts, so the blueprint
        // switch further down is not applied to it.
        car.Change(preset.CarType().GetCollectionKey());
        ride.Init(preset, CarRenderUsage_Player, 0, 0, 0, nullptr);
        return car.GetConstCollection() != nullptr;
    }
    car.Change(key);
    if (car.GetConstCollection()) {
        // The ride's type is the hash of the car's model name, and the car gets stock parts
        // because no preset supplies any.
        const char *model = car.GetLayoutPointer() ? car.MODEL().GetString() : nullptr;
        ride.Init(static_cast<int>(bStringHash(model ? model : "")), CarRenderUsage_Player, 0, 0, 0, nullptr);
        ride.SetStockParts();
    }
    ride.SetBluePrintType(static_cast<BluePrintType>(SkipFEPlayerBluePrintType));
    if (car.GetConstCollection())
        return true;
    // The body collection is looked up first, so BodyCar is tried only for a name that is a known
    // body.
    return Attrib::FindCollection(Attrib::Gen::vehicle::ClassKey(), key) && BodyCar(name, key, car);
}

void QuickGame::CreateCars(const UMath::Vector3 &start) {
    // Cars are made here only for a direct start; otherwise the players are left without one by
    // this step.
    if (!SkipFE)
        return;
    UMath::Vector3 origin = start;
    float ground = 0.0f;
    // Lifts the start point above the ground found there. If none is found, the height given by
    // the start location is kept.
    if (WCollisionMgr(0).GetWorldHeightAtPoint(origin, ground, nullptr))
        origin.y = ground + kStartLift;
    const UMath::Vector3 heading = mStartDirection;
    const int users = Sim::GetNumUsers();
    int i = 0;
    for (IPlayer *player : IPlayer::GetList(PLAYER_LOCAL)) {
        // Stops at the number of users even when the player list is longer.
        if (i >= users)
            break;
        // A negative switch leaves each player's stored transmission setting alone. The value is
        // written before the car is made.
        if (SkipFETransmissionSetup >= 0) {
            gTheDALManager.SetInt(DAL_OPTIONS_TRANSMISSION, SkipFETransmissionSetup, i, -1, -1);
            // What the player's car now drives with: its settings in the profile.
            if (const PlayerSettings *settings = player->GetSettings())
                bReleasePrintf("QuickGame: player %d's transmission setting %d\n", i + 1,
                               settings->Transmission);
        }
        const char *carName = PlayerCarName(i);
        Attrib::Gen::pvehicle car(static_cast<const Attrib::Collection *>(nullptr));
        RideInfo *ride = new RideInfo;
        // An empty name means that no car was asked for and is skipped quietly; only a name that
        // cannot be resolved is reported.
        if (!carName[0] || !ride || !FindSkipFECar(carName, car, *ride)) {
            if (carName[0])
                bPrintf("QuickGame: no car \"%s\" for player %d\n", carName, i + 1);
            delete ride;
            // Counted even when the car is skipped, so the next player still gets the switch and
            // the place that belong to its own index.
            ++i;
            continue;
        }
        // The first car stands at the start point and each later one kCarSpacing further along the
        // heading, so player index 2 stands two spacings ahead.
        const float along = kCarSpacing * static_cast<float>(i);
        const UMath::Vector3 position(origin.x + heading.x * along, origin.y + heading.y * along,
                                      origin.z + heading.z * along);
        Physics::Info::PerformanceMatching matching{};
        const Physics::Info::PerformanceMatching *matched = nullptr;
        // Applies to the first player alone, and a negative switch turns it off. In both other
        // cases the null pointer tells the vehicle that there is nothing to match.
        if (SkipFEPlayerPerformance >= 0.0f && i == 0) {
            // Grip, drift, drag and speed-challenge blueprints to their complex performance types.
            static constexpr int32_t kByBluePrint[] = {36, 37, 38, 40};
            const int type = SkipFEPlayerBluePrintType;
            // The blueprint type picks the entry: type 2 gives 38, while a type outside 0 to 3
            // falls back to entry 0 and gives 36.
            matching.performanceType =
                static_cast<Physics::ePerformanceType>(kByBluePrint[type >= 0 && type < 4 ? type : 0]);
            matching.isPerformanceLevel = 1;
            matching.performanceValue = SkipFEPlayerPerformance;
            matched = &matching;
        }
        VehicleParams params(
            this, DRIVER_HUMAN, car, heading, position,
            VPF_SPOOL_RESOURCES | VPF_SNAP_TO_GROUND | VPF_COMPUTE_PERFORMANCE | VPF_CRITICAL, ride, matched);
        ISimable *made = UCOM::Factory<Sim::Param, ISimable, UCrc32>::CreateInstance(
            UCrc32(stringhash32("PVehicle")), params);
        if (made) {
            made->Attach(player);
            // Heat starts at 1.0 for a car that offers the perpetrator interface; others go
            // without.
            if (IPerpetrator *perpetrator = made->QueryInterface<IPerpetrator>())
                perpetrator->SetHeat(1.0f);
            bPrintf("QuickGame: player %d's car \"%s\" at (%.2f, %.2f, %.2f)\n", i + 1, carName,
                    static_cast<double>(position.x), static_cast<double>(position.y),
                    static_cast<double>(position.z));
        } else
            bPrintf("QuickGame: car \"%s\" of player %d refused\n", carName, i + 1);
        // The loop owns the ride and frees it on both paths. It must not go earlier, because
        // params hands its pointer to the factory call above.
        delete ride;
        ++i;
    }
}

int QuickGame::CountCarsAtStart() {
    int n = 0;
    for (IVehicle *vehicle : IVehicle::GetList(VEHICLE_ALL))
        n += vehicle->IsActive() &&
             (vehicle->GetSimable()->IsPlayer() ||
              (GRaceStatus::fObj && GRaceStatus::fObj->GetRacerInfo(vehicle->GetSimable())));
    return n;
}

void QuickGame::CreateActivities() {
    // The results are not kept, so an activity that could not be made does not stop the others.
    for (const char *name : kSupportingActivities)
        Sim::IActivity::CreateInstance(UCrc32(stringhash32(name)), Sim::Param());
}

// The quick race of the start-up switches.

void QuickGame::HandleSkipFEOptions() {
    GRaceDatabase *db = GRaceDatabase::mObj;
    // Only reports that the computer cars have no race to join; the early return below then leaves
    // the session without one.
    if (SkipFE && !SkipFERaceID[0] && SkipFENumAICars > 0 && !(db && db->GetStartupRace()))
        bPrintf("QuickGame: %d computer car(s) refused: a direct race without --SkipFERaceID has no race to "
                "put them in\n",
                SkipFENumAICars);
    // A start-up race that is already set takes precedence over the switches.
    if (!SkipFE || !db || db->GetStartupRace() || !SkipFERaceID[0])
        return;
    const GRaceParameters *race = db->GetRaceFromHash(Attrib::StringHash32(SkipFERaceID));
    if (!race) {
        bPrintf("QuickGame: no race \"%s\"\n", SkipFERaceID);
        return;
    }
    GIMessageAdapter::Set(1);
    // The switches are applied to a custom copy, so the race in the database keeps its own
    // settings.
    GRaceCustom *custom = db->AllocCustomRace(race);
    if (!custom)
        return;
    bPrintf("QuickGame: race \"%s\": type %d, %d lap(s), %u checkpoint(s), layout %08X\n", SkipFERaceID,
            static_cast<int>(race->GetRaceType()), race->GetNumLaps(), race->GetNumCheckpoints(),
            race->GetTrackLayout());
    custom->SetReversed(SkipFETrackDirection == 1);
    // The lap switch counts only for looping races; a race from point to point is given one lap.
    custom->SetNumLaps(race->GetIsLoopingRace() ? SkipFENumLaps : 1);
    custom->SetIsPracticeMode(SkipFEPracticeMode != 0);
    custom->SetIsSlotcarRace(SkipFESlotcarRace != 0);
    // The switch is a fraction and the race takes a whole percentage: 0.5 becomes 50, with any
    // remainder cut off. Disabling traffic overrides it with 0.
    custom->SetTrafficDensity(SkipFEDisableTraffic ? 0 : static_cast<int>(SkipFETrafficDensity * 100.0f));
    custom->SetNumOpponents(static_cast<unsigned int>(SkipFENumAICars));
    custom->SetDifficulty(static_cast<GRace::Difficulty>(SkipFEDifficulty));
    custom->SetCopsEnabled(!SkipFEDisableCops);
    // Set after all the options, so the race is complete when the constructor and the later
    // loading states read it back.
    db->SetStartupRace(custom, static_cast<GRace::Context>(SkipFERaceType));
    db->FreeCustomRace(custom);
    // Written for player index 0 only.
    gTheDALManager.SetInt(DAL_OPTIONS_ASSIST_LEVEL, SkipFEAssistLevel, 0, -1, -1);
}
