#pragma once
// The spectator view: its overlay over the race for twenty seconds; the
// triggers cycle the view between the racers and accept leaves it.

#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"
#include "Misc/Timer.hpp"

class SpectatorViewStateManager : public FEPostRaceStateManager {
public:
    enum eSpectatorViewState { SPECTATORVIEW_MAIN = 0 };
    enum eSpectatorModeExitReason { TIMER_OVER = 0, USER_CANCEL = 1, NORMAL_EXIT = 2 };
    static constexpr const char *kOverlayPackage = "SpectatorOverlay.fng";
    // How long the view stays once its overlay is up (packed, 20 s).
    static constexpr int32_t kViewTime = 80000;

    explicit SpectatorViewStateManager(FEStateManager *parent) : FEPostRaceStateManager(parent) {}
    static SpectatorViewStateManager *CreateInstance(FEStateManager *parent) {
        return new SpectatorViewStateManager(parent);
    }

    void Start() override;
    void HandleScreenConstructed() override;
    void HandleScreenTick() override;
    void HandleEnterComplete() override;
    void HandleFlowDone() override {}
    void HandlePadAccept() override;
    void HandleLTrigger() override;
    void HandleRTrigger() override;
    void HandlePadUp() override {}
    void HandlePadDown() override {}
    void HandlePadBack() override {}
    // The crash flow's rule: kept until the overlay is built, carried out once.
    void ExitSpectator(int reason);
    // Steps the overlay's leaderboard for the first local player.
    void UpdateLeaderboard();

    Timer mTimer;
};
