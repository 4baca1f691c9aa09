#pragma once
// All machine memory passes through two host hooks; every request names
// its kind so the host can account for it. Sizes are computed in 64 bits,
// so a count times a record size never wraps to a small block.

#include "Lua/source/lobject.hpp"

enum LuaAllocType {
    LUAALLOC_INVALID = 0,
    LUAALLOC_CHAR = 1,
    LUAALLOC_FIRST = LUAALLOC_CHAR,
    LUAALLOC_INT = 2,
    LUAALLOC_STATE = 3,
    LUAALLOC_GLOBALSTATE = 4,
    LUAALLOC_TABLE = 5,
    LUAALLOC_TOBJECT = 6,
    LUAALLOC_LOCVAR = 7,
    LUAALLOC_TSTRINGPTR = 8,
    LUAALLOC_GCOBJECTPTR = 9,
    LUAALLOC_INSTRUCTION = 10,
    LUAALLOC_CALLINFO = 11,
    LUAALLOC_CLOSURE = 12,
    LUAALLOC_UPVAL = 13,
    LUAALLOC_PROTO = 14,
    LUAALLOC_PROTOPTR = 15,
    LUAALLOC_UDATA = 16,
    LUAALLOC_NODE = 17,
    LUAALLOC_LAST = LUAALLOC_NODE,
};

// Returns a block of `size` bytes holding the first min(oldsize, size)
// bytes of `block` (null with oldsize 0 asks for a fresh one), or null when
// there is no memory. The state is null while it is created or destroyed.
typedef void *(*luaM_ReallocHook)(lua_State *L, void *block, lua_size_t oldsize, lua_size_t size,
                                  LuaAllocType kind);
typedef void (*luaM_FreeHook)(lua_State *L, void *block, lua_size_t oldsize, LuaAllocType kind);

// Must be called before lua_open.
void luaM_setallocator(luaM_ReallocHook reallocHook, luaM_FreeHook freeHook);
// Address keys hash by their 32-bit offset from the script pool, so table
// layouts do not depend on where the pool is mapped. Without a pool the
// offset is taken from the memory arena.
void luaM_setpoolbase(const void *base);
uint32_t luaM_pooloffset(const void *p);

// The one allocation entry: size 0 frees; above MAX_BLOCK_SIZE raises
// "memory allocation error: block too big"; a refused request raises the
// memory error (status 4) when L is not null and returns null otherwise.
void *luaM_realloc(lua_State *L, void *block, lu_mem oldsize, uint64_t size, LuaAllocType kind);
const char *luaM_gettypename(int kind);
[[noreturn]] void luaM_toobig(lua_State *L);

template <class T> T *luaM_new(lua_State *L, LuaAllocType kind) {
    return static_cast<T *>(luaM_realloc(L, nullptr, 0, sizeof(T), kind));
}
template <class T> T *luaM_newvector(lua_State *L, uint64_t n, LuaAllocType kind) {
    return static_cast<T *>(luaM_realloc(L, nullptr, 0, n * sizeof(T), kind));
}
// n and the old count are at most 2^31, so the products fit.
template <class T> T *luaM_reallocvector(lua_State *L, T *v, uint64_t oldn, uint64_t n, LuaAllocType kind) {
    return static_cast<T *>(luaM_realloc(L, v, static_cast<lu_mem>(oldn * sizeof(T)), n * sizeof(T), kind));
}
template <class T> void luaM_freevector(lua_State *L, T *v, uint64_t n, LuaAllocType kind) {
    luaM_realloc(L, v, static_cast<lu_mem>(n * sizeof(T)), 0, kind);
}
