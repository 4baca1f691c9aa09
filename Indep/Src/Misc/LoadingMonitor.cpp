/*
 * Keeps the loading requests as bits of one shared object, which Initialize must create before
 * mInstance is used, and holds the profile print switches.
 */
#include "Misc/LoadingMonitor.hpp"

LoadingMonitor *LoadingMonitor::mInstance = nullptr;

int PrintOneShotProfile = 0;
int PrintAccumulatedProfile = 0;
int PrintAccumulatedProfileOncePaused = 0;

void LoadingMonitor::Initialize() {
    if (!mInstance)
        mInstance = new LoadingMonitor();
    // A repeated call keeps the object and only drops its requests.
    mInstance->mLoadingStatesBitMask = 0;
}

void LoadingMonitor::SetLoadingFlag(eLOADING_REQUESTS request) {
    mLoadingStatesBitMask |= 1u << (request & 31);
}

void LoadingMonitor::UnsetLoadingFlag(eLOADING_REQUESTS request) {
    if (request == eLOADING_RESET_ALL)
        mLoadingStatesBitMask = 0;
    else
        mLoadingStatesBitMask &= ~(1u << (request & 31));
}

bool ProfilerNotifyPaused() {
    if (!PrintAccumulatedProfileOncePaused)
        return false;
    // The request is used up here, so a second pause returns false.
    PrintAccumulatedProfile = 1;
    PrintAccumulatedProfileOncePaused = 0;
    return true;
}

// No profiler stands behind the hooks.
void TweakerServiceProfiler(bool, bool) {}

void MaybeDoMemoryProfile() {}
