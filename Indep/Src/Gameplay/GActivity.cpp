#include "Gameplay/GActivity.hpp"

#include "Gameplay/Core/GManagerBase.hpp"
#include "Lua/Core/LuaRuntime.hpp"

GActivity::GActivity(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {
    Clear();
    DeserializeVars();
}

GActivity::GActivity(const Attrib::Instance &source) : GRuntimeInstance(source, kType) {
    Clear();
    DeserializeVars();
}

GActivity::~GActivity() {
    if (IsPersistent())
        SerializeVars(true);
    mStateHandlers.clear();
}

void GActivity::Clear() {
    mCurrentState = nullptr;
    mRegisteredHandlersState = nullptr;
    mStateHandlers.clear();
    mRunning = false;
    mVarsInLuaVM = false;
}

void GActivity::Run() {
    if (mRunning)
        return;
    mRunning = true;
}

void GActivity::Suspend() {
    if (!mRunning)
        return;
    mRunning = false;
    mRegisteredHandlersState = nullptr;
    mStateHandlers.clear();
}

void GActivity::Reset() {
    Suspend();
    ClearActivityVars(LuaRuntimeBase::mObj ? LuaRuntimeBase::mObj->GetState() : nullptr);
    if (GManagerBase::mObj)
        GManagerBase::mObj->ClearObjectStateBlock(GetCollectionKey());
    mCurrentState = nullptr;
}

void GActivity::EnterState(GState *state) {
    if (state == mCurrentState)
        return;
    mCurrentState = state;
}
