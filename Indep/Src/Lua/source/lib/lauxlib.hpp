#pragma once
// The auxiliary functions the host uses: argument errors, positions,
// named metatables, list sizes and loading from a buffer.

#include "Lua/source/lua.hpp"

#include <cstddef>

int luaL_argerror(lua_State *L, int narg, const char *extramsg);
void luaL_where(lua_State *L, int level);
int luaL_error(lua_State *L, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
int luaL_newmetatable(lua_State *L, const char *tname);
void luaL_getmetatable(lua_State *L, const char *tname);
// The block of the userdata at ud when its metatable is registered under
// tname, else null; raises no error.
void *luaL_checkudata(lua_State *L, int ud, const char *tname);
int luaL_getn(lua_State *L, int t);
int luaL_loadbuffer(lua_State *L, const char *buff, size_t size, const char *name);
int lua_dobuffer(lua_State *L, const char *buff, size_t size, const char *name);
