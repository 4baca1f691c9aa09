/*
 * Creates and destroys a script state. lua_open allocates the state and its global record, zeroes
 * both and runs f_luaopen, which builds the stack, the string table, the default metatable, the
 * globals and registry tables and the event names, with later steps using earlier ones. If a step
 * throws, close_state takes down the half-built state, relying on the zeroed fields to tell what
 * exists. lua_close ends a finished state through the same function.
 */
#include "Lua/source/lstate.hpp"

#include "Lua/source/ldo.hpp"
#include "Lua/source/lfunc.hpp"
#include "Lua/source/lgc.hpp"
#include "Lua/source/lmem.hpp"
#include "Lua/source/lstring.hpp"
#include "Lua/source/ltable.hpp"

#include <cstring>

namespace {

void stack_init(lua_State *L) {
    L->stack = luaM_newvector<TObject>(L, BASIC_STACK_SIZE + EXTRA_STACK, LUAALLOC_TOBJECT);
    L->stacksize = BASIC_STACK_SIZE + EXTRA_STACK;
    // The spare slots are cleared too, so no slot holds an unset tag.
    for (int i = 0; i < L->stacksize; i++)
        setnilvalue(L->stack + i);
    L->top = L->stack;
    L->stack_last = L->stack + (L->stacksize - EXTRA_STACK) - 1;
    L->base_ci = luaM_newvector<CallInfo>(L, BASIC_CI_SIZE, LUAALLOC_CALLINFO);
    L->size_ci = BASIC_CI_SIZE;
    L->ci = L->base_ci;
    L->end_ci = L->base_ci + L->size_ci - 1;
    // The host's level: a nil "function" below its first slot.
    L->ci->state = 0;
    L->ci->nresults = 0;
    L->ci->savedpc = nullptr;
    setnilvalue(L->top++);
    L->base = L->ci->base = L->top;
    L->ci->top = L->top + LUA_MINSTACK;
}

// Everything the state owns apart from the objects, which stay in the
// host's pool until it drops the pool.
void close_state(lua_State *L) {
    global_State *g = G(L);
    g->running = 0;
    // A creation that failed early may have no stack, buckets or call records, hence the null
    // tests. Open upvalues point into the stack, so they are closed before it is freed.
    if (L->stack)
        luaF_close(L, L->stack);
    luaC_sweep(L, 1);
    if (g->strt.hash)
        luaS_freeall(L);
    luaM_freevector(L, g->buff.buffer, g->buff.size, LUAALLOC_CHAR);
    if (L->base_ci)
        luaM_freevector(L, L->base_ci, L->size_ci, LUAALLOC_CALLINFO);
    if (L->stack)
        luaM_freevector(L, L->stack, static_cast<uint64_t>(L->stacksize), LUAALLOC_TOBJECT);
    L->l_G = nullptr;
    // These two blocks are freed with a null state, because the state record itself is going.
    luaM_realloc(nullptr, g, sizeof(global_State), 0, LUAALLOC_GLOBALSTATE);
    luaM_realloc(nullptr, L, sizeof(lua_State), 0, LUAALLOC_STATE);
}

void f_luaopen(lua_State *L) {
    global_State *g = G(L);
    stack_init(L);
    g->strt.size = 0;
    g->strt.nuse = 0;
    g->strt.hash = nullptr;
    // The size is 0 here, so this only allocates and clears the first buckets; luaS_new needs
    // them.
    luaS_resize(L, MINSTRTABSIZE);
    // The default metatable is its own metatable; everything else refers to it.
    LuaTable *meta = luaM_new<LuaTable>(L, LUAALLOC_TABLE);
    // Filled in by hand because luaH_new reads the default metatable, which is still nil here.
    luaC_link(L, meta, LUA_TTABLE);
    meta->metatable = meta;
    meta->flags = static_cast<lu_byte>(~0u);
    meta->array = nullptr;
    meta->sizearray = 0;
    meta->lsizenode = 0;
    meta->node = g->dummynode;
    meta->firstfree = g->dummynode;
    meta->gclist = nullptr;
    sethvalue(defaultmeta(L), meta);
    sethvalue(gt(L), luaH_new(L, 0, 4));
    sethvalue(registry(L), luaH_new(L, 4, 4));
    luaT_init(L);
    // Made now, so that the message exists before memory runs out.
    g->memerrmsg = luaS_new(L, "not enough memory");
    luaS_fix(g->memerrmsg);
    luaX_init(L);
    g->GCthreshold = 4 * g->nblocks;
}

} // namespace

lua_State *lua_open() {
    lua_State *L =
        static_cast<lua_State *>(luaM_realloc(nullptr, nullptr, 0, sizeof(lua_State), LUAALLOC_STATE));
    if (!L)
        return nullptr;
    global_State *g = static_cast<global_State *>(
        luaM_realloc(nullptr, nullptr, 0, sizeof(global_State), LUAALLOC_GLOBALSTATE));
    if (!g) {
        luaM_realloc(nullptr, L, sizeof(lua_State), 0, LUAALLOC_STATE);
        return nullptr;
    }
    // Zeroed before anything can throw: close_state takes a null pointer as not yet made.
    std::memset(static_cast<void *>(L), 0, sizeof(lua_State));
    std::memset(static_cast<void *>(g), 0, sizeof(global_State));
    L->tt = LUA_TTHREAD;
    L->l_G = g;
    setnilvalue(gt(L));
    g->mainthread = L;
    // Both records were allocated with no state to count them in, so their sizes are entered here.
    g->nblocks = sizeof(lua_State) + sizeof(global_State);
    setnilvalue(registry(L));
    setnilvalue(defaultmeta(L));
    setnilvalue(gkey(g->dummynode));
    setnilvalue(gval(g->dummynode));
    g->dummynode->next = nullptr;
    // A failure while creating frees what was made and gives no state.
    L->protectedDepth = 1;
    try {
        f_luaopen(L);
    } catch (const ScriptThrow &) {
        close_state(L);
        return nullptr;
    }
    L->protectedDepth = 0;
    g->running = 1;
    return L;
}

void lua_close(lua_State *L) {
    L = G(L)->mainthread;
    luaF_close(L, L->stack);
    // Neither call does any work in this machine, so closing runs no __gc handler.
    luaC_separateudata(L);
    luaC_callGCTM(L);
    close_state(L);
}
