/*
 * Gives scripts the career's current objects in two halves. At binding time the BindStaticMethods
 * overrides attach native methods to script classes by name; when a script later reads a global,
 * the DoCustomLookup overrides compare the requested name with their own and push whichever object
 * is current then. The career game differs from the rest: it is handed to BindSingleton during
 * binding instead of being looked up. Methods that take a key go through hand-written Lua
 * functions, because the key arrives as a wrapped value that has to be unpacked first.
 */
#include "Lua/Torqueway/LuaCareerBinders.hpp"

#include <cstdint>
#include <cstring>

#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRaceStatus.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

namespace {

// Pushes the current object of the class when the name on top is `name`.
template <class T> int Lookup(lua_State *L, const char *name, T *current) {
    // The name is read from the top of the stack and left there. lua_tostring gives null for a
    // value that is neither string nor number, so that is tested before strcmp sees it.
    const char *asked = lua_tostring(L, -1);
    if (!asked || std::strcmp(asked, name) != 0)
        return 0;
    // The return value is the number of results, so 0 means the name is not this binder's. A
    // matching name returns 1 even when the current object is null; PushObject then receives the
    // null.
    LuaBind::PushObject(L, current);
    return 1;
}

// A key argument: a wrapped value whose first four bytes are the key; 0
// for anything else.
uint32_t KeyArg(lua_State *L, int index) {
    // The length is checked before the copy, so a userdata block shorter than four bytes gives 0
    // and is not read past its end.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_userdatalen(L, index) < 4)
        return 0;
    // Copying the bytes keeps the read valid whatever the block's type and alignment are.
    uint32_t key;
    std::memcpy(&key, lua_touserdata(L, index), 4);
    return key;
}

// In a call such as hub:StartEventFromKey(key) the hub itself is stack index 1, which is why the
// script's own arguments start at index 2 in the functions below.
GHub *HubArg(lua_State *L) {
    return LuaBind::ToObject<GHub>(L, 1);
}

// Without a hub at index 1 the call does nothing. A second argument that is no key still reaches
// the hub, as key 0.
int StartEventFromKey(lua_State *L) {
    if (GHub *hub = HubArg(L))
        hub->StartEventFromKey(KeyArg(L, 2));
    return 0;
}

// Index 2 holds the car's key and index 3 a plain integer, so the two are unpacked by different
// helpers.
int SetupPlayerCar(lua_State *L) {
    if (GHub *hub = HubArg(L))
        hub->SetupPlayerCar(KeyArg(L, 2), LuaBind::Arg<int>::Get(L, 3));
    return 0;
}

// Adds a ready-made Lua function to the GHub class, for methods whose arguments need KeyArg. The
// metatable lies below the name and the closure, hence index -3; lua_rawset removes those two and
// the final pop removes the metatable, so the stack ends as it began.
void BindHubRaw(lua_State *L, const char *method, lua_CFunction fn) {
    LuaBindery::LoadMetatable(L, "GHub");
    lua_pushstring(L, method);
    lua_pushcclosure(L, fn, 0);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

} // namespace

// The strings are the names scripts call, so they must stay as they are even when a C++ method is
// renamed. One pair already differs: IsCareer calls GHub::IsCareerHub.
void LuaHubBinder::BindStaticMethods(lua_State *L) {
    BindSingleton(L, "TorquewayGame", GTorquewayGame::mObj, "GTorquewayGame");
    BindMethod(L, "GTorquewayGame", "GetTrackRecordCount", &GTorquewayGame::GetTrackRecordCount);
    BindVoidMethod(L, "GTorquewayGame", "UnlockEliteOrgTier", &GTorquewayGame::UnlockEliteOrgTier);
    BindVoidMethod(L, "GTorquewayGame", "RepairAllLocalPlayers", &GTorquewayGame::RepairAllLocalPlayers);
    BindVoidMethod(L, "GTorquewayGame", "RepairAllLocalAIs", &GTorquewayGame::RepairAllLocalAIs);
    BindVoidMethod(L, "GTorquewayGame", "ShowFireworks", &GTorquewayGame::ShowFireworks);

    BindVoidMethod(L, "GHub", "UpdateCars", &GHub::UpdateCars);
    BindHubRaw(L, "StartEventFromKey", &StartEventFromKey);
    BindVoidMethod(L, "GHub", "StartEventFromIndex", &GHub::StartEventFromIndex);
    BindVoidMethod(L, "GHub", "OnExitHubSelect", &GHub::OnExitHubSelect);
    BindVoidMethod(L, "GHub", "StartCurrentEvent", &GHub::StartCurrentEvent);
    BindVoidMethod(L, "GHub", "StartRace", &GHub::StartRace);
    BindHubRaw(L, "SetupPlayerCar", &SetupPlayerCar);
    BindMethod(L, "GHub", "Unlock", &GHub::Unlock);
    BindVoidMethod(L, "GHub", "Reset", &GHub::Reset);
    BindMethod(L, "GHub", "IsWon", &GHub::IsWon);
    BindMethod(L, "GHub", "IsDominated", &GHub::IsDominated);
    BindMethod(L, "GHub", "IsCareer", &GHub::IsCareerHub);
    BindMethod(L, "GHub", "GetEventCount", &GHub::GetEventCount);
    BindVoidMethod(L, "GHub", "IncrementEventCount", &GHub::IncrementEventCount);
    BindVoidMethod(L, "GHub", "UpdatePostEventStats", &GHub::UpdatePostEventStats);
    BindVoidMethod(L, "GHub", "DoTutorial", &GHub::DoTutorial);
    BindVoidMethod(L, "GHub", "SetPracticeMode", &GHub::SetPracticeMode);
    BindMethod(L, "GHub", "HasDoneIntroNIS", &GHub::HasDoneIntroNIS);
    BindMethod(L, "GHub", "HasDoneDelayedNIS", &GHub::HasDoneDelayedNIS);
    BindMethod(L, "GHub", "HasDoneUnlockNIS", &GHub::HasDoneUnlockNIS);
    BindVoidMethod(L, "GHub", "SetDoneIntroNIS", &GHub::SetDoneIntroNIS);
    BindVoidMethod(L, "GHub", "SetDoneDelayedNIS", &GHub::SetDoneDelayedNIS);
    BindVoidMethod(L, "GHub", "SetDoneUnlockNIS", &GHub::SetDoneUnlockNIS);
    BindVoidMethod(L, "GHub", "SetSelectedEventIndex", &GHub::SetSelectedEventIndex);
}

int LuaHubBinder::DoCustomLookup(lua_State *L) {
    return Lookup(L, "GHub", GTorquewayGame::CurrentHub());
}

void LuaTierBinder::BindStaticMethods(lua_State *L) {
    BindVoidMethod(L, "GTier", "Initialize", &GTier::Initialize);
    BindVoidMethod(L, "GTier", "Unlock", &GTier::Unlock);
    BindMethod(L, "GTier", "GetHubDominatedCount", &GTier::GetHubDominatedCount);
    BindMethod(L, "GTier", "GetHubWonCount", &GTier::GetHubWonCount);
    BindMethod(L, "GTier", "GetHubRecordCount", &GTier::GetHubRecordCount);
    BindMethod(L, "GTier", "GetHubWonThreshold", &GTier::GetHubWonThreshold);
    BindMethod(L, "GTier", "GetHubDominatedThreshold", &GTier::GetHubDominatedThreshold);
    BindMethod(L, "GTier", "GetHubRecordThreshold", &GTier::GetHubRecordThreshold);
    BindVoidMethod(L, "GTier", "IncrementHubDominated", &GTier::IncrementHubDominated);
    BindVoidMethod(L, "GTier", "IncrementHubWon", &GTier::IncrementHubWon);
    BindVoidMethod(L, "GTier", "IncrementHubRecordReached", &GTier::IncrementHubRecordReached);
    BindVoidMethod(L, "GTier", "IncrementConsecutiveRacesWon", &GTier::IncrementConsecutiveRacesWon);
    BindVoidMethod(L, "GTier", "IncrementConsecutiveRacesLost", &GTier::IncrementConsecutiveRacesLost);
}

int LuaTierBinder::DoCustomLookup(lua_State *L) {
    // The career game is tested first because the tier is reached through it; without a game,
    // Lookup gets a null tier.
    return Lookup(L, "GTier", GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCurrentTier() : nullptr);
}

void LuaRaceParametersBinder::BindStaticMethods(lua_State *L) {
    BindMethod(L, "GRaceParameters", "GetKnockoutsPerLap", &GRaceParameters::GetKnockoutsPerLap);
}

int LuaRaceParametersBinder::DoCustomLookup(lua_State *L) {
    const GRaceParameters *parms = GRaceStatus::fObj ? GRaceStatus::fObj->GetRaceParameters() : nullptr;
    // LuaClass is specialised for the non-const type and Lookup takes its T from the pointer, so
    // the const is removed here.
    return Lookup(L, "GRaceParameters", const_cast<GRaceParameters *>(parms));
}
