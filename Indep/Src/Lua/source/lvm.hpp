#pragma once
// The interpreter and the operations it shares with the interface:
// conversions, indexing with metamethods, comparisons and concatenation.

#include "Lua/source/lstate.hpp"

// The number in obj, converted into n from a numeric string; null when
// obj is neither.
const TObject *luaV_tonumber(const TObject *obj, TObject *n);
// Turns a number in obj into its text in place; 0 when obj is no number.
int luaV_tostring(lua_State *L, StkId obj);
inline bool tostring(lua_State *L, StkId o) {
    return ttisstring(o) || luaV_tostring(L, o);
}

// t[key] into the stack slot res, with the index event.
void luaV_gettable(lua_State *L, const TObject *t, const TObject *key, StkId res);
// t[key] := val, with the newindex event.
void luaV_settable(lua_State *L, const TObject *t, const TObject *key, const TObject *val);
int luaV_lessthan(lua_State *L, const TObject *l, const TObject *r);
int luaV_equalval(lua_State *L, const TObject *t1, const TObject *t2);
inline int luaV_equalobj(lua_State *L, const TObject *o1, const TObject *o2) {
    return o1->tt == o2->tt && luaV_equalval(L, o1, o2);
}
// Joins the `total` values ending at base + last into base + last - total + 1.
void luaV_concat(lua_State *L, int total, int last);
// Runs script frames from L->ci until the frame entered from host code returns.
void luaV_execute(lua_State *L);
