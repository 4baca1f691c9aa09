#pragma once
// Interned strings: one object per content, kept for the state's life, so
// strings compare by identity. Full userdata are made here too.

#include "Lua/source/lobject.hpp"

#include <cstring>

lu_hash luaS_hash(const char *str, size_t len);
TString *luaS_newlstr(lua_State *L, const char *str, size_t len);
inline TString *luaS_new(lua_State *L, const char *s) {
    return luaS_newlstr(L, s, std::strlen(s));
}
inline void luaS_fix(TString *s) {
    s->reserved = 1;
}
void luaS_resize(lua_State *L, int newsize);
Udata *luaS_newudata(lua_State *L, size_t size);
// Frees the bucket array when the state closes.
void luaS_freeall(lua_State *L);
