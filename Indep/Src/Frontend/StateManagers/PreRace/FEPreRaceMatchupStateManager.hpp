#pragma once
// The flow that shows who races whom just before the start: the event
// matchup screen with every racer's name, car and engine power as one
// list, head-to-head pairs or two groups. Accept dismisses it; online a
// five-second countdown does. While it exists the game does not pause.

#include "Frontend/StateManagers/FEStateManager.hpp"
#include "Misc/Timer.hpp"

class FEPreRaceMatchupStateManager : public FEStateManager {
public:
    // The online countdown, in seconds.
    static constexpr float kOnlineSeconds = 5.0f;
    static constexpr const char *kPackageName = "FeEventMatchup.fng";
    static constexpr int kCarLineSize = 56;

    FEPreRaceMatchupStateManager(FEStateManager *parent, int entryPoint = 0);
    ~FEPreRaceMatchupStateManager() override;
    FEPreRaceMatchupStateManager(const FEPreRaceMatchupStateManager &) = delete;
    FEPreRaceMatchupStateManager &operator=(const FEPreRaceMatchupStateManager &) = delete;

    void Start() override;
    void HandleScreenConstructed() override;
    void OnScreenTick() override;
    void OnTimerElapsed();
    void HandlePadAccept() override;
    void HandleChildFlowDone(int) override {}
    bool HandleIsGameMode(int mode) override;

    void SetupSingleLineTable();
    void SetupDoubleLineTable();
    void SetupSplitGroupTable();

    int mRaceVariant = -1;
    int mNumRacers = 0;
    int mIsOnlineRace = 0;
    Timer mOnlineTimer;
    // The flow that exists, or null.
    static inline FEPreRaceMatchupStateManager *sInstance = nullptr;
    // The countdown's text as last shown.
    static inline char sTimerText[32] = {};
};
