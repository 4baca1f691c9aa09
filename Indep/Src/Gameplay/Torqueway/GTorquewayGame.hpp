#pragma once
// The career game.

class GRuntimeInstance;

class GTorquewayGame {
public:
    virtual ~GTorquewayGame() {}

    static void DDayFlowDone() { sDDayFlowDone = true; }
    static inline bool sDDayFlowDone = false;

    // The running career game; null outside one.
    static inline GTorquewayGame *mObj = nullptr;
    // The hub the career stands at; null without one.
    virtual GRuntimeInstance *GetCurrentHub() const { return nullptr; }
    // The current hub's DifficultyLevel; 0 without a hub.
    virtual int GetCurrentHubDifficulty() const;
};
