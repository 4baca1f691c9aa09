#pragma once
// The post-race flow of a split-screen race: the split rewards screen;
// continue returns to the hub, back restarts the race at once.

#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

class SplitPostRaceStateManager : public FEPostRaceStateManager {
public:
    static constexpr const char *kpacSplitRewardsScreen = "FEPostRaceRewards_Split.fng";

    static SplitPostRaceStateManager *CreateInstance(FEStateManager *parent) {
        return new SplitPostRaceStateManager(parent);
    }
    explicit SplitPostRaceStateManager(FEStateManager *parent) : FEPostRaceStateManager(parent) {}

    void Start() override;
    void HandleScreenConstructed() override;
    void HandlePadAccept() override;
    void HandlePadBack() override;
    void HandleShowScreen() override;

    int mnStatState = 0;
    unsigned mnSelectedPlayer = 0;
    unsigned mnMinNumberRacers = 0;
    unsigned mnMaxNumberRacers = 0;
};
