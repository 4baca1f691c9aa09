// Table Game: the functions through which race scripts drive the race, read
// and move racers, report what their triggers saw and choose the screens
// after the race. Every function gives a neutral result (false, 0, nil, no
// effect) for a missing race status, racer, object or interface, so a
// script with a wrong argument goes on.

#include "Lua/Torqueway/LuaGameObjects.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Camera/Camera.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/VehicleDB.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/Hud/FEngHud.hpp"
#include "Frontend/Hud/IHud.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/Core/GManagerBase.hpp"
#include "Animation/AnimChooser.hpp"
#include "Lua/Torqueway/LuaGameTables.hpp"
#include "Gameplay/GEvent.hpp"
#include "Gameplay/GIcon.hpp"
#include "Gameplay/GManager.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Generated/Messages/MEnterPostRaceFlow.hpp"
#include "Generated/Messages/MFlowReadyForOutro.hpp"
#include "Generated/Messages/MJackKnife.hpp"
#include "Generated/Messages/MNotifyChallengePassed.hpp"
#include "Generated/Messages/MNotifyFinished.hpp"
#include "Generated/Messages/MNotifyKnockedOut.hpp"
#include "Generated/Messages/MNotifyLapFinished.hpp"
#include "Generated/Messages/MNotifyMovieFinished.hpp"
#include "Generated/Messages/MNotifyMusicFlow.hpp"
#include "Generated/Messages/MNotifyPinkSlipOutcome.hpp"
#include "Generated/Messages/MNotifyPlayerRep.hpp"
#include "Generated/Messages/MNotifyRaceTimeExpired.hpp"
#include "Generated/Messages/MNotifySpeedTrap.hpp"
#include "Generated/Messages/MNotifyRacerFinished.hpp"
#include "Generated/Messages/MNotifySectorTriggerEnter.hpp"
#include "Generated/Messages/MRestartRace.hpp"
#include "Generated/Messages/MSetCopsEnabled.hpp"
#include "Generated/Messages/MSetTrafficSpeed.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Interfaces/Simables/IAI.hpp"
#include "Interfaces/Simables/IArticulatedVehicle.hpp"
#include "Interfaces/Simables/IChassis.hpp"
#include "Interfaces/Simables/IEngineDamage.hpp"
#include "Interfaces/Simables/IInput.hpp"
#include "Interfaces/Simables/IRigidBody.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "Misc/LoadingMonitor.hpp"
#include "Misc/Startup.hpp"
#include "Frontend/FEManager.hpp"
#include "Misc/MainLoop.hpp"
#include "World/WRoadNetwork/WRoadNetwork.hpp"
#include "World/WRoadNetwork/WRoadNav.hpp"
#include "World/TrackStreamer.hpp"
#include "Gameplay/GStartGrid.hpp"
#include "AI/common/AITarget.hpp"
#include "AI/GPS.hpp"
#include "Frontend/FEManagerTables.hpp"
#include "Gameplay/GCharacter.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "World/TimeOfDay.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Sim/common/Sim.hpp"
#include "World/WorldScenery.hpp"
#include "eventsys/EventHash.hpp"
#include "generated/Events/EEnterEngagableTrigger.hpp"
#include "generated/Events/EFlasherGeneric.hpp"
#include "generated/Events/ELoadingScreenOff.hpp"
#include "generated/Events/ESelectEngagableTrigger.hpp"
#include "generated/Events/ELoadingScreenOn.hpp"
#include "generated/Events/EPause.hpp"
#include "generated/Events/EQuitToFE.hpp"
#include "generated/Events/EReloadGame.hpp"
#include "generated/Events/EShowRaceOverMessage.hpp"
#include "generated/Events/EShowResults.hpp"

// How finely sector points at stake are rounded up.
float Twk_SectorPointsAtStakeGranularity = 1.0f;
// The player's driving camera before a script's default view.
int gDefaultCameraBeforeOverride = 0;

