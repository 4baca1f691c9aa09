/*
 * Wraps the lua_* stack interface in helpers for errors, named metatables, list sizes and running
 * chunks. An argument error passes from luaL_argerror to luaL_error, which puts the position from
 * luaL_where before the message and raises it. luaL_newmetatable records name and metatable in
 * both directions in the registry; luaL_checkudata depends on the metatable-to-name half.
 */
#include "Lua/source/lib/lauxlib.hpp"

#include "Lua/source/ldo.hpp"
#include "Nokra/bFloatToInt.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Registry slot of the table of explicit list sizes.
constexpr int ARRAYSIZE_REF = 2;

// Turns a top-relative index into an absolute one, so it still names the same value after further
// pushes: with 5 values, -1 becomes 5 - 1 + 1 = 5. Indices at or below LUA_REGISTRYINDEX pass
// through unchanged.
int abs_index(lua_State *L, int i) {
    return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

// The sizes table on top, made on first use: weak keys by its own
// metatable (inert here, as every "__mode" is).
void getsizes(lua_State *L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ARRAYSIZE_REF);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setmetatable(L, -2);
        lua_pushstring(L, "__mode");
        lua_pushstring(L, "k");
        lua_rawset(L, -3);
        // lua_rawseti pops the value it stores, so a copy is stored and the table stays on top.
        lua_pushvalue(L, -1);
        lua_rawseti(L, LUA_REGISTRYINDEX, ARRAYSIZE_REF);
    }
}

} // namespace

// Preset namewhat keeps the strcmp valid when no frame is found. For a method call the count drops
// by one, because the script does not write self: bad argument 2 is reported as #1, and bad
// argument 1 as a bad self.
int luaL_argerror(lua_State *L, int narg, const char *extramsg) {
    lua_Debug ar{};
    ar.namewhat = "";
    if (lua_getstack(L, 0, &ar))
        lua_getinfo(L, "n", &ar);
    if (std::strcmp(ar.namewhat, "method") == 0) {
        narg--; // self does not count
        if (narg == 0)
            return luaL_error(L, "calling `%s' on bad self (%s)", ar.name, extramsg);
    }
    if (!ar.name)
        ar.name = "?";
    return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name, extramsg);
}

// Pushes exactly one string on either path, empty when no line is known; luaL_error counts on that
// when it concatenates two values.
void luaL_where(lua_State *L, int level) {
    lua_Debug ar;
    if (lua_getstack(L, level, &ar)) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushstring(L, "");
}

int luaL_error(lua_State *L, const char *fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    // Level 0 is the running function, so level 1 blames its caller.
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    lua_concat(L, 2);
    return lua_error(L);
}

// Leaves one value on top either way: the existing entry with result 0, or the new metatable with
// result 1.
int luaL_newmetatable(lua_State *L, const char *tname) {
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isnil(L, -1))
        return 0; // the name is taken; its value stays on top
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, tname);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX); // registry[name] = metatable
    lua_pushvalue(L, -1);
    lua_pushstring(L, tname);
    lua_rawset(L, LUA_REGISTRYINDEX); // registry[metatable] = name
    return 1;
}

void luaL_getmetatable(lua_State *L, const char *tname) {
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void *luaL_checkudata(lua_State *L, int ud, const char *tname) {
    ud = abs_index(L, ud);
    // On failure nothing was pushed, so there is nothing to pop.
    if (!lua_getmetatable(L, ud))
        return nullptr;
    lua_rawget(L, LUA_REGISTRYINDEX); // the name registered for it
    const char *name = lua_tostring(L, -1);
    bool match = lua_type(L, -1) == LUA_TSTRING && name && std::strcmp(name, tname) == 0;
    lua_pop(L, 1);
    return match ? lua_touserdata(L, ud) : nullptr;
}

// Tries three sources in order: a numeric field "n", the size recorded in the sizes table, then a
// count up to the first nil. A list holding 1, 2, nil, 4 with neither size counts as 2.
int luaL_getn(lua_State *L, int t) {
    t = abs_index(L, t);
    lua_pushstring(L, "n");
    lua_rawget(L, t);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        int n = bFloatToInt(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    }
    lua_pop(L, 1);
    getsizes(L);
    lua_pushvalue(L, t);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        int n = bFloatToInt(lua_tonumber(L, -1));
        // Drops both the looked-up size and the sizes table.
        lua_pop(L, 2);
        return n;
    }
    lua_pop(L, 2);
    int n = 0;
    for (;;) {
        lua_rawgeti(L, t, n + 1);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (!present)
            return n;
        n++;
    }
}

int luaL_loadbuffer(lua_State *L, const char *buff, size_t size, const char *name) {
    // The whole buffer is the image: read in place, not copied.
    return luaD_protectedload(L, buff, size, name);
}

// Runs the chunk with no arguments and keeps all its results. On failure the error value is handed
// to the global _ALERT, or printed to stderr when that is no function; it is consumed either way,
// and the status is still returned.
int lua_dobuffer(lua_State *L, const char *buff, size_t size, const char *name) {
    int status = luaL_loadbuffer(L, buff, size, name);
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0) {
        lua_pushstring(L, "_ALERT");
        lua_gettable(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            // Moves the handler below the error value, which then becomes its argument.
            lua_insert(L, -2);
            lua_call(L, 1, 0);
        } else {
            const char *msg = lua_tostring(L, -2);
            std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
            lua_pop(L, 2);
        }
    }
    return status;
}
