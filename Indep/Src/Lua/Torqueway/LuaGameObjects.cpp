/*
 * Makes the race's C++ objects callable from Lua scripts. Two public functions do the work: one
 * for the race objects and one for the movie player. Each publishes globals with BindSingleton and
 * attaches methods under a class name, and the race half hands its three long method lists to
 * helpers in the unnamed namespace. The class name string is what joins a value to its methods, so
 * a value and its method list have to use the same spelling. Nothing here keeps state of its own;
 * it all goes into the lua_State passed in.
 */
#include "Lua/Torqueway/LuaGameObjects.hpp"

#include "Gameplay/GEvent.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"

namespace {

// These spellings repeat the kName strings of the LuaClass specialisations in the header. Change
// one side alone and a value would carry one class name while its methods sit under another.
constexpr const char *kRaceStatus = "GRaceStatus";
constexpr const char *kRacer = "GRacerInfo";
constexpr const char *kEvent = "GEvent";

using RS = GRaceStatus;
using RI = GRacerInfo;

// The getters and state checks go through BindMethod, which hands a result back, and the commands
// go through BindVoidMethod. A new method needs the matching form, and its string is the name
// scripts call, whatever the C++ method is called.
void BindRaceStatusMethods(lua_State *L) {
    const char *c = kRaceStatus;
    BindVoidMethod(L, c, "ClearRacers", &RS::ClearRacers);
    BindVoidMethod(L, c, "ClearCheckpoints", &RS::ClearCheckpoints);
    BindVoidMethod(L, c, "AddCheckpoint", &RS::AddCheckpoint);
    BindVoidMethod(L, c, "SetNextCheckpointPos", &RS::SetNextCheckpointPos);
    BindVoidMethod(L, c, "SetRoaming", &RS::SetRoaming);
    BindVoidMethod(L, c, "SetIsLoading", &RS::SetIsLoading);
    BindVoidMethod(L, c, "EnterSuddenDeath", &RS::EnterSuddenDeath);
    BindVoidMethod(L, c, "AwardBonusTime", &RS::AwardBonusTime);
    BindVoidMethod(L, c, "SetActivelyRacing", &RS::SetActivelyRacing);
    BindVoidMethod(L, c, "SetTaskTime", &RS::SetTaskTime);
    BindVoidMethod(L, c, "NotifyScriptWhenLoaded", &RS::NotifyScriptWhenLoaded);
    BindVoidMethod(L, c, "SetHasBeenWon", &RS::SetHasBeenWon);
    BindVoidMethod(L, c, "EndStopAll", &RS::EndStopAll);
    BindVoidMethod(L, c, "ResetRaceData", &RS::ResetRaceData);
    BindVoidMethod(L, c, "SetWaitForMusicTransition", &RS::SetWaitForMusicTransition);
    BindVoidMethod(L, c, "SetIsRestartAllowed", &RS::SetIsRestartAllowed);
    BindVoidMethod(L, c, "StartMasterTimer", &RS::StartMasterTimer);
    BindVoidMethod(L, c, "StopMasterTimer", &RS::StopMasterTimer);
    BindVoidMethod(L, c, "FinalizeStatistics", &RS::FinalizeStatistics);
    BindVoidMethod(L, c, "CalculateStatistics", &RS::CalculateStatistics);
    BindVoidMethod(L, c, "SetupAIRaceLine", &RS::SetupAIRaceLine);
    BindVoidMethod(L, c, "SetNumSectors", &RS::SetNumSectors);
    BindVoidMethod(L, c, "SetSectorTime", &RS::SetSectorTime);
    BindVoidMethod(L, c, "SetSectorOwner", &RS::SetSectorOwner);
    BindVoidMethod(L, c, "SetSectorBestPoints", &RS::SetSectorBestPoints);
    BindVoidMethod(L, c, "SetSectorDistances", &RS::SetSectorDistances);
    BindVoidMethod(L, c, "Prepare", &RS::Prepare);
    BindVoidMethod(L, c, "PlaceGrid", &RS::PlaceGrid);
    BindVoidMethod(L, c, "Cleanup", &RS::Cleanup);
    BindVoidMethod(L, c, "Finish", &RS::Finish);
    BindVoidMethod(L, c, "FinishDisconnected", &RS::FinishDisconnected);
    BindMethod(L, c, "GetNumRacers", &RS::GetNumRacers);
    BindVoidMethod(L, c, "CalculateRankings", &RS::CalculateRankings);
    BindVoidMethod(L, c, "StoreStatistics", &RS::StoreStatistics);
    BindVoidMethod(L, c, "ChangeToPlayerView", &RS::ChangeToPlayerView);
    BindVoidMethod(L, c, "ChangeToCinematicView", &RS::ChangeToCinematicView);
    BindVoidMethod(L, c, "StateOverrideAll", &RS::StateOverrideAll);
    BindVoidMethod(L, c, "StateCatchupAll", &RS::StateCatchupAll);
    BindMethod(L, c, "StateCheckAll", &RS::StateCheckAll);
    BindMethod(L, c, "StateCheck", &RS::StateCheck);
    // Each name is bound to both forms; the one-argument form, bound last,
    // is the one scripts reach.
    BindMethod(L, c, "StateCheckAny", static_cast<bool (RS::*)(int, int) const>(&RS::StateCheckAny));
    // The cast picks one overload: the address of an overloaded method is ambiguous without it.
    // The const is part of the signature, so it has to be spelled out as well.
    BindMethod(L, c, "StateCheckFirst", static_cast<bool (RS::*)(int, int) const>(&RS::StateCheckFirst));
    BindMethod(L, c, "StateCheckAny", static_cast<bool (RS::*)(int) const>(&RS::StateCheckAny));
    BindMethod(L, c, "StateCheckFirst", static_cast<bool (RS::*)(int) const>(&RS::StateCheckFirst));
    BindVoidMethod(L, c, "UpdatePostRaceStats", &RS::UpdatePostRaceStats);
    BindVoidMethod(L, c, "ShowTurnIndicator", &RS::ShowTurnIndicator);
    BindVoidMethod(L, c, "HideTurnIndicator", &RS::HideTurnIndicator);
    BindMethod(L, c, "GetRaceBehaviour", &RS::GetRaceBehaviour);
    BindVoidMethod(L, c, "EnableDamage", &RS::EnableDamage);
    BindVoidMethod(L, c, "SetHandicap", &RS::SetHandicap);
    // Script name and C++ name differ here, so a search of the scripts for the C++ name finds
    // nothing. Scripts know this method as DoDDayReset.
    BindVoidMethod(L, c, "DoDDayReset", &RS::DoDDayRaceResetDamageCleanup);
    // Picks the overload that takes a simulated object. Another overload takes a racer number, as
    // the Racer helper in LuaGameTables.cpp shows, but it is not bound under this name; scripts
    // that have a number use GetRacerInfoByIndex.
    BindMethod(L, c, "GetRacerInfo", static_cast<GRacerInfo *(RS::*)(const ISimable *)>(&RS::GetRacerInfo));
    BindMethod(L, c, "GetRacerInfoByIndex", &RS::GetRacerInfoByIndex);
    BindMethod(L, c, "GetRacerInfoByOpponentId", &RS::GetRacerInfoByOpponentId);
    BindVoidMethod(L, c, "PickBestShadowCarRecording", &RS::PickBestShadowCarRecording);
}

// BindRaceObjects publishes no global for this class. A script first obtains a racer from a call
// such as GetRacerInfo on the race status, and then uses the methods listed here on it.
void BindRacerMethods(lua_State *L) {
    const char *c = kRacer;
    BindMethod(L, c, "GetIsKnockedOut", &RI::GetIsKnockedOut);
    BindMethod(L, c, "GetDidDisconnect", &RI::GetDidDisconnect);
    BindMethod(L, c, "GetRaceTime", &RI::GetRaceTime);
    BindVoidMethod(L, c, "ResetRaceTimer", &RI::ResetRaceTimer);
    BindMethod(L, c, "GetIsLocalPlayer", &RI::GetIsLocalPlayer);
    BindMethod(L, c, "GetIsLocalRacer", &RI::GetIsLocalRacer);
    BindVoidMethod(L, c, "SetSectorPoints", &RI::SetSectorPoints);
    BindMethod(L, c, "GetSectorDynamicTargetTimeBaseOne", &RI::GetSectorDynamicTargetTimeBaseOne);
    BindMethod(L, c, "GetLapsCompleted", &RI::GetLapsCompleted);
    BindVoidMethod(L, c, "EnterStaging", &RI::EnterStaging);
    BindVoidMethod(L, c, "ExitStaging", &RI::ExitStaging);
    BindVoidMethod(L, c, "StartRace", &RI::StartRace);
    BindVoidMethod(L, c, "FinishRace", &RI::FinishRace);
    BindVoidMethod(L, c, "StartingLineCrossed", &RI::StartingLineCrossed);
    BindVoidMethod(L, c, "ExtrapolateFinish", &RI::ExtrapolateFinish);
    BindVoidMethod(L, c, "PrePassStatistics", &RI::PrePassStatistics);
    BindMethod(L, c, "GetIndex", &RI::GetIndex);
    BindMethod(L, c, "GetName", &RI::GetName);
    BindVoidMethod(L, c, "SetForBestSector", &RI::SetForBestSector);
    BindVoidMethod(L, c, "EnableCollisions", &RI::EnableCollisions);
    BindVoidMethod(L, c, "DisableCollisions", &RI::DisableCollisions);
    BindVoidMethod(L, c, "SetStaging", &RI::SetStaging);
    // EnableDamage and SetHandicap are also bound for the race status. The class name passed as c
    // keeps the two sets apart, so the same method name does not collide.
    BindVoidMethod(L, c, "EnableDamage", &RI::EnableDamage);
    BindVoidMethod(L, c, "SetNextGoal", &RI::SetNextGoal);
    BindVoidMethod(L, c, "RaceOver", &RI::RaceOver);
    BindVoidMethod(L, c, "Launch", &RI::Launch);
    BindVoidMethod(L, c, "StartCountdown", &RI::StartCountdown);
    BindVoidMethod(L, c, "SetDistDriven", &RI::SetDistDriven);
    // The one setter in this list bound with BindMethod: its result goes back to the script, while
    // KillTimer below gives none.
    BindMethod(L, c, "SetTimer", &RI::SetTimer);
    BindVoidMethod(L, c, "KillTimer", &RI::KillTimer);
    // The car reaches the script as a handle, not as a pointer, and a racer without a car yields
    // an empty handle. A kept value can therefore go stale, and a later lookup through ToObject
    // then gives null.
    BindMethod(L, c, "GetSimable", &RI::GetSimable);
    BindMethod(L, c, "GetHandicap", &RI::GetHandicap);
    BindVoidMethod(L, c, "SetHandicap", &RI::SetHandicap);
    BindVoidMethod(L, c, "SaveStartPosition", &RI::SaveStartPosition);
    BindMethod(L, c, "HasFinishReason", &RI::HasFinishReason);
    BindVoidMethod(L, c, "ForceStop", &RI::ForceStop);
    BindVoidMethod(L, c, "CheckpointReached", &RI::CheckpointReached);
    BindVoidMethod(L, c, "HitRouteTrigger", &RI::HitRouteTrigger);
    BindVoidMethod(L, c, "StartExtrapolation", &RI::StartExtrapolation);
    BindVoidMethod(L, c, "StopExtrapolation", &RI::StopExtrapolation);
    BindVoidMethod(L, c, "EnableAiControl", &RI::EnableAiControl);
    BindMethod(L, c, "IsCountdownDisabled", &RI::IsCountdownDisabled);
    BindVoidMethod(L, c, "SetCountdownDisabled", &RI::SetCountdownDisabled);
    BindMethod(L, c, "GetFinishReason", &RI::GetFinishReason);
    BindMethod(L, c, "IsFinishedRacing", &RI::IsFinishedRacing);
    BindVoidMethod(L, c, "SetState", &RI::SetState);
    BindMethod(L, c, "GetState", &RI::GetState);
}

// Prepare and Cleanup exist on the race status too, so a script's choice of global decides which
// of the two objects is prepared or cleaned up.
void BindEventMethods(lua_State *L) {
    const char *c = kEvent;
    BindVoidMethod(L, c, "Prepare", &GEvent::Prepare);
    BindVoidMethod(L, c, "Tally", &GEvent::Tally);
    BindVoidMethod(L, c, "Cleanup", &GEvent::Cleanup);
    BindVoidMethod(L, c, "BestowRewards", &GEvent::BestowRewards);
    BindVoidMethod(L, c, "Reset", &GEvent::Reset);
    BindMethod(L, c, "IsLastHeat", &GEvent::IsLastHeat);
    BindMethod(L, c, "IsFirstHeat", &GEvent::IsFirstHeat);
    BindMethod(L, c, "IsMultiHeat", &GEvent::IsMultiHeat);
}

} // namespace