namespace {

// The script table that BindGameFunctions registers everything in.
constexpr const char *kGame = "Game";

// The port that most notices here go to. The exceptions name their own: Transition for music,
// Adapter for sector entries, AICopManager for cops and AIAction for orders to single cars.
EventSys::Hash32 GameplayPort() {
    return EventSys::Hash32("Gameplay");
}

// May be null, so callers test it before use.
GRaceStatus *Status() {
    return GRaceStatus::fObj;
}
// Null without a race status, and also when the status has no race parameters.
const GRaceParameters *Race() {
    return GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
}
int RaceType() {
    return GRaceStatus::GetRaceType();
}
// Both ends of the range count: type 22 is still a drag race, while 23 is already a drift race in
// the test below.
bool IsDragRace() {
    const int t = RaceType();
    return t >= 16 && t <= 22;
}
bool IsDriftRace() {
    const int t = RaceType();
    return t >= 23 && t <= 31;
}
bool IsTopSpeedRace() {
    const int t = RaceType();
    return t >= 3 && t <= 5;
}

IPlayer *FirstLocalPlayer() {
    return IPlayer::First(PLAYER_LOCAL);
}
// Null when there is no local player or that player has no object; Find and RacerOf accept the
// null, so callers can pass the result straight on.
ISimable *FirstLocalSimable() {
    IPlayer *p = FirstLocalPlayer();
    return p ? p->GetSimable() : nullptr;
}

// Racer n counts from 1; any number without a racer gives null.
GRacerInfo *RacerNumber(int n) {
    // Scripts count racers from 1 and the status from 0, so racer 1 is entry 0. Numbers below 1
    // are stopped here; the upper end is left to the status.
    return Status() && n >= 1 ? Status()->GetRacerInfo(n - 1) : nullptr;
}
// A result that is not null proves that both the race status and the object exist. Callers such as
// NotifyLapFinished and KnockoutRacer rely on this and use them without testing again.
GRacerInfo *RacerOf(const ISimable *s) {
    return Status() && s ? Status()->GetRacerInfo(s) : nullptr;
}
// Asks an object for one of its interfaces and passes a null object through as null, which lets
// callers chain lookups with a single test at the end.
template <class I> I *Find(ISimable *s) {
    return s ? s->QueryInterface<I>() : nullptr;
}
IVehicle *VehicleOf(const GRacerInfo *r) {
    return r ? Find<IVehicle>(r->GetSimable()) : nullptr;
}
// The loop returns on its first pass, so it gives the first vehicle in the players' list, or null
// when the list is empty.
IVehicle *FirstPlayerVehicle() {
    for (IVehicle *v : IVehicle::GetList(VEHICLE_PLAYERS))
        return v;
    return nullptr;
}
// Source of the input interface for the PlayerSteer to PlayerNOS functions, which therefore act on
// the first player vehicle alone.
IInput *PlayerInput() {
    IVehicle *v = FirstPlayerVehicle();
    return v ? Find<IInput>(v->GetSimable()) : nullptr;
}

// --- Race flow, results, modes and career -----------------------------------

void SetRaceActivity(GActivity *activity) {
    if (!Status())
        return;
    Status()->SetRaceActivity(activity);
    // The comparison below comes after SetRaceActivity, so it sees the race that is current once
    // the new activity is set. The start-up race is cleared only if it is not that race and the
    // given activity is not its own.
    GRaceDatabase *db = GRaceDatabase::mObj;
    // The start-up race owns its activity: one of its scripts calling here
    // must not free the activity it runs in.
    if (db && db->GetStartupRace() && db->GetStartupRace() != Status()->GetRaceParameters() &&
        db->GetStartupRace()->GetRaceActivity() != activity)
        db->ClearStartupRace();
}

// Puts the status into racing, settles traffic, prepares the race's length, catch-up data and
// target times, reports the start, and then starts each racer that has an object. The activity may
// be null; its forced traffic density and forced heat then do not apply.
void StartRace(GActivity *activity) {
    GRaceStatus *status = Status();
    if (!status)
        return;
    status->SetRacing();
    if (GManager *m = GManager::Get())
        m->UnspawnAllCharacters();
    const GRaceParameters *race = status->GetRaceParameters();
    // The race's own density is the default and a positive ForceTrafficDensity on the activity
    // replaces it: 30 with a forced 50 gives 50, while 30 with a forced 0 stays 30.
    int density = race ? race->GetTrafficDensity() : 0;
    if (activity) {
        const int forced = activity->Get(Attrib::StringToKeyConst("ForceTrafficDensity")).Get<int32_t>(0);
        if (forced > 0)
            density = forced;
    }
    const char *id = race ? race->GetEventID() : nullptr;
    // Traffic needs the tweak to be on, or the race to be one of two named events. A race without
    // an event id depends on the tweak alone.
    const bool allowed = Tweak_TrafficAllowInRace != 0 ||
                         (id && (std::strcmp(id, "1.escape") == 0 || std::strcmp(id, "en.proto") == 0));
    // A drag race gets density 0 even when the tweak, the event or the activity would allow
    // traffic.
    status->SetTrafficDensity(allowed && !IsDragRace() ? density : 0);
    // An empty pattern name counts as none, and the clear makes sure that a pattern set for an
    // earlier race does not stay in force.
    const char *pattern = race ? race->GetTrafficPattern() : nullptr;
    if (pattern && *pattern)
        status->SetTrafficPattern(Attrib::StringToLowerCaseKey(pattern));
    else
        status->ClearTrafficPattern();
    if (GPresentationController *pc = GPresentationController::mObj)
        pc->UpdateSelectionSets(true);
    status->DetermineRaceLength();
    status->MakeCatchUpData();
    status->SetTargetTimesForAllRacers();
    status->ReportRaceStart();
    const DriverStyle style = GRace::RaceDriverStyle(race);
    // The attribute is stored as an integer while heat is a float. Without an activity the value
    // is 0, which cannot raise a positive heat.
    const float forcedHeat =
        activity
            ? static_cast<float>(activity->Get(Attrib::StringToKeyConst("ForceHeatLevel")).Get<int32_t>(0))
            : 0.0f;
    for (int i = 0; i < status->GetNumRacers(); ++i) {
        // A racer may have no object in the world; it is passed over, and the rest still start.
        ISimable *s = status->GetRacerInfo(i)->GetSimable();
        if (!s)
            continue;
        if (IRacer *racer = Find<IRacer>(s))
            racer->StartRace(style);
        // Forced heat is a floor, not a setting: heat 3 with a forced 2 stays 3, and with a forced
        // 5 becomes 5. SetWorldHeat, in contrast, sets the value outright.
        if (IPerpetrator *perp = Find<IPerpetrator>(s))
            perp->SetHeat(std::max(perp->GetHeat(), forcedHeat));
    }
}

// Stops the timer, drops the checkpoints, and takes every racer out of the race. Scripts call it
// directly, and EnterPostRaceFlow calls it before choosing a screen.
void AbandonRace() {
    GRaceStatus *status = Status();
    if (!status)
        return;
    status->StopMasterTimer();
    status->SetNextCheckpointPos(nullptr);
    status->ClearCheckpoints();
    // Characters and stock cars are cleared for career races only; other contexts keep theirs.
    if (status->GetRaceContext() == GRace::kRaceContext_Career)
        if (GManager *m = GManager::Get()) {
            m->UnspawnAllCharacters();
            m->ClearStockCars();
        }
    for (int i = 0; i < status->GetNumRacers(); ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        // Undoes DetachCameraFromRacer. It comes before the interface lookup, so a racer without
        // an object gets its camera back too.
        r->ReattachCamera();
        if (IRacer *racer = Find<IRacer>(r->GetSimable()))
            racer->QuitRace();
    }
    MNotifyMusicFlow(0, 0).Send(EventSys::Hash32("Transition"));
}

// The gameplay manager has no start from within a race yet.
void StartRaceFromInGame(const char *) {}

// Ends the race for human racers who have not completed it: each is stopped and reported as not
// finished. Computer racers are left alone. The general notice that time ran out is posted last,
// after those for the single racers, and is posted even if there were none.
void SetRaceExpired() {
    GRaceStatus *status = Status();
    if (!status)
        return;
    for (int i = 0; i < status->GetNumRacers(); ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        if (!r->GetIsHuman() || r->IsFinishReason(GRacerInfo::kReason_Completed))
            continue;
        r->ForceStop();
        MNotifyRacerFinished(r->GetSimableHandle(), GRacerInfo::kReason_DidNotFinish).Post(GameplayPort());
    }
    MNotifyRaceTimeExpired().Post(GameplayPort());
}

// Picks the result menu shared by the winning and losing screens: 5 for a D-Day race, 3 for any
// other and when there is no race.
int PostRaceMenu() {
    const GRaceParameters *race = Race();
    return race && race->GetIsDDayRace() ? 5 : 3;
}
void ShowWinningPostRaceScreen() {
    EShowResults::Create(PostRaceMenu());
}
void ShowLosingPostRaceScreen() {
    EShowResults::Create(PostRaceMenu());
}

// The winner's or loser's scene is chosen by the animation chooser's own idea of who won, not by
// the PlayerWon function that scripts can call.
void PlayFinishCamera(const char *winnerScene, const char *loserScene) {
    PlayNIS(nullptr, CAnimChooser::PlayerWon() ? winnerScene : loserScene, "FinishCam", 0, "", "");
}

bool IsOnlineGame() {
    return DALInt(INT_EVENT_IS_ONLINE) > 0;
}

// Closes the race and decides what follows: a result screen, the outro, or a restart. The opening
// notice is sent even without a race status; everything after it needs one.
void EnterPostRaceFlow() {
    GRaceStatus *status = Status();
    MEnterPostRaceFlow().Send(GameplayPort());
    if (!status)
        return;
    status->PrintResults();
    // Recorded only with two or more users in a top-speed race that the player won, and before
    // AbandonRace takes the race apart.
    if (Sim::GetNumUsers() >= 2 && IsTopSpeedRace() && status->GetPlayerWon())
        status->SetHasBeenWon(true);
    AbandonRace();
    // Practice on the current hub comes before the race context: it shows menu 3 and returns, so
    // no outro, pink-slip notice or restart follows.
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (hub && hub->GetPracticeMode()) {
        EShowResults::Create(3);
        return;
    }
    const bool won = status->GetPlayerWon();
    const GRaceParameters *race = status->GetRaceParameters();
    switch (status->GetRaceContext()) {
    case GRace::kRaceContext_Career:
        // A won D-Day race, or any race marked to have no post-race screen, goes straight to the
        // outro. A lost D-Day race without that mark falls through to the losing screen, where
        // PostRaceMenu gives 5.
        if ((won && race && race->GetIsDDayRace()) || (race && race->GetNoPostRaceScreen())) {
            MFlowReadyForOutro().Post(GameplayPort());
            return;
        }
        // The pink-slip result, won or lost, is posted ahead of the screen. A race that went to
        // the outro above does not get here.
        if (race && race->GetIsPinkSlipRace())
            MNotifyPinkSlipOutcome(won).Post(GameplayPort());
        won ? ShowWinningPostRaceScreen() : ShowLosingPostRaceScreen();
        return;
    case GRace::kRaceContext_TimeTrial:
        // A time trial goes round again instead of showing results.
        MRestartRace().Post(GameplayPort());
        return;
    default:
        // Any other context shows this screen whether the player won or lost.
        ShowWinningPostRaceScreen();
        return;
    }
}

void ShowRaceOverSummary() {
    // With two or more users nothing is shown.
    if (Sim::GetNumUsers() == 1)
        if (IPlayer *p = FirstLocalPlayer())
            EShowRaceOverMessage::Create(p, false);
}

// The result tells the script whether a screen was created, so that it can choose another one when
// the game is offline.
bool ShowOnlinePostRaceScreen() {
    if (!IsOnlineGame())
        return false;
    EShowResults::Create(3);
    return true;
}

// Plays the race's tutorial movie if there is one to play. Otherwise it posts the movie-finished
// notice at once, so a script waiting for that notice carries on in either case.
void PlayTutorial() {
    const GRaceParameters *race = Race();
    const char *movie = race ? race->GetTutorialMovie() : nullptr;
    // The player must exist before it is asked whether a career movie should play; a D-Day race or
    // an empty movie name also leads to the notice below.
    if (GMoviePlayer::Exists() && GMoviePlayer::Get()->ShouldPlayCareerMovie() && race &&
        !race->GetIsDDayRace() && movie && *movie) {
        GMoviePlayer::Get()->Play(movie);
        return;
    }
    MNotifyMovieFinished().Post(GameplayPort());
}

bool SkipCareerIntroSwitch() {
    return SkipCareerIntro != 0;
}

void UpdateScores() {
    if (GRaceDatabase *db = GRaceDatabase::mObj)
        db->UpdateRaceScore(true);
}
void UpdateEventScores() {
    // For a hub of type 6 the career is told first that its race is finished, and the event score
    // is updated after that.
    if (const GHub *hub = GTorquewayGame::CurrentHub(); hub && hub->GetHubType() == 6)
        GCareer::CareerRaceFinished();
    if (GRaceDatabase *db = GRaceDatabase::mObj)
        db->UpdateEventScore(true);
}

void ChallengeCompleted() {
    MNotifyChallengePassed("").Post(GameplayPort());
}

// Adds points to a racer's total, and shows a message when points are taken from a player. Scripts
// also reach it under the name AwardCash, so a change here affects both calls.
void AwardPoints(ISimable *s, float points) {
    GRacerInfo *r = RacerOf(s);
    if (!r)
        return;
    r->AddToPointTotal(points);
    IPlayer *player = s->GetPlayer();
    // A computer racer has no player to show a message to, and a gain is added silently; only a
    // negative amount continues.
    if (!player || points >= 0.0f)
        return;
    // The flasher's event keeps a pointer to its text.
    static char text[64];
    // Either string may be missing from the language data; it is then printed as empty text, since
    // a null must not reach %s.
    const char *a = Localize::GetLocalizedString(0x862A0519u);
    const char *b = Localize::GetLocalizedString(0x89A159A3u);
    std::snprintf(text, sizeof text, "%s\n%s", a ? a : "", b ? b : "");
    FEngHud::ShowFlasher(text, 0xA6797F23u, static_cast<MESSAGE_PRIORITY>(1), player, false);
}

// The three mode tests that need a race or its status answer false when it is missing; split
// screen depends on the number of users alone.
bool IsCareerMode() {
    return Status() && Status()->GetRaceContext() == GRace::kRaceContext_Career;
}
bool IsLANGame() {
    return false;
}
bool IsSplitScreen() {
    return Sim::GetNumUsers() >= 2;
}
bool IsPracticeMode() {
    return Race() && Race()->GetIsPracticeMode();
}
bool IsSlotcarRace() {
    return Race() && Race()->GetIsSlotcarRace();
}
bool ShouldSkipMatchupScreen() {
    return Race() && (Race()->GetIsPracticeMode() || Race()->GetIsDDayRace());
}
// Zero, False and FalseFor are fixed answers for several script names: GetPlayerClass uses Zero,
// InfiniteLaps and PlayerWasTooSlowInDriftRace use False, and DoSpecialSetup uses FalseFor because
// it is called with an activity.
int Zero() {
    return 0;
}
bool False() {
    return false;
}
bool FalseFor(GActivity *) {
    return false;
}
// The three permission flags live on the gameplay manager; without a manager nothing is allowed.
bool AllowEngageEvents() {
    return GManager::Get() && GManager::Get()->mAllowEngageEvents;
}
bool AllowEngageSafehouse() {
    return GManager::Get() && GManager::Get()->mAllowEngageSafehouse;
}
bool AllowMenuGates() {
    return GManager::Get() && GManager::Get()->mAllowMenuGates;
}
float GetSimTime() {
    return Sim::GetTime();
}
void ShowPauseMenu() {
    EPause::Create(0, false);
}
// The script's number is accepted but has no influence: the screen shown is always the quick-load
// one.
void ShowLoadingScreen(int) {
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_MOVIE_FINISHED, LS_LOADING_QUICK_LOAD);
}
void HideLoadingScreen(int) {
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
}
void ReloadWorld(GRuntimeInstance *instance) {
    EReloadGame::Create(instance);
}

void SetChanceOfRain(float chance) {
    chance = chance < 0.0f ? 0.0f : (chance > 1.0f ? 1.0f : chance);
    SetOverRideRainIntensity(chance < 0.01f ? -1.0f : 0.0f);
}

void SetWorldHeat(float heat) {
    // Sets the first local player's heat directly, so unlike the start of a race it can also lower
    // it.
    if (IPerpetrator *perp = Find<IPerpetrator>(FirstLocalSimable()))
        perp->SetHeat(heat);
}

void NotifyActivityFinsihed(GRuntimeInstance *instance) {
    // A null instance is reported with key 0, so the notice still goes out.
    MNotifyFinished(GCollectionKey(instance ? instance->GetCollectionKey() : 0u)).Post(GameplayPort());
}

