#pragma once
// The one place that knows whether the game is paused.

class DALPauseStates {
public:
    // True while a pause is in force.
    static bool IsPaused() { return mPauseRequests > 0; }
    static int mPauseRequests;
    // Without force, refused while there is nothing to pause (no race).
    static bool RequestPause(bool force);
    static void RequestUnPause();
    // The simulation is to hold.
    static bool ShouldPause() { return IsPaused(); }
    // Whether the game could pause now: a race runs and no online event.
    static bool IsPausePossible();
    static bool mbOnlinePause;
};
