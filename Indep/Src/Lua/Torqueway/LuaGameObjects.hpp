#pragma once
// The race's objects in scripts: the race status, its racers, the race-day
// event, simulated objects, the movie player and the career, and the
// gameplay objects a script passes by instance (activities, triggers,
// markers). A simulated object travels as its handle and is looked up again
// at every call, so a script may keep it after the object is gone.

#include "Gameplay/GActivity.hpp"
#include "Gameplay/GMarker.hpp"
#include "Gameplay/GTrigger.hpp"
#include "Interfaces/Simables/ISimable.hpp"
#include "Lua/Core/LuaBindery.hpp"
#include "Lua/Core/LuaMessageBindings.hpp"

class GCareer;
class GEvent;
class GMoviePlayer;
class GRaceStatus;
class GRacerInfo;

template <> struct LuaClass<GRaceStatus> { static constexpr const char *kName = "GRaceStatus"; };
template <> struct LuaClass<GRacerInfo> { static constexpr const char *kName = "GRacerInfo"; };
template <> struct LuaClass<GEvent> { static constexpr const char *kName = "GEvent"; };
template <> struct LuaClass<GMoviePlayer> { static constexpr const char *kName = "GMoviePlayer"; };
template <> struct LuaClass<GCareer> { static constexpr const char *kName = "GCareer"; };
template <> struct LuaClass<ISimable> { static constexpr const char *kName = "ISimable"; };

namespace LuaBind {

// The object for the handle an "ISimable" value holds; null for no value or a
// stale handle.
template <> inline ISimable *ToObject<ISimable>(lua_State *L, int index) {
    if (!luaL_checkudata(L, index, "ISimable"))
        return nullptr;
    return FindSimable(LuaMessageHandleArg(L, index));
}

template <> inline void PushObject<ISimable>(lua_State *L, ISimable *object) {
    LuaPushMessageHandle(L, object ? object->GetInstanceHandle() : HSIMABLE{});
}

// A gameplay instance of the kind the parameter names; null for any other.
template <class T> T *ToInstanceOf(lua_State *L, int index, GameplayObjType type) {
    GRuntimeInstance *instance = ToObject<GRuntimeInstance>(L, index);
    return instance && instance->GetType() == type ? static_cast<T *>(instance) : nullptr;
}
template <> struct Arg<GActivity *> {
    static GActivity *Get(lua_State *L, int i) {
        return ToInstanceOf<GActivity>(L, i, kGameplayObjType_Activity);
    }
};
template <> struct Arg<GTrigger *> {
    static GTrigger *Get(lua_State *L, int i) {
        return ToInstanceOf<GTrigger>(L, i, kGameplayObjType_Trigger);
    }
};
template <> struct Arg<GMarker *> {
    static GMarker *Get(lua_State *L, int i) { return ToInstanceOf<GMarker>(L, i, kGameplayObjType_Marker); }
};
template <> struct Arg<const GMarker *> : Arg<GMarker *> {};

} // namespace LuaBind

// The globals of the race's objects and the methods of their classes.
void BindRaceObjects(lua_State *L);
// The movie player's global and methods.
void BindMoviePlayer(lua_State *L);
// Table Game.
void BindGameFunctions(lua_State *L);