void SetFreeRoamStartMarker(GMarker *marker) {
    // The marker's key is stored, not the marker. A null marker leaves an earlier override in
    // place, so this call cannot be used to clear one.
    if (GManager *m = GManager::Get(); m && marker)
        m->mOverrideFreeRoamStartMarker = marker->GetCollectionKey();
}

void WarpToMarkerWhenRoaming(GMarker *marker) {
    // Only the key is handed over; the warp itself is left to the race status.
    if (Status() && marker)
        Status()->WarpWhenInFreeRoam(marker->GetCollectionKey());
}

// Nothing and NothingFor let script names that need no action here be called without an error.
void Nothing() {}
void NothingFor(GActivity *) {}

// --- Racers, race events and world objects ----------------------------------

int GetRacerIndex(ISimable *s) {
    // Converts the status's count from 0 into the scripts' count from 1: entry 0 becomes 1. An
    // object that is no racer gives -1, not 0, and RacerNumber turns both of those away.
    const int i = Status() && s ? Status()->GetRacerIndex(s) : -1;
    return i < 0 ? -1 : i + 1;
}

// The inverse of GetRacerIndex: the number that one returns finds the same racer here.
ISimable *GetRacerElement(int n) {
    GRacerInfo *r = RacerNumber(n);
    return r ? r->GetSimable() : nullptr;
}

// 0 gives the first local player's object; any other number runs to the end of the list and gives
// the last. With two players, 0 and 1 are therefore the first and second, and with one player both
// give the same object.
ISimable *GetPlayerElement(int which) {
    IPlayer *chosen = nullptr;
    for (IPlayer *p : IPlayer::GetList(PLAYER_LOCAL)) {
        chosen = p;
        if (which == 0)
            break;
    }
    return chosen ? chosen->GetSimable() : nullptr;
}

bool RacerIsHuman(int n) {
    // Judged by the driver of the car, so a racer without a vehicle is not human. Only
    // DRIVER_HUMAN counts here; AllHumanPlayersDone also counts remote drivers.
    IVehicle *v = VehicleOf(RacerNumber(n));
    return v && v->GetDriverClass() == DRIVER_HUMAN;
}

bool SimableIsWingman(ISimable *) {
    return false;
}

bool PlayerIsLocal(ISimable *s) {
    if (!s)
        return false;
    // Compares with every local player, so the second player on a split screen counts as local
    // too.
    for (IPlayer *p : IPlayer::GetList(PLAYER_LOCAL))
        if (p->GetSimable() == s)
            return true;
    return false;
}

float GetSimableSpeedKmh(ISimable *s) {
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    // The factor 3.6 turns metres per second into kilometres per hour: 50 becomes 180. A missing
    // object or body reads as standing still.
    return body ? body->GetSpeed() * 3.6f : 0.0f;
}

float GetRacerPctComplete(int n) {
    GRacerInfo *r = RacerNumber(n);
    return r ? r->GetPctRaceComplete() : 0.0f;
}

