#pragma once
// The current game state (the race or front-end activity that runs the
// game). Code that must reset the race reaches it here; with no game state
// running the calls are skipped.

class IGameState {
public:
    virtual ~IGameState() = default;
    // Puts the race back to its start for a restart.
    virtual void RaceReset() = 0;

    // The running game state, or null.
    static IGameState *Get() { return sCurrent; }
    // The activity that becomes the game state installs itself here.
    static void SetCurrent(IGameState *state) { sCurrent = state; }

private:
    static inline IGameState *sCurrent = nullptr;
};
