/*
 * Sends every allocation and free to the hooks the host installs and keeps the byte total in
 * G(L)->nblocks. Oversized and refused requests become script errors when there is a state to
 * raise them on, and null otherwise.
 */
#include "Lua/source/lmem.hpp"

#include "Lua/source/ldebug.hpp"
#include "Lua/source/ldo.hpp"
#include "Lua/source/lstate.hpp"
#include "Nokra/bPtr32.hpp"

namespace {

luaM_ReallocHook gReallocHook = nullptr;
luaM_FreeHook gFreeHook = nullptr;
const void *gPoolBase = nullptr;

const char *const kTypeNames[] = {"CHAR",   "INT",        "STATE",       "GLOBALSTATE", "TABLE",    "TOBJECT",
                                  "LOCVAR", "TSTRINGPTR", "GCOBJECTPTR", "INSTRUCTION", "CALLINFO", "CLOSURE",
                                  "UPVAL",  "PROTO",      "PROTOPTR",    "UDATA",       "NODE"};
// Names are found by position, so a new kind needs its name at the same place; this catches a
// differing count, not a wrong order.
static_assert(sizeof(kTypeNames) / sizeof(kTypeNames[0]) == LUAALLOC_LAST - LUAALLOC_FIRST + 1);

// Hooks see the state only while its running flag is set, and null before and after.
lua_State *HookState(lua_State *L) {
    return (L && G(L) && G(L)->running) ? L : nullptr;
}

} // namespace

void luaM_setallocator(luaM_ReallocHook reallocHook, luaM_FreeHook freeHook) {
    gReallocHook = reallocHook;
    gFreeHook = freeHook;
}

void luaM_setpoolbase(const void *base) {
    gPoolBase = base;
}

// Only the low 32 bits of the distance are kept.
uint32_t luaM_pooloffset(const void *p) {
    const void *base = gPoolBase ? gPoolBase : bGetArenaBase();
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(base));
}

void *luaM_realloc(lua_State *L, void *block, lu_mem oldsize, uint64_t size, LuaAllocType kind) {
    // Freeing a null block skips the hook, but oldsize is still subtracted, so it should be 0
    // then.
    if (size == 0) {
        if (block && gFreeHook)
            gFreeHook(HookState(L), block, oldsize, kind);
        if (L)
            G(L)->nblocks -= oldsize;
        return nullptr;
    }
    if (size > MAX_BLOCK_SIZE) {
        if (L)
            luaM_toobig(L);
        return nullptr;
    }
    void *fresh = gReallocHook
                      ? gReallocHook(HookState(L), block, oldsize, static_cast<lua_size_t>(size), kind)
                      : nullptr;
    // The throw comes before the total is updated, so a refused request leaves the accounting
    // unchanged.
    if (!fresh) {
        if (L)
            luaD_throw(L, LUA_ERRMEM);
        return nullptr;
    }
    // Growing a block from 64 to 96 bytes moves a total of 1000 to 1032.
    if (L)
        G(L)->nblocks = G(L)->nblocks - oldsize + static_cast<lu_mem>(size);
    return fresh;
}

void luaM_toobig(lua_State *L) {
    luaG_runerror(L, "memory allocation error: block too big");
}

const char *luaM_gettypename(int kind) {
    if (kind < LUAALLOC_FIRST || kind > LUAALLOC_LAST)
        return "INVALID";
    return kTypeNames[kind - LUAALLOC_FIRST];
}