// The straight-line distance, height included. A missing object or position also gives 0, which a
// script cannot tell apart from standing exactly on the spot.
float SimableDistance(ISimable *s, GRuntimeInstance *instance) {
    UMath::Vector3 p;
    if (!s || !instance || !instance->GetPosition(p))
        return 0.0f;
    const UMath::Vector3 &q = s->GetPosition();
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The result is the dot product of the car's forward vector and the instance's direction, not an
// angle in degrees. For unit vectors it runs from 1 for the same direction through 0 for a right
// angle to -1 for the opposite one. Missing input gives 0 as well.
float SimableAngle(ISimable *s, GRuntimeInstance *instance) {
    UMath::Vector3 d;
    const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
    if (!body || !instance || !instance->GetDirection(d))
        return 0.0f;
    UMath::Vector3 f;
    body->GetForwardVector(f);
    return f.x * d.x + f.y * d.y + f.z * d.z;
}

bool PlayerWon() {
    return Status() && Status()->GetPlayerWon();
}

// Stops at the first racer still racing. With no status or no racers there is nobody left to wait
// for, and the answer is true.
bool AllRacersDone() {
    GRaceStatus *status = Status();
    for (int i = 0; status && i < status->GetNumRacers(); ++i)
        if (status->GetRacerInfo(i)->GetIsStillRacing())
            return false;
    return true;
}

bool AllHumanPlayersDone() {
    GRaceStatus *status = Status();
    for (int i = 0; status && i < status->GetNumRacers(); ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        // Local and remote human drivers both hold the race open. A racer without a vehicle is not
        // counted as human and so does not.
        IVehicle *v = VehicleOf(r);
        const bool human = v && (v->GetDriverClass() == DRIVER_HUMAN || v->GetDriverClass() == DRIVER_REMOTE);
        if (human && r->GetIsStillRacing())
            return false;
    }
    return true;
}

// Measures the first local player only, and gives 0 if that player is not in the race.
float TimePlayerFacingWrongWay() {
    GRacerInfo *r = RacerOf(FirstLocalSimable());
    return r ? r->mStats.mLocal.mTimeFacingWrongWay : 0.0f;
}

void DetachCameraFromRacer(ISimable *s) {
    // AbandonRace attaches the camera again for all racers.
    if (GRacerInfo *r = RacerOf(s))
        r->DetachCamera();
}

// Closes one lap and opens the next. The order matters: the time and the count of completed laps
// belong to the finished lap, so both are used before StartLap moves the racer on.
void NotifyLapFinished(ISimable *s, int lap) {
    GRaceStatus *status = Status();
    GRacerInfo *r = RacerOf(s);
    if (!r)
        return;
    // Read once, so the notice and the stored lap time carry the same value.
    const float lapTime = r->mLapTimer.GetTime();
    MNotifyLapFinished(s->GetInstanceHandle(), lap, lapTime).Post(GameplayPort());
    status->SetLapTime(r->GetLapsCompleted(), status->GetRacerIndex(s), lapTime);
    // Finishing lap 2 starts lap 3. The rankings come last, so they are worked out with the racer
    // already on its new lap.
    r->StartLap(lap + 1);
    status->CalculateRankings();
}

// Settles a racer who has finished, in one of two ways: a local racer gets its final score and
// progress, and a computer racer is brought to a stop. A human racer who is not local gets
// neither, but still counts for the adaptive difficulty at the end.
void NotifyRaceFinished(ISimable *s) {
    // A script may leave the racer out, which means the first local player.
    if (!s)
        s = FirstLocalSimable();
    GRaceStatus *status = Status();
    GRacerInfo *r = RacerOf(s);
    if (!r)
        return;
    if (r->GetIsLocalRacer()) {
        if (IsDriftRace())
            r->GetDriftScoring().Finalize();
        // Progress is set to the full 100 before the rankings are calculated, so the finisher is
        // not ranked by a value just short of the line.
        r->mStats.mLocal.mPctRaceComplete = 100.0f;
        status->CalculateRankings();
        // A local racer need not be a local player; input is blocked only for one who is.
        if (r->GetIsLocalPlayer())
            r->BlockInput(true);
    } else if (!r->GetIsHuman()) {
        IVehicle *v = VehicleOf(r);
        // Stops the car through its AI: plain racing style in place of, say, drift, a drive speed
        // of 0, the goal of stopping short, and no target left to follow.
        if (IVehicleAI *ai = v ? v->GetAIVehiclePtr() : nullptr) {
            ai->SetDriverStyle(STYLE_RACING);
            ai->SetDriveSpeed(0.0f);
            ai->SetGoal(UCrc32("AIGoalStopShort"));
            if (AITarget *target = ai->GetTarget())
                target->Clear();
        }
    }
    status->UpdateAdaptiveDifficulty(GRaceStatus::kAdaptiveGain_FromRacerFinished, s);
}

// Reports a local racer at the finish. Racers who have already completed the race or are crashing
// are ignored, so a second touch of the trigger after completion posts nothing.
void NotifyRacerFinished(ISimable *s) {
    GRacerInfo *r = RacerOf(s);
    if (!r || !r->GetIsLocalRacer() || r->IsFinishReason(GRacerInfo::kReason_Completed) ||
        r->IsFlagSet(GRacerInfo::kFlag_Crashing))
        return;
    // The same trigger serves for false starts: a racer who is in the racing state has crossed the
    // finish, and one in any other state has moved too early.
    const int reason = r->GetState() == GRacerInfo::kState_Racing ? GRacerInfo::kReason_CrossedFinish
                                                                  : GRacerInfo::kReason_FalseStart;
    MNotifyRacerFinished(s->GetInstanceHandle(), reason).Post(GameplayPort());
}

// Knocks a racer out once; a repeated call returns early, so the notice and the change in
// difficulty are not doubled. Scripts also call it as TotalRacer.
void KnockoutRacer(ISimable *s) {
    GRacerInfo *r = RacerOf(s);
    if (!r || r->IsFinishReason(GRacerInfo::kReason_KnockedOut))
        return;
    r->KnockOut();
    MNotifyKnockedOut(s->GetInstanceHandle()).Post(GameplayPort());
    // Only cars that are not the player's are deactivated; the player's vehicle stays active.
    if (!s->IsPlayer())
        if (IVehicle *v = Find<IVehicle>(s))
            v->Deactivate();
    Status()->UpdateAdaptiveDifficulty(GRaceStatus::kAdaptiveGain_FromRacerKOed, s);
}

void ChallengeComplete(ISimable *s) {
    if (GRacerInfo *r = RacerOf(s))
        r->ChallengeComplete();
}

void NotifySectorTriggerEnter(int n, int sector, float racerTime, float targetTime) {
    GRacerInfo *r = RacerNumber(n);
    if (!r || !r->GetIsLocalRacer())
        return;
    // A racer without an opponent entry is reported with id 0. Racers who are not local were
    // turned away above.
    const unsigned int id = r->GetOpponent() ? r->GetOpponent()->Id() : 0u;
    MNotifySectorTriggerEnter(sector, id, racerTime, targetTime).Post(EventSys::Hash32("Adapter"));
}

// Points are seconds times rate, rounded up to a multiple of the granularity. With 2.5 seconds at
// 10 points and a granularity of 10, 25 becomes 30; with the default of 1 it stays 25. The racer
// passed in plays no part.
unsigned int CalculateSectorPoints(ISimable *, float seconds, int pointsPerSecond) {
    // A granularity of 0 or less is replaced by 1, since the next line divides by it.
    const float g = Twk_SectorPointsAtStakeGranularity > 0.0f ? Twk_SectorPointsAtStakeGranularity : 1.0f;
    const float points = std::ceil(seconds * static_cast<float>(pointsPerSecond) / g) * g;
    // Negative time gives 0 points; converting a negative float to unsigned would be undefined.
    return points > 0.0f ? static_cast<unsigned int>(points) : 0u;
}

void NotifySectorDomination(int n) {
    if (GRacerInfo *r = RacerNumber(n))
        r->mStats.mLocal.mDominatedSectorShootout = true;
}

// Starts the racer's timer for the given sector, after wrapping the number into the race's range.
void NotifySectorCompleted(ISimable *s, int sector) {
    GRacerInfo *r = RacerOf(s);
    const int sectors = Status() ? static_cast<int>(Status()->GetNumSectors()) : 0;
    // A race without sectors has no sector to time.
    if (!r || sectors <= 0)
        return;
    // In C++ the remainder keeps the sign of the left side, so the count is added and the
    // remainder taken again. With 4 sectors, 4 becomes 0, 5 becomes 1, and -1 becomes 3.
    r->StartSectorTimerForSector(((sector % sectors) + sectors) % sectors);
}

void StoreCheckpointSpeed(GRuntimeInstance *checkpoint, ISimable *s) {
    GRacerInfo *r = RacerOf(s);
    const GRaceParameters *race = Race();
    if (!r || !race)
        return;
    // In kilometres per hour, like the value scripts get from GetSimableSpeedKmh.
    const float speed = GetSimableSpeedKmh(s);
    // The sum takes every checkpoint, including one whose index has no slot of its own below.
    r->mStats.mArbitrated.mAccumulatedCheckpointSpeeds += speed;
    // The finish of a full course counts one past the last checkpoint.
    const unsigned int index = race->GetCheckpointIndex(checkpoint);
    // Keeps the write within slots 0 to 15. The index is unsigned, so one comparison is enough.
    if (index < 16)
        r->mStats.mArbitrated.mCheckpointTopSpeeds[index] = speed;
}

void ActivateDriftMode() {
    // Applies to every vehicle in the racers' list, computer cars included.
    for (IVehicle *v : IVehicle::GetList(VEHICLE_RACERS))
        v->SetDriverStyle(STYLE_DRIFT);
}

void DeactivateDriftMode() {
    // Only cars still in drift style go back to racing; a car given another style in the meantime
    // keeps it.
    for (IVehicle *v : IVehicle::GetList(VEHICLE_RACERS))
        if (v->GetDriverStyle() == STYLE_DRIFT)
            v->SetDriverStyle(STYLE_RACING);
}

void UseSectionsInDrift(bool on) {
    // Set on the scoring class and not on one racer, so it holds for all of them, as does
    // SetMaxScoreForSection.
    DriftScoring::UseSectionsInDrift(on);
}

void DriftSectionEntered(ISimable *s, int section, float bonus) {
    // Scripts number drift sections from 1 and the scoring from 0, so section 1 is passed on as 0.
    // The exit, feedback and maximum-score functions shift their first number in the same way.
    if (GRacerInfo *r = RacerOf(s))
        r->GetDriftScoring().DriftSectionEntered(section - 1, bonus);
}

void DriftSectionExited(ISimable *s, int section) {
    if (GRacerInfo *r = RacerOf(s))
        r->GetDriftScoring().DriftSectionExited(section - 1);
}

void DriftFeedbackTriggerEntered(ISimable *s, int a, float b) {
    if (GRacerInfo *r = RacerOf(s))
        r->GetDriftScoring().DriftFeedbackTriggerEntered(a - 1, b, s);
}

// Closes the drift score and copies it to the racer's point total. Outside a drift race it does
// nothing, so the total stays as it was.
void DriftFinalizeScore(ISimable *s) {
    GRacerInfo *r = RacerOf(s);
    if (!r || !IsDriftRace())
        return;
    // Finalize must come first, because the total is read from the scoring on the next line. The
    // result is assigned, not added to what the total held.
    r->GetDriftScoring().Finalize();
    r->mStats.mArbitrated.mPointTotal = r->GetDriftScoring().GetCurrentTotalScoreScaled();
}

void DriftResetScore() {
    GRaceStatus *status = Status();
    // Resets the scoring of every racer, local or not.
    for (int i = 0; status && i < status->GetNumRacers(); ++i)
        status->GetRacerInfo(i)->GetDriftScoring().Reset();
}

void SetMaxScoreForSection(int section, int maximum) {
    DriftScoring::SetMaxScoreForSection(section - 1, maximum);
}

// The first two values are converted from miles per hour to metres per second, so 10 becomes about
// 4.47; the third is passed on unchanged. The leading number is ignored.
void WindTriggerEntered(int, ISimable *s, float a, float b, float c) {
    if (IChassis *chassis = Find<IChassis>(s))
        chassis->SetWindCondition(a * 0.44703f, b * 0.44703f, c);
}

// Pairs with RestoreStartPositions, which puts back the places saved here.
void SaveStartPositions() {
    GRaceStatus *status = Status();
    for (int i = 0; status && i < status->GetNumRacers(); ++i)
        status->GetRacerInfo(i)->SaveStartPosition();
}

void RestoreStartPositions() {
    GRaceStatus *status = Status();
    for (int i = 0; status && i < status->GetNumRacers(); ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        // The place is restored first and the racer's own state reset after it.
        r->RestoreStartPosition();
        r->Reset();
    }
}

// Puts the cars of hidden opponents on the places of visible ones. The first loop over the racers
// collects up to four visible places, and the second deals them out to the hidden cars in turn.
void ForceGridPlacement() {
    GRaceStatus *status = Status();
    if (!status)
        return;
    constexpr int kSlots = 4;
    UMath::Vector3 position[kSlots];
    UMath::Vector3 direction[kSlots];
    for (int i = 0; i < kSlots; ++i) {
        position[i] = UMath::Vector3(0, 0, 0);
        direction[i] = UMath::Vector3(0, 0, 1);
    }
    int filled = 0;
    // Stops as soon as four places are filled; further visible cars are not recorded.
    for (int i = 0; i < status->GetNumRacers() && filled < kSlots; ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        // A racer without an opponent entry, as well as one whose opponent is not hidden, counts
        // as visible.
        if (r->GetOpponent() && r->GetOpponent()->IsHidden())
            continue;
        ISimable *s = r->GetSimable();
        const IRigidBody *body = s ? s->GetRigidBody() : nullptr;
        // A racer without a body is skipped before the counter moves, so the filled places stay
        // next to each other from 0.
        if (!body)
            continue;
        position[filled] = body->GetPosition();
        body->GetForwardVector(direction[filled]);
        ++filled;
    }
    // Without a visible car there is no slot to share.
    if (filled == 0)
        return;
    for (int i = 0; i < status->GetNumRacers(); ++i) {
        GRacerInfo *r = status->GetRacerInfo(i);
        if (!r->GetOpponent() || !r->GetOpponent()->IsHidden())
            continue;
        // The racer's index picks the place by remainder: with 3 places filled, racer index 4
        // shares place 1. The early return for no places also keeps this from dividing by zero.
        if (IVehicle *v = VehicleOf(r))
            v->SetVehicleOnGround(position[i % filled], direction[i % filled], false);
    }
}

// Racers have no reset to the road yet.
void ResetTriggerEntered(ISimable *s) {
    if (GRacerInfo *r = RacerOf(s))
        r->ResetToRoad();
}

void SetVehicleOnGround(ISimable *s, float x, float y, float z, float dx, float dy, float dz) {
    // The six loose numbers of the script are put together as a position followed by a direction.
    if (IVehicle *v = Find<IVehicle>(s))
        v->SetVehicleOnGround(UMath::Vector3(x, y, z), UMath::Vector3(dx, dy, dz), true);
}

void SetAllStaging(bool on) {
    GRaceStatus *status = Status();
    for (int i = 0; status && i < status->GetNumRacers(); ++i)
        status->GetRacerInfo(i)->SetStaging(on);
}

void SetCopsEnabled(bool on) {
    MSetCopsEnabled(on).Post(EventSys::Hash32("AICopManager"));
}

void SetAIGoal(ISimable *s, const char *goal) {
    IVehicle *v = Find<IVehicle>(s);
    // The AI is reached through the vehicle, and a car without one is left alone. The goal's name
    // is hashed, so its spelling has to match exactly.
    IVehicleAI *ai = v ? v->GetAIVehiclePtr() : nullptr;
    if (ai && goal)
        ai->SetGoal(UCrc32(goal));
}

// Takes the same number as GetPlayerElement: 0 for the first local player, anything else for the
// last.
IHumanAI *PlayerHumanAI(int which) {
    return Find<IHumanAI>(GetPlayerElement(which));
}
// Control is switched only when it is not already with the AI, so repeated calls from a script
// have no further effect; ClearAIControl mirrors this.
void ForceAIControl(int which) {
    if (IHumanAI *h = PlayerHumanAI(which); h && !h->GetAiControl())
        h->SetAiControl(true);
}
void ClearAIControl(int which) {
    if (IHumanAI *h = PlayerHumanAI(which); h && h->GetAiControl())
        h->SetAiControl(false);
}

// The steering, gas, brake and handbrake values go to the input as the script gave them, with no
// limits applied here.
void PlayerSteer(float v) {
    if (IInput *in = PlayerInput())
        in->SetControlSteering(v);
}
void PlayerGas(float v) {
    if (IInput *in = PlayerInput())
        in->SetControlGas(v);
}
void PlayerBrake(float v) {
    if (IInput *in = PlayerInput())
        in->SetControlBrake(v);
}
void PlayerHandBrake(float v) {
    if (IInput *in = PlayerInput())
        in->SetControlHandBrake(v);
}
void PlayerNOS(float v) {
    // Nitrous is on or off: any value other than 0 switches it on.
    if (IInput *in = PlayerInput())
        in->SetControlNOS(v != 0.0f);
}
float PlayerGetSpeed() {
    IVehicle *v = FirstPlayerVehicle();
    // The vehicle's speed is returned without conversion, unlike GetSimableSpeedKmh, so the two
    // should not be compared directly.
    return v ? v->GetAbsoluteSpeed() : 0.0f;
}
void BlowEngine(ISimable *s) {
    // An object without the engine-damage interface is ignored, here and in SabotageEngine.
    if (IEngineDamage *e = Find<IEngineDamage>(s))
        e->Blow();
}
void SabotageEngine(ISimable *s, float time) {
    if (IEngineDamage *e = Find<IEngineDamage>(s))
        e->Sabotage(time);
}

// These take the arguments that scripts pass and do nothing with them. They differ only in
// parameters, so that each bound name accepts its own kind of call.
void NoEffect2(int, int) {}
void NoEffect3(int, int, int) {}
void NoEffectInt(int) {}
bool FalseForInstance(GRuntimeInstance *) {
    return false;
}

// --- More of the race's world -----------------------------------------------

int32_t HubInt(const GHub *hub, const char *name) {
    // Reads an integer attribute of the hub, with 0 when it is absent. The hub is not tested here,
    // so callers do that first.
    return hub->GetGameplayObj().Get(Attrib::StringToKeyConst(name)).Get<int32_t>(0);
}
const GRaceParameters *RaceOfActivity(GActivity *activity) {
    return GRaceDatabase::mObj && activity ? GRaceDatabase::mObj->GetRaceFromActivity(activity) : nullptr;
}
// The race a trigger's TargetActivity attribute names.
const GRaceParameters *TargetRace(GTrigger *trigger) {
    // A key of 0 means the trigger names no race, and the database is not asked.
    if (!trigger || !GRaceDatabase::mObj)
        return nullptr;
    const uint32_t key = trigger->Get(Attrib::StringToKeyConst("TargetActivity")).Get<uint32_t>(0);
    return key ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
}

void UnlockRace(GActivity *activity) {
    const GRaceParameters *race = RaceOfActivity(activity);
    if (!race)
        return;
    // The race is unlocked before the icons are refreshed, so the refreshed trigger icons can take
    // it into account.
    GUnlockRace::Unlock(race);
    if (GManager *m = GManager::Get())
        m->RefreshEngageTriggerIcons();
}

bool IsRaceUnlocked(GActivity *activity) {
    const GRaceParameters *race = RaceOfActivity(activity);
    // The question is put for the career context whatever context the current race runs in; the
    // same goes for the trigger version below.
    return race && GUnlockRace::IsUnlocked(race->GetEventHash(), GRace::kRaceContext_Career);
}

bool IsTargetRaceUnlocked(GTrigger *trigger) {
    const GRaceParameters *race = TargetRace(trigger);
    return race && GUnlockRace::IsUnlocked(race->GetEventHash(), GRace::kRaceContext_Career);
}

// Looks at the completion flag for the career, so a race that is known but has no such flag counts
// as not completed. Without the statistics the answer is false.
bool IsRaceCompleted(GActivity *activity) {
    const GRaceParameters *race = RaceOfActivity(activity);
    return race && GRaceStatistics::mObj &&
           GRaceStatistics::mObj->CheckRaceScoreFlags(race->GetEventHash(),
                                                      GRaceStatistics::kCompleted_ContextCareer);
}

// More than a question: when the current hub belongs to the showdown sequence and is dominated, it
// also clears the saved active hub key before answering true. A script should therefore not call
// it merely to look.
bool CheckKingHubDominated() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub || HubInt(hub, "ShowdownSequenceHub") == 0 || !hub->IsDominated())
        return false;
    GCareer::ClearSavedActiveHubKey();
    return true;
}

