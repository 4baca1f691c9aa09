/*
 * Publishes native functions to Lua, grouped in global tables such as Game, and manages the class
 * metatables. BindToGameCode binds the basic functions, then BindCustomMethods adds the game's own
 * and those of the listed ILuaBindable objects. The table helpers hand their results over on the
 * Lua stack, so GetGlobalTable, the name, the value and SetInGlobalTable must follow in that
 * order.
 */
#include "Lua/Core/LuaBindery.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Lua/Core/LuaRuntime.hpp"
#include "Lua/Torqueway/LuaGameObjects.hpp"
#include "Lua/Torqueway/LuaGameTables.hpp"
#include "Nokra/bMath.hpp"

LuaBindery *LuaBindery::fObj = nullptr;

namespace {

// Shuffles the array part: n passes of swaps with random elements.
int Randomize(lua_State *L) {
    if (lua_type(L, 1) != LUA_TTABLE)
        return 0;
    const int n = luaL_getn(L, 1);
    for (int pass = 0; pass < n; ++pass)
        for (int j = 1; j < n; ++j) {
            const int r = bRandom(n) + 1;
            if (r == j)
                continue;
            // Both values are pushed before either is stored, so the stack does the swap: with j =
            // 1 and r = 3, {a, b, c} becomes {c, b, a}.
            lua_rawgeti(L, 1, j);
            lua_rawgeti(L, 1, r);
            lua_rawseti(L, 1, j);
            lua_rawseti(L, 1, r);
        }
    return 0;
}

int ExecuteLine(lua_State *) {
    return 0;
}

void ResetHeap() {
    if (LuaRuntimeBase::mObj)
        LuaRuntimeBase::mObj->ResetHeapWhenSafe();
}

void Print(const char *) {}
void PrintInstance(GRuntimeInstance *) {}
void Assert(bool, const char *) {}

bool IsNextGen() {
    return false;
}

void SetTimer(const char *name, float seconds) {
    // name is null when the script passes neither a string nor a number; the call is then ignored.
    if (GManagerBase::mObj && name)
        GManagerBase::mObj->SetTimer(name, seconds);
}

void KillTimer(const char *name) {
    if (GManagerBase::mObj && name)
        GManagerBase::mObj->KillTimer(name);
}

} // namespace

void LuaBindery::Init() {
    if (!fObj)
        fObj = new LuaBindery;
}

void LuaBindery::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

void LuaBindery::BindToGameCode(lua_State *L) {
    // Recorded before the null test, so passing null clears the binding.
    mBoundTo = L;
    if (!L)
        return;
    BindRawFunction(L, "Randomize", &Randomize, "Table");
    BindRawFunction(L, "ExecuteLine", &ExecuteLine, "LuaDebug");
    BindVoidFunction(L, "ResetHeap", &ResetHeap, "Lua");
    BindVoidFunction(L, "Print", &Print, "Debug");
    BindVoidFunction(L, "PrintInstance", &PrintInstance, "Debug");
    BindVoidFunction(L, "Assert", &Assert, "Debug");
    BindFunction(L, "IsNextGen", &IsNextGen, "Platform");
    BindVoidFunction(L, "SetTimer", &SetTimer, "Game");
    BindVoidFunction(L, "KillTimer", &KillTimer, "Game");
    BindCustomMethods(L);
}

void LuaBindery::BindCustomMethods(lua_State *L) {
    BindRawFunction(L, "Randomize", &Randomize, "Table");
    BindRawFunction(L, "ExecuteLine", &ExecuteLine, "LuaDebug");
    BindGameFunctions(L);
    BindGameTables(L);
    BindRaceObjects(L);
    for (ILuaBindable *bindable : ILuaBindable::GetList())
        bindable->BindStaticMethods(L);
    BindMoviePlayer(L);
}

void LuaBindery::LoadMetatable(lua_State *L, const char *className) {
    // The metatable is on top of the stack either way, but __index is set only on creation, which
    // keeps a handler installed since.
    if (luaL_newmetatable(L, className)) {
        lua_pushstring(L, "__index");
        lua_pushvalue(L, -2);
        lua_rawset(L, -3);
    }
}

void LuaBindery::AttachMetatable(lua_State *L, const char *className) {
    LoadMetatable(L, className);
    // The object must lie directly below the metatable; it is left on top.
    lua_setmetatable(L, -2);
}

// Pushes nothing for a null name; SetInGlobalTable must get the same name, as it then stores
// straight into the globals.
void LuaBindery::GetGlobalTable(lua_State *L, const char *tableName) {
    if (!tableName)
        return;
    lua_pushstring(L, tableName);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, tableName);
    // Stores a copy of the reference, so the new table itself stays on top for the caller.
    lua_pushvalue(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void LuaBindery::SetInGlobalTable(lua_State *L, const char *tableName) {
    if (!tableName) {
        lua_settable(L, LUA_GLOBALSINDEX);
        return;
    }
    lua_settable(L, -3);
    lua_pop(L, 1);
}

int LuaBindery::DoCustomLookup(lua_State *L) {
    // The first object to push something ends the search, so list order decides when two know the
    // same name.
    for (ILuaBindable *bindable : ILuaBindable::GetList())
        if (const int n = bindable->DoCustomLookup(L))
            return n;
    return 0;
}

void LuaBind::PushClosure(lua_State *L, const char *name, lua_CFunction thunk, lua_UserFunc fn,
                          const char *table) {
    LuaBindery::GetGlobalTable(L, table);
    lua_pushstring(L, name);
    // The thunk reads fn back from upvalue 1; a raw function is its own thunk and needs none.
    if (fn) {
        lua_pushlightuserfunc(L, fn);
        lua_pushcclosure(L, thunk, 1);
    } else
        lua_pushcclosure(L, thunk, 0);
    LuaBindery::SetInGlobalTable(L, table);
}
