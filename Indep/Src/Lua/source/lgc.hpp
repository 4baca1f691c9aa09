#pragma once
// The collector's and the compiler's entry points. This machine has
// neither: the host drops the whole heap at once, and only precompiled
// chunks load. The replacements keep the entry points the rest of the
// machine calls.

#include "Lua/source/lobject.hpp"

#include <cstddef>

void luaX_init(lua_State *L);
// Source text: yields no prototype.
Proto *luaY_parser(lua_State *L, const char *text, size_t size);
void luaC_link(lua_State *L, GCObject *o, lu_byte tt);
size_t luaC_separateudata(lua_State *L);
void luaC_callGCTM(lua_State *L);
void luaC_sweep(lua_State *L, int all);