int GetCurrentHubDifficultyLevel() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    return hub ? HubInt(hub, "DifficultyLevel") : 0;
}

void JumpToCarLot() {
    // The time of day is set before the event that leaves for the car lot is created.
    SetCurrentTimeOfDay(0.0f);
    EQuitToFE::Create(FEENTRY_CAR_LOT, 0);
}

void JumpToSafeHouse() {
    EQuitToFE::Create(FEENTRY_CAREER_MAIN, 0);
}

// Follows the first local player to the display and its menu-zone interface. Any of the three may
// be missing, and the result is then null.
IMenuZoneTrigger *PlayerMenuZone() {
    IPlayer *p = FirstLocalPlayer();
    IHud *hud = p ? p->GetHud() : nullptr;
    return hud ? hud->QueryInterface<IMenuZoneTrigger>() : nullptr;
}

void ExitEngagableTrigger(GRuntimeInstance *) {
    // The trigger the script passes is not consulted: the player's display leaves whichever zone
    // it is in. ExitGateZone works the same way.
    if (IMenuZoneTrigger *zone = PlayerMenuZone())
        zone->ExitTrigger();
}

void ExitGateZone(GRuntimeInstance *, const char *, const char *) {
    if (IMenuZoneTrigger *zone = PlayerMenuZone())
        zone->ExitTrigger();
}

// Spawns the icons of the loaded sections and then refreshes the particle effects of every
// trigger.
void SpawnIcons() {
    GManager *m = GManager::Get();
    if (!m)
        return;
    m->SpawnAllLoadedSectionIcons();
    GRuntimeInstance *head = GRuntimeInstance::sRingListHead[kGameplayObjType_Trigger];
    // The triggers form a ring, so no null marks the end. The step to the next one comes before
    // the comparison with the head; comparing first would stop at the very first trigger. A null
    // head means there are none.
    for (GRuntimeInstance *i = head; i;) {
        static_cast<GTrigger *>(i)->RefreshParticleEffects();
        i = i->GetNext();
        if (i == head)
            break;
    }
}

GRuntimeInstance *GetRacerCharacter(int n) {
    GRacerInfo *r = RacerNumber(n);
    return r ? r->GetGameCharacter() : nullptr;
}

void ResetTrigger(GTrigger *trigger) {
    // The four trigger functions ignore a null trigger, so a script may pass on a lookup that
    // failed.
    if (trigger)
        trigger->Reset();
}
void ShowTriggerIcon(GTrigger *trigger) {
    if (trigger)
        trigger->ShowIcon();
}
void HideTriggerIcon(GTrigger *trigger) {
    if (trigger)
        trigger->HideIcon();
}
void EnableTrigger(GTrigger *trigger, bool on) {
    if (trigger)
        trigger->Enable(on);
}

GCharacter *CharacterOf(GRuntimeInstance *instance) {
    // The type tag is checked before the cast, because scripts can hand over any kind of instance;
    // one that is not a character becomes null.
    return instance && instance->GetType() == kGameplayObjType_Character ? static_cast<GCharacter *>(instance)
                                                                         : nullptr;
}

void SpawnCharacter(GRuntimeInstance *character, GMarker *place, GMarker *target, float speed) {
    GCharacter *c = CharacterOf(character);
    UMath::Vector3 position, direction;
    // The tests run from left to right, so the position and direction are filled only for a valid
    // marker and are used only if both could be read. The target is not required and may be passed
    // on as null.
    if (c && place && place->GetPosition(position) && place->GetDirection(direction))
        c->Spawn(position, direction, target, speed);
}

void UnspawnCharacter(GRuntimeInstance *character) {
    if (GCharacter *c = CharacterOf(character))
        c->UnspawnWhenOffscreen();
}

void ShowGPS(bool on) {
    // Only switching off has an effect; guidance is started by NavigatePlayerTo.
    if (!on)
        GPS_Disengage();
}

void NavigatePlayerTo(GRuntimeInstance *target, GRuntimeInstance *, float deviation, bool engage) {
    // Kept between calls and overwritten by each target whose position can be read, even when
    // guidance is not engaged. The second instance is ignored.
    static UMath::Vector3 destination(0, 0, 0);
    if (!target || !target->GetPosition(destination))
        return;
    if (engage)
        GPS_Engage(destination, deviation, true);
}

// The simulated object of a character's spawned car; null while it has none.
ISimable *SpawnedSimable(GRuntimeInstance *character) {
    GCharacter *c = CharacterOf(character);
    IVehicle *v = c ? c->GetSpawnedVehicle() : nullptr;
    return v ? v->GetSimable() : nullptr;
}

void JackKnife(GRuntimeInstance *character) {
    ISimable *s = SpawnedSimable(character);
    if (!s)
        return;
    // The message is addressed to one car by its world id, which is why the character must have a
    // spawned car. SetTrafficSpeed does the same.
    MJackKnife m;
    m.SetID(s->GetWorldID());
    m.Post(EventSys::Hash32("AIAction"));
}

void SetTrafficSpeed(GRuntimeInstance *character, float speed, float highway) {
    ISimable *s = SpawnedSimable(character);
    if (!s)
        return;
    MSetTrafficSpeed m(speed, highway, 1);
    m.SetID(s->GetWorldID());
    m.Post(EventSys::Hash32("AIAction"));
}

// A towing car's stimulus goes to its trailer.
void SendCharacterStimulus(GRuntimeInstance *character, const char *stimulus) {
    GCharacter *c = CharacterOf(character);
    IVehicle *v = c ? c->GetSpawnedVehicle() : nullptr;
    if (!v || !stimulus)
        return;
    // The trailer replaces the car only when there is one attached; otherwise the stimulus goes to
    // the car itself.
    if (IArticulatedVehicle *a = v->QueryInterface<IArticulatedVehicle>())
        if (IVehicle *trailer = a->GetTrailer())
            v = trailer;
    if (ISimable *s = v->GetSimable())
        s->ProcessStimulus(EventSys::Hash32(stimulus).Value);
}

void SetPursuitTarget(ISimable *s, ISimable *target) {
    IVehicleAI *ai = Find<IVehicleAI>(s);
    AITarget *t = ai ? ai->GetPursuitTarget() : nullptr;
    // An AI without a pursuit target object, or a null target, leaves the current pursuit as it
    // is.
    if (t && target)
        t->Aquire(target);
}

void SetPursuitOffset(ISimable *s, float x, float z) {
    IVehicleAI *ai = Find<IVehicleAI>(s);
    // The pointer leads to the AI's own offset, so writing through it takes effect directly. The y
    // part is left unchanged.
    if (UMath::Vector3 *offset = ai ? ai->GetPursuitOffset() : nullptr) {
        offset->x = x;
        offset->z = z;
    }
}

void EnterEngagableTrigger(GTrigger *trigger) {
    // The event carries the hash of the race that the trigger leads to; a trigger that leads to
    // none creates no event.
    if (const GRaceParameters *race = TargetRace(trigger))
        EEnterEngagableTrigger::Create(static_cast<int>(race->GetEventHash()));
}

// A car-lot, custom-shop or safehouse gate whose icon is shown.
bool IsActiveMenuGate(GTrigger *trigger) {
    constexpr uint16_t kGates =
        GTrigger::kFlag_CarLotGate | GTrigger::kFlag_CustomShopGate | GTrigger::kFlag_SafehouseGate;
    // One of the three flags is enough. The icon must exist before the manager is asked whether it
    // is visible.
    if (!trigger || !(trigger->mFlags & kGates) || !trigger->mIcon)
        return false;
    const GManager *m = GManager::Get();
    return m && m->GetIsIconVisible(trigger->mIcon);
}

