// Replacements for the collector, the lexer and the parser.
#include "Lua/source/lgc.hpp"

void luaX_init(lua_State *) {}

Proto *luaY_parser(lua_State *, const char *, size_t) {
    return nullptr;
}

// Objects are not linked into any list: nothing traces them.
void luaC_link(lua_State *, GCObject *o, lu_byte tt) {
    o->next = nullptr;
    o->tt = tt;
    o->marked = 0;
}

size_t luaC_separateudata(lua_State *) {
    return 0;
}

void luaC_callGCTM(lua_State *) {}

void luaC_sweep(lua_State *, int) {}