void BindRaceObjects(lua_State *L) {
    // The first string is the global that scripts write, the last one the class whose methods it
    // gets. Here they differ: the global is RaceStatus, without the leading G, while the class is
    // GRaceStatus.
    BindSingleton(L, "RaceStatus", GRaceStatus::fObj, kRaceStatus);
    BindRaceStatusMethods(L);
    BindRacerMethods(L);
    // The global is given whatever GEvent::Get() returns at this moment, so the call belongs after
    // the event object has been set up.
    BindSingleton(L, "GEvent", GEvent::Get(), kEvent);
    BindEventMethods(L);
    // Simulated objects get a single method and no global. The class string has to equal the one
    // that ToObject in the header passes to luaL_checkudata, or the handle would not be
    // recognised.
    BindMethod(L, "ISimable", "IsPlayer", &ISimable::IsPlayer);
    // The career is all class-wide: its value carries no object, scripts
    // only pass it on.
    BindSingleton(L, "Career", static_cast<GCareer *>(nullptr), "GCareer");
}

// Stands apart from BindRaceObjects, so a Lua state can have the movie player without the race
// objects. GMoviePlayer::Get() is likewise read when this runs.
void BindMoviePlayer(lua_State *L) {
    BindSingleton(L, "GMoviePlayer", GMoviePlayer::Get(), "GMoviePlayer");
    BindVoidMethod(L, "GMoviePlayer", "Play", &GMoviePlayer::Play);
    BindVoidMethod(L, "GMoviePlayer", "Queue", &GMoviePlayer::Queue);
    BindVoidMethod(L, "GMoviePlayer", "PlayAll", &GMoviePlayer::PlayAll);
    // The only movie player method here that answers the script; the three above just give orders.
    BindMethod(L, "GMoviePlayer", "ShouldPlayCareerMovie", &GMoviePlayer::ShouldPlayCareerMovie);
}
