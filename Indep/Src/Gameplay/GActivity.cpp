#include "Gameplay/GActivity.hpp"

GActivity::GActivity(uint32_t collectionKey) : GRuntimeInstance(collectionKey, kType) {
    Clear();
}

GActivity::GActivity(const Attrib::Instance &source) : GRuntimeInstance(source, kType) {
    Clear();
}

GActivity::~GActivity() {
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
    mCurrentState = nullptr;
}

void GActivity::EnterState(GState *state) {
    if (state == mCurrentState)
        return;
    mCurrentState = state;
}