// The sector record the player missed: by how much, on a line of its own.
void NotifyFailedToPostSectorRecord(ISimable *s, int, int record, int time) {
    if (!s || !s->IsPlayer())
        return;
    // The flasher's event keeps a pointer to its text.
    static char line[64], text[128];
    const char *format = Localize::GetLocalizedString(0xC92D1E93u);
    // The first step formats the difference: a record of 60 and a time of 63 give 3. The second
    // puts a line break in front of that text. The unnamed number from the script is ignored.
    FE::String::LocSNPrintf(line, sizeof line, format ? format : "", time - record);
    FE::String::LocSNPrintf(text, sizeof text, "\n{0:s}", static_cast<const char *>(line));
    FEngHud::ShowFlasher(text, bStringHash("REDGREEN"), static_cast<MESSAGE_PRIORITY>(2), s->GetPlayer(),
                         false);
}

// The points at stake on a sector the player's racer has just posted.
void NotifySectorRecordPosted(int, int n, int) {
    // The second number is the racer, counted from 1; the first and third are ignored. Nothing is
    // shown unless that racer is a player.
    GRacerInfo *r = RacerNumber(n);
    ISimable *s = r ? r->GetSimable() : nullptr;
    if (!s || !s->IsPlayer())
        return;
    // Static, since the flasher goes on using the text after this function has returned.
    static char text[64];
    const char *format = Localize::GetLocalizedString(0x20F8B2DDu);
    FE::String::LocSNPrintf(text, sizeof text, format ? format : "", r->GetSectorPointsAtStake());
    // The flasher's animation has a version of its own for wide screens, chosen by the display
    // option.
    const unsigned int script =
        bStringHash(DALInt(DAL_OPTIONS_WIDESCREEN) ? "SECTORPOINTS_WIDE" : "SECTORPOINTS");
    FEngHud::ShowFlasher(text, script, static_cast<MESSAGE_PRIORITY>(2), s->GetPlayer(), false);
}

// A zone's menu action: free roam is to start at the zone's respawn marker,
// and from the safehouse when the player stands in its zone (or, with no
// menu zone on the display, when the zone is the safehouse's gate).
void DoZoneMenuAction(GTrigger *zone) {
    GManager *m = GManager::Get();
    if (!FirstLocalPlayer() || !zone || !m)
        return;
    const uint32_t marker = zone->Get(Attrib::StringToKeyConst("RespawnMarker")).Get<uint32_t>(0);
    // Stored without a test, so a zone that has no respawn marker sets the start marker to 0.
    m->mFreeRoamStartMarker = marker;
    if (IMenuZoneTrigger *menu = PlayerMenuZone()) {
        if (menu->IsPlayerInsideSafehouseTrigger())
            m->mFreeRoamFromSafeHouseStartMarker = marker;
        // The select event is created whether or not the player stands in the safehouse zone, but
        // only if the display has a menu zone.
        ESelectEngagableTrigger::Create();
    } else if (zone->mIcon && zone->mIcon->GetType() == IconKeys::kType_GateSafehouse)
        m->mFreeRoamFromSafeHouseStartMarker = marker;
}

// The car stable of a player's profile (by its display slot), for a player
// whose object is a player.
FEPlayerCarDB *PlayersStable(IPlayer *p) {
    ISimable *s = p ? p->GetSimable() : nullptr;
    // The settings index selects the profile, so each player on a split screen gets their own
    // cars.
    UserProfile *profile = s && s->IsPlayer() ? UserProfile::Get(p->GetSettingsIndex()) : nullptr;
    return profile ? &profile->GetCarStable() : nullptr;
}

int GetPlayerBounty() {
    FEPlayerCarDB *stable = PlayersStable(FirstLocalPlayer());
    return stable ? static_cast<int>(stable->GetTotalBounty()) : 0;
}

// The bounty goes on the career record of the player's current car.
void AwardPlayerBounty(int amount) {
    // The award follows the career's current car to its record and its career record; if any link
    // is missing, nothing is added and no notice is posted.
    IPlayer *p = FirstLocalPlayer();
    FEPlayerCarDB *stable = PlayersStable(p);
    int handle = 0;
    if (!stable || !gTheDALManager.GetInt(DAL_CAREER_CAR, handle))
        return;
    FECarRecord *car = stable->GetCarRecordByHandle(static_cast<uint32_t>(handle));
    // A free car is not looked up, so no bounty can be added to it.
    FECareerRecord *record =
        car && !car->IsFree() ? stable->GetCareerRecordByHandle(car->CareerHandle) : nullptr;
    if (!record)
        return;
    record->Bounty += static_cast<uint32_t>(amount);
    // The total is read after the award and so includes it. The player and object need no test
    // here, because a stable was found through them.
    MNotifyPlayerRep(p->GetSimable()->GetInstanceHandle(), static_cast<int>(stable->GetTotalBounty()))
        .Post(GameplayPort());
}

// A script's default view for the player's driving camera: the camera
// before it is kept, to come back when the override ends unless the player
// chose another in between.
void ActivateDefaultCameraOverride(const char *view) {
    int camera = 0;
    // If the option cannot be read, the camera kept earlier stays.
    if (gTheDALManager.GetInt(DAL_OPTIONS_CAMERA, camera, 0))
        gDefaultCameraBeforeOverride = camera;
    // Cleared at the start of each override, so that DeactivateDefaultCameraOverride can tell
    // whether the camera was changed since.
    gCameraChangedAfterDefaultCameraOverride = false;
    // The view names scripts may use. A null or unknown name matches nothing and leaves the camera
    // option alone, although the current camera has been noted by then.
    static const struct {
        const char *mName;
        POVTypes mView;
    } kViews[] = {{"POV_OUTSIDE_FAR", POV_OUTSIDE_FAR},
                  {"POV_OUTSIDE_CLOSE", POV_OUTSIDE_CLOSE},
                  {"POV_HOOD", POV_HOOD},
                  {"POV_BUMPER", POV_BUMPER},
                  {"POV_OUTSIDE_TUNING", POV_OUTSIDE_TUNING}};
    for (const auto &v : kViews)
        if (view && std::strcmp(view, v.mName) == 0) {
            // A view the player could not select is not set, and the search ends all the same.
            if (IsPlayerCameraSelectable(v.mView))
                gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, GetPlayerCameraFromPOVType(v.mView), 0);
            return;
        }
}

void DeactivateDefaultCameraOverride() {
    // If the player has chosen another camera meanwhile, that choice stands and the kept one is
    // not put back.
    if (!gCameraChangedAfterDefaultCameraOverride)
        gTheDALManager.SetInt(DAL_OPTIONS_CAMERA, gDefaultCameraBeforeOverride, 0);
}

// The speed traps of the running race, in order.
uint32_t SpeedTrapCount() {
    // Gives 0 when there is no race, no record or no list, which also keeps loops up to this count
    // from calling SpeedTrap.
    const GRaceParameters *race = Race();
    const Attrib::Gen::gameplay *record = race ? race->GetGameplayObj() : nullptr;
    return record ? record->Get(Attrib::StringToKeyConst("SpeedTrapList")).GetLength() : 0u;
}
uint32_t SpeedTrap(uint32_t i) {
    // Has no null tests of its own: call it only with an index below SpeedTrapCount, since a count
    // above 0 proves that the race and its record exist.
    return Race()->GetGameplayObj()->Get(Attrib::StringToKeyConst("SpeedTrapList")).Get<uint32_t>(i);
}

// Handles a car passing a speed trap: it posts the notice, tracks the speed, credits the racer in
// a top-speed race, and shows the speed to a player. The later steps are skipped when they do not
// apply, but the notice goes out for any car.
void NotifySpeedTrapTriggered(GRuntimeInstance *trap, GRuntimeInstance *trigger, ISimable *s, float kmh) {
    if (!trap || !s)
        return;
    MNotifySpeedTrap(GCollectionKey(trap->GetCollectionKey()), s->GetInstanceHandle(), kmh)
        .Post(GameplayPort());
    if (GManager *m = GManager::Get())
        m->TrackValue("speedtrap_speed", kmh);
    // From kilometres per hour to metres per second: 180 becomes about 50. The racer gets this
    // value, and the text below is worked out from it.
    const float mps = kmh * 0.27778f;
    // The racer stays null outside a top-speed race or without a trigger, which skips the search.
    // It is the trigger's key, not the trap's, that is compared with the race's list.
    if (GRacerInfo *r = IsTopSpeedRace() && trigger ? RacerOf(s) : nullptr)
        for (uint32_t i = 0, n = SpeedTrapCount(); i < n; ++i)
            if (SpeedTrap(i) == trigger->GetCollectionKey())
                r->NotifySpeedTrapTriggered(static_cast<int>(i), mps);
    IPlayer *p = s->GetPlayer();
    IHud *hud = p ? p->GetHud() : nullptr;
    // Without a display that takes general messages there is nowhere to show the speed.
    if (!hud || !hud->QueryInterface<IGenericMessage>())
        return;
    const bool metric = DALInt(INT_DISTANCE_UNITS) != 0;
    const char *unit = Localize::GetLocalizedString(metric ? 0x6127965Bu : 0x61279EDDu);
    // The flasher's event keeps a pointer to its text.
    static char text[64];
    // Shown without decimals in the player's units: 50 metres per second reads 180 in metric and
    // 112 otherwise. A missing unit name leaves just the number.
    std::snprintf(text, sizeof text, "%0.0f %s", static_cast<double>(mps * (metric ? 3.6f : 2.23699f)),
                  unit ? unit : "");
    EFlasherGeneric::Create(p->GetSettingsIndex(), text,
                            static_cast<int>(bStringHash("SPEEDTRAP_FLASHER_ICON")),
                            static_cast<int>(bStringHash("ZOOMIN")), 1, 1, 3);
}

