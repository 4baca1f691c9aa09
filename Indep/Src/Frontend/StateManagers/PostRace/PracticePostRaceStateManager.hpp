#pragma once
// The post-race flow of a practice race: the practice menu with the
// race's two results, a restart button and a hub button; accept goes on
// to the next heat.

#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

class PracticePostRaceStateManager : public FEPostRaceStateManager {
public:
    static constexpr const char *kpacPracticeScreen = "FePracticeMenu.fng";
    static constexpr unsigned kRestartText = 0x1DA94388u;
    static constexpr unsigned kHubText = 0xC7FD2963u;

    static PracticePostRaceStateManager *CreateInstance(FEStateManager *parent) {
        return new PracticePostRaceStateManager(parent);
    }
    explicit PracticePostRaceStateManager(FEStateManager *parent) : FEPostRaceStateManager(parent) {}

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleButtonPressed(unsigned buttonHash) override;
    void HandlePadAccept() override;
    void HandlePadBack() override {}
    // The menu's buttons and results from the race's practice results.
    void SetupPracticeMenu();

    int mnCurrentButton = 0;
    int mnStatState = 0;
};
