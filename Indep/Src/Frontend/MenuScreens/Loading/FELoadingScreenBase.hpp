#pragma once
// The loading screens' base: the flags the loads wait on.

class LoadingScreenBase {
public:
    static bool mDoneLoading;
    static bool mAllowLoadingScreenToExit;
};

// Set by the loading screen when it is built.
extern int bSawLoadingScreen;