// A trap every local human racer has crossed is hidden.
bool ShouldHideSpeedTrap(GRuntimeInstance *trigger) {
    if (!trigger || !IsTopSpeedRace())
        return false;
    const uint32_t n = SpeedTrapCount();
    // Starts at the count, one past the last index, and keeps that value if the trigger is not in
    // the list.
    uint32_t position = n;
    for (uint32_t i = 0; i < n; ++i)
        if (SpeedTrap(i) == trigger->GetCollectionKey()) {
            position = i;
            break;
        }
    // Traps are taken in order, so passing the one at index 2 means at least 3 crossed. A trigger
    // outside the list would need one more crossing than the race has traps.
    const int needed = static_cast<int>(position) + 1;
    int humans = 0, crossed = 0;
    for (int i = 0; i < Status()->GetNumRacers(); ++i) {
        const GRacerInfo *r = Status()->GetRacerInfo(i);
        ISimable *s = r && r->GetIsHuman() ? r->GetSimable() : nullptr;
        IPlayer *p = s ? s->GetPlayer() : nullptr;
        // Computer racers and remote players are not waited for.
        if (!p || !p->IsLocal())
            continue;
        ++humans;
        crossed += r->mStats.mLocal.mSpeedTrapsCrossed >= needed;
    }
    // The first test matters when no local human was found: 0 equals 0, but the trap must not be
    // hidden then.
    return crossed != 0 && crossed == humans;
}

// True only when both the position and the direction were read. After false the two outputs may be
// partly filled and should not be used.
bool MarkerPlace(const GMarker *marker, UMath::Vector3 &position, UMath::Vector3 &direction) {
    return marker && marker->GetPosition(position) && marker->GetDirection(direction);
}

// The local players' racers, in racer order.
template <class F> void ForLocalPlayerRacers(F f) {
    // Calls f with the racer and its object, skipping racers without an object, computer racers
    // and remote players. The object passed is therefore never null.
    for (int i = 0; Status() && i < Status()->GetNumRacers(); ++i) {
        GRacerInfo *r = Status()->GetRacerInfo(i);
        ISimable *s = r ? r->GetSimable() : nullptr;
        IPlayer *p = s ? s->GetPlayer() : nullptr;
        if (p && p->IsLocal())
            f(*r, s);
    }
}

// Each local player's racer on the default grid at the marker, snapped to a
// lane of the road there when there is one.
void SplitGrid(const GMarker *marker) {
    // Counts local players and not racers, so the first takes grid place 0 and the second place 1
    // wherever they stand in the racer list.
    int k = 0;
    ForLocalPlayerRacers([&](GRacerInfo &r, ISimable *s) {
        UMath::Vector3 position, direction;
        // The result is not tested here because both callers have already read the same marker
        // successfully.
        MarkerPlace(marker, position, direction);
        GStartGrid::GetDefault(k++, position, direction, marker);
        WRoadNav nav;
        nav.SetNavType(WRoadNav::kTypeDirection);
        nav.SetLaneType(WRoadNav::kLaneReset);
        // The lane types, direction and filters are set before InitAtPoint, which uses them to
        // find the road. The race filter applies only during active racing and while the network
        // has a valid one.
        nav.SetRaceFilter(Status()->GetActivelyRacing() && WRoadNetwork::IsRaceFilterValid());
        nav.SetDecisionFilter(false);
        nav.InitAtPoint(position, direction, false, 1.0f);
        nav.SnapToSelectableLane();
        // When no road is found, the unsnapped grid place is used.
        if (nav.IsValid()) {
            position = nav.GetPosition();
            direction = nav.GetForwardVector();
        }
        if (IVehicle *v = Find<IVehicle>(s))
            v->SetVehicleOnGround(position, direction, true);
        // The snapped place also becomes the racer's start position, so the two agree.
        r.ForceStartPosition(position, direction);
    });
}

void SetPlayerStartPosition(GMarker *marker) {
    UMath::Vector3 position, direction;
    if (!MarkerPlace(marker, position, direction))
        return;
    // A lone player starts exactly at the marker; with two or more users the cars have to be
    // spread over the grid so that they do not share one spot.
    if (Sim::GetNumUsers() >= 2)
        SplitGrid(marker);
    else if (GRacerInfo *r = RacerOf(FirstLocalSimable()))
        r->ForceStartPosition(position, direction);
}

// The world streams in round the place, under the loading screen while it
// loads.
void StreamAround(const UMath::Vector3 &position) {
    // Returns only once the streamer has finished loading, so a caller can put cars on the ground
    // straight afterwards. It does not take the loading screen down; ResetPlayerTriggerEntered
    // does that for itself.
    TheTrackStreamer.EnableZoneSwitching();
    Sim::SetStream(position, false);
    if (!TheTrackStreamer.IsLoadingInProgress())
        return;
    ELoadingScreenOn::Create(LoadingMonitor::eLOADING_WARP, LS_LOADING_FE);
    // Running the small main loop keeps the loading going during the wait; an empty loop would not
    // let it advance.
    while (TheTrackStreamer.IsLoadingInProgress())
        MiniMainLoop();
}

void WarpPlayerAndWingmanToMarker(GMarker *marker, bool) {
    UMath::Vector3 position, direction;
    if (!MarkerPlace(marker, position, direction))
        return;
    // Streaming comes before the placing, so that the ground at the marker is loaded when the car
    // is set on it.
    StreamAround(position);
    // The number of cameras decides here, not the number of users as in SetPlayerStartPosition.
    // The flag from the script is ignored.
    if (Sim::GetNumCameras() == 2)
        SplitGrid(marker);
    else if (IVehicle *v = Find<IVehicle>(FirstLocalSimable()))
        v->SetVehicleOnGround(position, direction, true);
}

void WarpPlayerToTrigger(GMarker *marker) {
    WarpPlayerAndWingmanToMarker(marker, false);
}

// A racer that left the course goes back: the local players' cars to their
// own saved starts.
void ResetPlayerTriggerEntered(GMarker *marker, ISimable *s) {
    // The object that left the course only decides whether to act: it must be a racer in the
    // handicap, countdown or racing state. All local players' cars are then moved, not just that
    // one. The marker serves for streaming, while the cars go to their saved places.
    GRacerInfo *r = RacerOf(s);
    UMath::Vector3 position, direction;
    if (!r || !MarkerPlace(marker, position, direction))
        return;
    const int state = r->GetState();
    if (state != GRacerInfo::kState_Handicap && state != GRacerInfo::kState_Countdown &&
        state != GRacerInfo::kState_Racing)
        return;
    StreamAround(position);
    ForLocalPlayerRacers([](GRacerInfo &racer, ISimable *car) {
        if (IVehicle *v = Find<IVehicle>(car))
            v->SetVehicleOnGround(racer.mSavedPosition, racer.mSavedDirection, true);
    });
    // Sent even when nothing had to be loaded and no loading screen was raised.
    ELoadingScreenOff::Create(LoadingMonitor::eLOADING_RESET_ALL);
}

// Stand for the script calls SpawnCop and EnterGateZone; the parameters are there so that those
// calls are accepted.
void NoEffectCop(GRuntimeInstance *, const char *, bool, bool) {}
void NoEffectGate(GRuntimeInstance *, const char *, const char *) {}
void ActivateDriftCamera() {
    // Outside a drift race the flag is left as it is, not cleared.
    if (IsDriftRace())
        gUsingDriftCam = true;
}

} // namespace

