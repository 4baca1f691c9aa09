#pragma once
// The career overview's flow: one screen, left with back; opened for the
// crown animation (entry 1) it ends when the animation has played.

#include "Frontend/StateManagers/FEStateManager.hpp"

class FECareerOverviewStateManager : public FEStateManager {
public:
    static inline FECareerOverviewStateManager *sInstance = nullptr;

    FECareerOverviewStateManager(FEStateManager *parent, int entryPoint);
    ~FECareerOverviewStateManager() override;
    void Start() override { Push("FECareerOverview.fng", 0); }
    void HandleScreenConstructed() override;
    void HandlePadBack() override;
    void HandlePadAccept() override {}
    void HandleFlowDone() override;
    void CrownAnimationFinished() { Exit(true); }
};
