#pragma once
// The state: one thread (the state itself) and the global state it shares
// with nobody. Stack positions in these records are pointers that the
// stack reallocation corrects; code that calls into the machine keeps
// indices across the call.

#include "Lua/source/lobject.hpp"
#include "Lua/source/ltm.hpp"

#include <cstddef>

struct stringtable {
    GCObject **hash;
    lua_size_t nuse;
    int size;
};

struct Mbuffer {
    char *buffer;
    lua_size_t size;
};

// Call record flags.
constexpr int CI_LUA = 1;       // a script function
constexpr int CI_HOSTENTRY = 2; // entered from host code: its RETURN leaves the interpreter
constexpr int CI_TAILCALL = 4;  // reused by a tail call; its caller is lost

struct CallInfo {
    StkId base;
    StkId top;
    int state;
    int nresults; // wanted by the caller, LUA_MULTRET for all
    const Instruction *savedpc;
};

struct global_State {
    stringtable strt;
    GCObject *rootgc;
    GCObject *rootudata;
    GCObject *tmudata;
    Mbuffer buff; // concatenation buffer
    lu_mem GCthreshold;
    lu_mem nblocks;
    lua_CFunction panic;
    TObject _registry;
    TObject _defaultmeta;
    lua_State *mainthread;
    Node dummynode[1];
    TString *tmname[TM_N];
    TString *memerrmsg;
    // Zero while the state is created or destroyed: the hooks then see no state.
    lu_byte running;
};

struct lua_State : GCObject {
    StkId top;
    StkId base;
    global_State *l_G;
    CallInfo *ci;
    StkId stack_last; // last slot usable; EXTRA_STACK more follow
    StkId stack;
    int stacksize;
    CallInfo *end_ci;
    CallInfo *base_ci;
    unsigned short size_ci;
    unsigned short nCcalls;
    TObject _gt;         // globals
    GCObject *openupval; // open upvalues, highest slot first
    GCObject *gclist;
    int protectedDepth; // active protected calls; 0 means an error panics
    ptrdiff_t errfunc;  // stack offset of the error handler, 0 for none
};

inline global_State *G(lua_State *L) {
    return L->l_G;
}
inline TObject *gt(lua_State *L) {
    return &L->_gt;
}
inline TObject *registry(lua_State *L) {
    return &G(L)->_registry;
}
inline TObject *defaultmeta(lua_State *L) {
    return &G(L)->_defaultmeta;
}
inline bool isLua(const CallInfo *ci) {
    return (ci->state & CI_LUA) != 0;
}
inline Closure *ci_func(const CallInfo *ci) {
    return clvalue(ci->base - 1);
}
