/*
 * Holds the state shared by loads and the loading screen: exit flags, the package name, a tick
 * counter and the choice of screen kind.
 */
#include "Frontend/LoadingScreen.hpp"

#include <cstring>

bool LoadingScreenBase::mDoneLoading = false;
bool LoadingScreenBase::mAllowLoadingScreenToExit = false;
int bSawLoadingScreen = 0;

namespace {
char gLoadingScreenPackage[64] = "Loading.fng";
int gTicks = 0;
} // namespace

const char *GetLoadingScreenPackageName() {
    return gLoadingScreenPackage;
}

void SetLoadingScreenPackageName(const char *name) {
    if (!name)
        name = "";
    // A name of 63 characters or more leaves strncpy without a terminator, so the last byte is set
    // by hand.
    std::strncpy(gLoadingScreenPackage, name, sizeof(gLoadingScreenPackage) - 1);
    gLoadingScreenPackage[sizeof(gLoadingScreenPackage) - 1] = 0;
}

int FELoadingScreenSelector::WhatLoadingScreenShouldIUseToday(int direction) {
    // Without the tip tables every slow load shows the plain screen.
    return direction == LS_LOADING_QUICK_LOAD ? 9 : 4;
}

void FEPackageManager::Tick() {
    ++gTicks;
}

int FEPackageManager::GetTickCount() {
    return gTicks;
}
