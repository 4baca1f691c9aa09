#pragma once
// Tables: an array part for the keys 1..sizearray and a hash part of
// 2^lsizenode nodes chained from each key's main position. Sizing and
// insertion follow fixed rules, so traversal order is the same on every
// run; serialised tables and diagnostics depend on it.

#include "Lua/source/lobject.hpp"

inline Node *gnode(const LuaTable *t, int i) {
    return &t->node[i];
}
inline TObject *gkey(Node *n) {
    return &n->i_key;
}
inline TObject *gval(Node *n) {
    return &n->i_val;
}

// A new table with narray array slots and 2^lnhash nodes (none for 0).
LuaTable *luaH_new(lua_State *L, uint64_t narray, int lnhash);
const TObject *luaH_getnum(LuaTable *t, int key);
const TObject *luaH_getstr(LuaTable *t, TString *key);
const TObject *luaH_get(LuaTable *t, const TObject *key);
const TObject *luaH_getany(LuaTable *t, const TObject *key);
// The slot of the key, created with a nil value when absent.
TObject *luaH_set(lua_State *L, LuaTable *t, const TObject *key);
TObject *luaH_setnum(lua_State *L, LuaTable *t, int key);
// The entry after `key` (nil for the first) into key and key + 1; 0 at the end.
int luaH_next(lua_State *L, LuaTable *t, StkId key);
Node *luaH_mainposition(const LuaTable *t, const TObject *key);
// Number keys equal to their truncation are integer keys.
bool luaH_numberkey(lua_Number n, int *k);
