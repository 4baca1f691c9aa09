#pragma once
// The crash flow: the totalled-car overlay over the race a wrecked car
// ended; accept takes it away, and the race may then go on to its outro.

#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

class CrashFlowStateManager : public FEPostRaceStateManager {
public:
    enum eFECrashFlowState { CRASHFLOWSTATE_OVERLAY = 0 };
    enum eCrashModeExitReason { TIMER_OVER = 0, USER_CANCEL = 1, NORMAL_EXIT = 2 };
    static constexpr const char *kOverlayPackage = "TotaledOverlay.fng";

    explicit CrashFlowStateManager(FEStateManager *parent) : FEPostRaceStateManager(parent) {}
    static CrashFlowStateManager *CreateInstance(FEStateManager *parent) {
        return new CrashFlowStateManager(parent);
    }

    void Start() override;
    void HandleScreenConstructed() override { mbScreenConstructed = true; }
    void HandleEnterComplete() override;
    void HandleFlowDone() override;
    void HandlePadAccept() override;
    // Before the overlay is built the wish is kept for its entry's end;
    // a second request after the first changes nothing.
    void ExitCrashMode(int reason);

    int mnStatState = 0;
};
