#pragma once
// The trackside crowd: no crowd scenes are built yet, so the manager only
// keeps whether its animation is paused.

class CrowdManager {
public:
    void Pause() { mPaused = true; }
    void Unpause() { mPaused = false; }
    bool IsPaused() const { return mPaused; }

private:
    bool mPaused = false;
};

extern CrowdManager TheCrowdManager;
