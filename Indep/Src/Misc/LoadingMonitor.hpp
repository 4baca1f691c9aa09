/*
 * Declares a bit mask of running loading requests, reached through one shared instance, along with
 * the loading-screen directions and the profiling switches and hooks.
 */
#pragma once
// The loading requests in progress, one bit each; the loading-screen events
// set and clear them.

#include <cstdint>

class LoadingMonitor {
public:
    // The values from 0 to 8 are bit positions, not masks: eLOADING_WARP sets 1 << 5, or 0x20. A
    // new request needs a position below 32, since the shift uses only the low five bits.
    enum eLOADING_REQUESTS {
        eLOADING_FE_TO_GAME = 0,
        eLOADING_GAME_TO_FE = 1,
        eLOADING_NIS = 2,
        eLOADING_START_RACE = 3,
        eLOADING_RACE_OVER = 4,
        eLOADING_WARP = 5,
        eLOADING_MOVIE_FINISHED = 6,
        eLOADING_INTERMISIONSYNC = 7,
        eLOADING_DEMO_MARKETING = 8,
        eLOADING_REQUESTS_TOTAL = 9,
        // Not a request: UnsetLoadingFlag takes it to clear the whole mask.
        eLOADING_RESET_ALL = 10,
    };

    uint32_t mLoadingStatesBitMask = 0;

    static LoadingMonitor *mInstance;

    static void Initialize();
    void SetLoadingFlag(eLOADING_REQUESTS request);
    void UnsetLoadingFlag(eLOADING_REQUESTS request);
    bool IsLoading() const { return mLoadingStatesBitMask != 0; }
};

enum eLoadingScreenDirection {
    LS_LOADING_FE = 0,
    LS_LOADING_GAME_FROM_FE = 1,
    LS_LOADING_FE_FROM_HUB = 2,
    LS_LOADING_HUB_FROM_FE = 3,
    LS_LOADING_EVENT_FROM_HUB = 4,
    LS_LOADING_HUB_FROM_EVENT = 5,
    LS_LOADING_FROM_NIS = 6,
    LS_LOADING_QUICK_LOAD = 7,
    LS_LOADING_DDAY = 8,
};

extern int PrintOneShotProfile;
extern int PrintAccumulatedProfile;
extern int PrintAccumulatedProfileOncePaused;

bool ProfilerNotifyPaused();
void TweakerServiceProfiler(bool in_game, bool is_paused);
void MaybeDoMemoryProfile();
