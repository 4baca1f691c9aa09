/*
 * Keeps the single instances behind the Init and Shutdown calls and gives the Lua state a heap
 * with a fixed budget. The runtime's constructor opens the state through OpenState, whose hooks
 * charge blocks against gPoolLeft, and its destructor closes it. A repeated Init keeps the
 * existing instance, and Shutdown clears the pointer so that Init can run again.
 */
#include "Lua/LuaRuntime.hpp"

#include <cstring>

#include "Lua/source/lmem.hpp"
#include "Lua/source/lua.hpp"
#include "Nokra/bMemory.hpp"

LuaRuntimeBase *LuaRuntimeBase::mObj = nullptr;
LuaPostOffice *LuaPostOffice::fObj = nullptr;
LuaBindery *LuaBindery::fObj = nullptr;
LuaAttributes *LuaAttributes::fObj = nullptr;

namespace {

// The script heap: arena blocks within the runtime's pool size.
lua_size_t gPoolLeft = 0;

void *PoolRealloc(lua_State *, void *block, lua_size_t oldsize, lua_size_t size, LuaAllocType) {
    // The old block's size counts as available because it is given back: with 100 left, growing 40
    // to 120 passes and leaves 20. On failure the old block is untouched.
    if (size > gPoolLeft + oldsize)
        return nullptr;
    void *fresh = bMalloc(static_cast<int>(size), 0);
    if (!fresh)
        return nullptr;
    if (block) {
        std::memcpy(fresh, block, oldsize < size ? oldsize : size);
        bFree(block);
    }
    gPoolLeft = gPoolLeft + oldsize - size;
    return fresh;
}

void PoolFree(lua_State *, void *block, lua_size_t oldsize, LuaAllocType) {
    bFree(block);
    gPoolLeft += oldsize;
}

lua_State *OpenState(unsigned int poolSize) {
    // Budget and hooks must be in place first, as lua_open already allocates through them.
    gPoolLeft = poolSize;
    luaM_setallocator(&PoolRealloc, &PoolFree);
    return lua_open();
}

} // namespace

LuaRuntimeBase::LuaRuntimeBase(unsigned int poolSize) : mState(OpenState(poolSize)), mPoolSize(poolSize) {}

LuaRuntimeBase::~LuaRuntimeBase() {
    if (mState)
        lua_close(mState);
}

void LuaRuntime::Init(unsigned int poolSize) {
    if (!LuaRuntimeBase::mObj)
        LuaRuntimeBase::mObj = new LuaRuntimeBase(poolSize);
}

void LuaRuntime::Shutdown() {
    delete LuaRuntimeBase::mObj;
    LuaRuntimeBase::mObj = nullptr;
}

void LuaPostOffice::Init() {
    if (!fObj)
        fObj = new LuaPostOffice;
}

void LuaPostOffice::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

void LuaBindery::Init() {
    if (!fObj)
        fObj = new LuaBindery;
}

void LuaBindery::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

void LuaAttributes::Init() {
    if (!fObj)
        fObj = new LuaAttributes;
}

void LuaAttributes::Shutdown() {
    delete fObj;
    fObj = nullptr;
}

bool IsGoingToPlayIntroNIS(const GRaceParameters *) {
    return false;
}
