#pragma once
// The one place that knows whether the game is paused.

class DALPauseStates {
public:
    // True while a pause is in force.
    static bool IsPaused() { return mPauseRequests > 0; }
    static int mPauseRequests;
    // The simulation is to hold.
    static bool ShouldPause() { return IsPaused(); }
    static bool mbOnlinePause;
};
