#include "Lua/LuaRuntime.hpp"

#include "Lua/source/lua.hpp"

LuaRuntimeBase *LuaRuntimeBase::mObj = nullptr;
LuaPostOffice *LuaPostOffice::fObj = nullptr;
LuaBindery *LuaBindery::fObj = nullptr;
LuaAttributes *LuaAttributes::fObj = nullptr;

LuaRuntimeBase::LuaRuntimeBase(unsigned int poolSize) : mState(lua_open()), mPoolSize(poolSize) {}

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