// Registers every function under the name scripts use. The name strings are what scripts depend
// on, while the C++ functions may be renamed. BindFunction is used where a script gets a result
// back, and BindVoidFunction where it does not.
void BindGameFunctions(lua_State *L) {
    const char *t = kGame;
    // Race flow, results, modes and career.
    BindVoidFunction(L, "SetRaceActivity", &SetRaceActivity, t);
    BindVoidFunction(L, "StartRace", &StartRace, t);
    BindVoidFunction(L, "AbandonRace", &AbandonRace, t);
    BindVoidFunction(L, "StartRaceFromInGame", &StartRaceFromInGame, t);
    BindVoidFunction(L, "SetRaceExpired", &SetRaceExpired, t);
    BindVoidFunction(L, "EnterPostRaceFlow", &EnterPostRaceFlow, t);
    BindVoidFunction(L, "ShowRaceOverSummary", &ShowRaceOverSummary, t);
    BindVoidFunction(L, "ShowWinningPostRaceScreen", &ShowWinningPostRaceScreen, t);
    BindVoidFunction(L, "ShowLosingPostRaceScreen", &ShowLosingPostRaceScreen, t);
    BindFunction(L, "ShowOnlinePostRaceScreen", &ShowOnlinePostRaceScreen, t);
    BindVoidFunction(L, "PlayTutorial", &PlayTutorial, t);
    // The C++ name differs from the script's because SkipCareerIntro is already the variable that
    // the function reads.
    BindFunction(L, "SkipCareerIntro", &SkipCareerIntroSwitch, t);
    BindVoidFunction(L, "UpdateScores", &UpdateScores, t);
    BindVoidFunction(L, "UpdateEventScores", &UpdateEventScores, t);
    BindVoidFunction(L, "ChallengeCompleted", &ChallengeCompleted, t);
    BindVoidFunction(L, "AwardPoints", &AwardPoints, t);
    BindVoidFunction(L, "AwardCash", &AwardPoints, t);
    BindFunction(L, "IsCareerMode", &IsCareerMode, t);
    BindFunction(L, "IsOnlineGame", &IsOnlineGame, t);
    BindFunction(L, "IsLANGame", &IsLANGame, t);
    BindFunction(L, "IsSplitScreen", &IsSplitScreen, t);
    BindFunction(L, "IsPracticeMode", &IsPracticeMode, t);
    BindFunction(L, "IsSlotcarRace", &IsSlotcarRace, t);
    BindFunction(L, "ShouldSkipMatchupScreen", &ShouldSkipMatchupScreen, t);
    BindFunction(L, "GetPlayerClass", &Zero, t);
    BindFunction(L, "InfiniteLaps", &False, t);
    BindFunction(L, "AllowEngageEvents", &AllowEngageEvents, t);
    BindFunction(L, "AllowEngageSafehouse", &AllowEngageSafehouse, t);
    BindFunction(L, "AllowMenuGates", &AllowMenuGates, t);
    BindFunction(L, "DoSpecialSetup", &FalseFor, t);
    BindFunction(L, "GetSimTime", &GetSimTime, t);
    BindVoidFunction(L, "ShowPauseMenu", &ShowPauseMenu, t);
    BindVoidFunction(L, "ShowLoadingScreen", &ShowLoadingScreen, t);
    BindVoidFunction(L, "HideLoadingScreen", &HideLoadingScreen, t);
    BindVoidFunction(L, "ReloadWorld", &ReloadWorld, t);
    BindVoidFunction(L, "SetChanceOfRain", &SetChanceOfRain, t);
    BindVoidFunction(L, "SetWorldHeat", &SetWorldHeat, t);
    BindVoidFunction(L, "NotifyActivityFinsihed", &NotifyActivityFinsihed, t);
    BindVoidFunction(L, "SetFreeRoamStartMarker", &SetFreeRoamStartMarker, t);
    BindVoidFunction(L, "WarpToMarkerWhenRoaming", &WarpToMarkerWhenRoaming, t);
    // These names are bound although they do nothing, since calling a missing table entry is an
    // error in Lua and would stop the script.
    for (const char *name : {"EnterRaceActivity", "ExitRaceActivity", "CareerPostRaceFlow",
                             "NotifyTurnFinished", "HideRaceOverSummary", "Fade", "YouWon", "DumpLapTime"})
        BindVoidFunction(L, name, &Nothing, t);
    BindVoidFunction(L, "DoSpecialFinalization", &NothingFor, t);
    // Racers, race events and world objects.
    BindFunction(L, "GetRacerIndex", &GetRacerIndex, t);
    BindFunction(L, "GetRacerElement", &GetRacerElement, t);
    BindFunction(L, "GetPlayerElement", &GetPlayerElement, t);
    BindFunction(L, "RacerIsHuman", &RacerIsHuman, t);
    BindFunction(L, "SimableIsWingman", &SimableIsWingman, t);
    BindFunction(L, "PlayerIsLocal", &PlayerIsLocal, t);
    BindFunction(L, "GetSimableSpeedKmh", &GetSimableSpeedKmh, t);
    BindFunction(L, "GetRacerPctComplete", &GetRacerPctComplete, t);
    BindFunction(L, "SimableDistance", &SimableDistance, t);
    BindFunction(L, "SimableAngle", &SimableAngle, t);
    BindFunction(L, "PlayerWon", &PlayerWon, t);
    BindFunction(L, "AllRacersDone", &AllRacersDone, t);
    BindFunction(L, "AllHumanPlayersDone", &AllHumanPlayersDone, t);
    BindFunction(L, "TimePlayerFacingWrongWay", &TimePlayerFacingWrongWay, t);
    BindFunction(L, "PlayerWasTooSlowInDriftRace", &False, t);
    BindVoidFunction(L, "DetachCameraFromRacer", &DetachCameraFromRacer, t);
    BindVoidFunction(L, "NotifyLapFinished", &NotifyLapFinished, t);
    BindVoidFunction(L, "NotifyRaceFinished", &NotifyRaceFinished, t);
    BindVoidFunction(L, "NotifyRacerFinished", &NotifyRacerFinished, t);
    BindVoidFunction(L, "KnockoutRacer", &KnockoutRacer, t);
    BindVoidFunction(L, "TotalRacer", &KnockoutRacer, t);
    BindVoidFunction(L, "ChallengeComplete", &ChallengeComplete, t);
    BindVoidFunction(L, "SetRacerLapsLeft", &NoEffect2, t);
    BindVoidFunction(L, "NotifySectorTriggerEnter", &NotifySectorTriggerEnter, t);
    BindFunction(L, "CalculateSectorPoints", &CalculateSectorPoints, t);
    BindVoidFunction(L, "NotifySectorRecordBroken", &NoEffect3, t);
    BindVoidFunction(L, "NotifySectorOwnershipChanged", &NoEffect3, t);
    BindVoidFunction(L, "NotifySectorDomination", &NotifySectorDomination, t);
    BindVoidFunction(L, "NotifySectorCompleted", &NotifySectorCompleted, t);
    BindVoidFunction(L, "StoreCheckpointSpeed", &StoreCheckpointSpeed, t);
    BindFunction(L, "IsActiveSpeedTrap", &FalseForInstance, t);
    BindVoidFunction(L, "ActivateDriftMode", &ActivateDriftMode, t);
    BindVoidFunction(L, "DeactivateDriftMode", &DeactivateDriftMode, t);
    BindVoidFunction(L, "UseSectionsInDrift", &UseSectionsInDrift, t);
    BindVoidFunction(L, "DriftSectionEntered", &DriftSectionEntered, t);
    BindVoidFunction(L, "DriftSectionExited", &DriftSectionExited, t);
    BindVoidFunction(L, "DriftFeedbackTriggerEntered", &DriftFeedbackTriggerEntered, t);
    BindVoidFunction(L, "DriftFinalizeScore", &DriftFinalizeScore, t);
    BindVoidFunction(L, "DriftResetScore", &DriftResetScore, t);
    BindVoidFunction(L, "SetMaxScoreForSection", &SetMaxScoreForSection, t);
    BindVoidFunction(L, "PrecalculateDriftOpponentScores", &Nothing, t);
    BindVoidFunction(L, "WindTriggerEntered", &WindTriggerEntered, t);
    BindVoidFunction(L, "SaveStartPositions", &SaveStartPositions, t);
    BindVoidFunction(L, "RestoreStartPositions", &RestoreStartPositions, t);
    BindVoidFunction(L, "ForceGridPlacement", &ForceGridPlacement, t);
    BindVoidFunction(L, "ResetTriggerEntered", &ResetTriggerEntered, t);
    BindVoidFunction(L, "SetVehicleOnGround", &SetVehicleOnGround, t);
    BindVoidFunction(L, "SetAllStaging", &SetAllStaging, t);
    BindVoidFunction(L, "SetCopsEnabled", &SetCopsEnabled, t);
    for (const char *name : {"NoNewPursuitsOrCops", "ResetCopsForRestart", "PreventPlayerBeingBusted"})
        BindVoidFunction(L, name, &Nothing, t);
    BindVoidFunction(L, "ForcePursuitStart", &NoEffectInt, t);
    BindVoidFunction(L, "SetAIGoal", &SetAIGoal, t);
    BindVoidFunction(L, "ForceAIControl", &ForceAIControl, t);
    BindVoidFunction(L, "ClearAIControl", &ClearAIControl, t);
    BindVoidFunction(L, "PlayerSteer", &PlayerSteer, t);
    BindVoidFunction(L, "PlayerGas", &PlayerGas, t);
    BindVoidFunction(L, "PlayerBrake", &PlayerBrake, t);
    BindVoidFunction(L, "PlayerHandBrake", &PlayerHandBrake, t);
    BindVoidFunction(L, "PlayerNOS", &PlayerNOS, t);
    BindFunction(L, "PlayerGetSpeed", &PlayerGetSpeed, t);
    BindVoidFunction(L, "BlowEngine", &BlowEngine, t);
    BindVoidFunction(L, "SabotageEngine", &SabotageEngine, t);
    // Career, screens and the world around the race.
    BindVoidFunction(L, "UnlockRace", &UnlockRace, t);
    BindFunction(L, "IsRaceUnlocked", &IsRaceUnlocked, t);
    BindFunction(L, "IsTargetRaceUnlocked", &IsTargetRaceUnlocked, t);
    BindFunction(L, "IsRaceCompleted", &IsRaceCompleted, t);
    BindFunction(L, "CheckKingHubDominated", &CheckKingHubDominated, t);
    BindFunction(L, "GetCurrentHubDifficultyLevel", &GetCurrentHubDifficultyLevel, t);
    BindVoidFunction(L, "JumpToCarLot", &JumpToCarLot, t);
    BindVoidFunction(L, "JumpToSafeHouse", &JumpToSafeHouse, t);
    BindVoidFunction(L, "ExitEngagableTrigger", &ExitEngagableTrigger, t);
    BindVoidFunction(L, "ExitGateZone", &ExitGateZone, t);
    BindVoidFunction(L, "SpawnIcons", &SpawnIcons, t);
    BindFunction(L, "GetRacerCharacter", &GetRacerCharacter, t);
    BindVoidFunction(L, "ResetTrigger", &ResetTrigger, t);
    BindVoidFunction(L, "ShowTriggerIcon", &ShowTriggerIcon, t);
    BindVoidFunction(L, "HideTriggerIcon", &HideTriggerIcon, t);
    BindVoidFunction(L, "EnableTrigger", &EnableTrigger, t);
    BindVoidFunction(L, "SpawnCharacter", &SpawnCharacter, t);
    BindVoidFunction(L, "UnspawnCharacter", &UnspawnCharacter, t);
    BindVoidFunction(L, "ShowGPS", &ShowGPS, t);
    BindVoidFunction(L, "NavigatePlayerTo", &NavigatePlayerTo, t);
    BindVoidFunction(L, "SpawnCop", &NoEffectCop, t);
    BindVoidFunction(L, "SetPlayerStartPosition", &SetPlayerStartPosition, t);
    BindVoidFunction(L, "WarpPlayerToTrigger", &WarpPlayerToTrigger, t);
    BindVoidFunction(L, "WarpPlayerAndWingmanToMarker", &WarpPlayerAndWingmanToMarker, t);
    BindVoidFunction(L, "ResetPlayerTriggerEntered", &ResetPlayerTriggerEntered, t);
    BindVoidFunction(L, "NotifySpeedTrapTriggered", &NotifySpeedTrapTriggered, t);
    BindFunction(L, "ShouldHideSpeedTrap", &ShouldHideSpeedTrap, t);
    BindVoidFunction(L, "ActivateDefaultCameraOverride", &ActivateDefaultCameraOverride, t);
    BindVoidFunction(L, "DeactivateDefaultCameraOverride", &DeactivateDefaultCameraOverride, t);
    BindVoidFunction(L, "AwardPlayerBounty", &AwardPlayerBounty, t);
    BindFunction(L, "GetPlayerBounty", &GetPlayerBounty, t);
    BindVoidFunction(L, "DoZoneMenuAction", &DoZoneMenuAction, t);
    BindVoidFunction(L, "NotifyFailedToPostSectorRecord", &NotifyFailedToPostSectorRecord, t);
    BindVoidFunction(L, "NotifySectorRecordPosted", &NotifySectorRecordPosted, t);
    BindVoidFunction(L, "EnterEngagableTrigger", &EnterEngagableTrigger, t);
    BindFunction(L, "IsActiveMenuGate", &IsActiveMenuGate, t);
    BindVoidFunction(L, "SendCharacterStimulus", &SendCharacterStimulus, t);
    BindVoidFunction(L, "JackKnife", &JackKnife, t);
    BindVoidFunction(L, "SetTrafficSpeed", &SetTrafficSpeed, t);
    BindVoidFunction(L, "SetPursuitTarget", &SetPursuitTarget, t);
    BindVoidFunction(L, "SetPursuitOffset", &SetPursuitOffset, t);
    BindVoidFunction(L, "PlayFinishCamera", &PlayFinishCamera, t);
    BindVoidFunction(L, "ActivateDriftCamera", &ActivateDriftCamera, t);
    // No heads-up display offers the menu-zone interface the gate zone's
    // entry would call.
    BindVoidFunction(L, "EnterGateZone", &NoEffectGate, t);
}
