#pragma once
// The loading screens: which package shows, and the flags the loads wait on.

#include "Misc/GlobalLoads.hpp"
#include "Misc/LoadingMonitor.hpp"

class LoadingScreenBase {
public:
    static bool mDoneLoading;
    static bool mAllowLoadingScreenToExit;
};

// Set by the loading screen when it is built.
extern int bSawLoadingScreen;

const char *GetLoadingScreenPackageName();
void SetLoadingScreenPackageName(const char *name);

class FELoadingScreenSelector {
public:
    // The loading screen kind for a loading direction: 9 for a quick load,
    // 3 or 0x41 the controller screen, 4 the plain one, others the tips.
    static int WhatLoadingScreenShouldIUseToday(int direction);
};

class FEPackageManager {
public:
    // Broadcasts the per-frame tick to the loaded packages' screens.
    static void Tick();
    static int GetTickCount();
};
