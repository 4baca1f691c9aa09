#pragma once
// Metamethod events. Only tables and full userdata have metatables; one
// without refers to the state's default metatable, which answers every
// event with nil. A table's flags cache the absence of the first five
// events; every raw store into the table clears them.

#include "Lua/source/lobject.hpp"

enum TMS {
    TM_INDEX,
    TM_NEWINDEX,
    TM_GC,
    TM_MODE,
    TM_EQ, // last event with a fast absence test
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_POW,
    TM_UNM,
    TM_LT,
    TM_LE,
    TM_CONCAT,
    TM_CALL,
    TM_N
};

extern const char *const luaT_eventname[TM_N];

// Interns the event names (fixed for the state's life).
void luaT_init(lua_State *L);
// The event's handler in `events`, or null; records the absence of a
// fast event in the table's flags.
const TObject *luaT_gettm(LuaTable *events, TMS event, TString *ename);
// The event's handler for any value (the nil object when it has none).
const TObject *luaT_gettmbyobj(lua_State *L, const TObject *o, TMS event);
// The fast events through the absence cache.
const TObject *luaT_fasttm(lua_State *L, LuaTable *et, TMS event);
const char *luaT_typename(int tag);
