/*
 * Holds the metamethod names and finds handlers. luaT_init interns the names once, so each lookup
 * is a string-key search by identity. luaT_fasttm tests the absence bits in the metatable's flags
 * before searching, and luaT_gettm sets a bit when a search finds nothing.
 */
#include "Lua/source/ltm.hpp"

#include "Lua/source/lstate.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/ltable.hpp"

const char *const luaT_eventname[TM_N] = {"__index", "__newindex", "__gc",  "__mode",   "__eq",
                                          "__add",   "__sub",      "__mul", "__div",    "__pow",
                                          "__unm",   "__lt",       "__le",  "__concat", "__call"};

namespace {

const char *const kTypeNames[] = {"nil",      "boolean",  "userdata", "number", "string", "table",
                                  "function", "userdata", "thread",   "proto",  "upval"};

} // namespace

const char *luaT_typename(int tag) {
    // LUA_TNONE is -1, so it gives "no value".
    if (tag < 0 || tag > LUA_TUPVAL)
        return "no value";
    return kTypeNames[tag];
}

void luaT_init(lua_State *L) {
    for (int i = 0; i < TM_N; i++) {
        G(L)->tmname[i] = luaS_new(L, luaT_eventname[i]);
        luaS_fix(G(L)->tmname[i]);
    }
}

const TObject *luaT_gettm(LuaTable *events, TMS event, TString *ename) {
    const TObject *tm = luaH_getstr(events, ename);
    if (ttisnil(tm)) {
        // Only events 0 to 4 are cached; a missing __newindex, event 1, sets the bit with value 2.
        if (event <= TM_EQ)
            events->flags |= static_cast<lu_byte>(1u << event);
        return nullptr;
    }
    return tm;
}

const TObject *luaT_fasttm(lua_State *L, LuaTable *et, TMS event) {
    // Valid only for events up to TM_EQ, since bits for later ones are not kept up to date.
    if (et->flags & (1u << event))
        return nullptr;
    return luaT_gettm(et, event, G(L)->tmname[event]);
}

const TObject *luaT_gettmbyobj(lua_State *L, const TObject *o, TMS event) {
    LuaTable *mt;
    switch (o->tt) {
    case LUA_TTABLE:
        mt = hvalue(o)->metatable;
        break;
    case LUA_TUSERDATA:
        mt = uvalue(o)->metatable;
        break;
    default:
        return &luaO_nilobject;
    }
    // No null test: an object without its own metatable refers to the default one.
    return luaH_getstr(mt, G(L)->tmname[event]);
}
