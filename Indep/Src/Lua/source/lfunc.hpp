#pragma once
// Prototypes, closures and upvalues.

#include "Lua/source/lobject.hpp"

Proto *luaF_newproto(lua_State *L);
Closure *luaF_newCclosure(lua_State *L, int nelems);
Closure *luaF_newLclosure(lua_State *L, int nelems, const TObject *e);
// The open upvalue of a stack slot, shared by every closure capturing it.
UpVal *luaF_findupval(lua_State *L, StkId level);
// A closed upvalue holding nil.
UpVal *luaF_newclosedupval(lua_State *L);
// Closes every open upvalue on `level` or above: each keeps its slot's value.
void luaF_close(lua_State *L, StkId level);
// Name of the local_number-th (1-based) local active at pc, or null.
const char *luaF_getlocalname(const Proto *f, int local_number, int pc);

inline TObject *cupvalues(CClosure *c) {
    return c->upvalue;
}
inline UpVal **lupvalues(LClosure *c) {
    return c->upvals;
}
