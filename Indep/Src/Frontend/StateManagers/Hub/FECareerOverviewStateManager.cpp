/*
 * Brackets a single screen with two garage camera moves, one on construction and one when the flow
 * is done, and gives the screen its career progress once it exists.
 */
#include "Frontend/StateManagers/Hub/FECareerOverviewStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Frontend/MenuScreens/Career/FECareerOverview.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"

FECareerOverviewStateManager::FECareerOverviewStateManager(FEStateManager *parent, int entryPoint)
    : FEStateManager(parent, entryPoint) {
    sInstance = this;
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->PlayICECam("FEICECAM_CAM4");
}

FECareerOverviewStateManager::~FECareerOverviewStateManager() {
    if (sInstance == this)
        sInstance = nullptr;
}

void FECareerOverviewStateManager::HandleScreenConstructed() {
    // The progress can only be handed over in state 0 with a live screen.
    if (mCurState != 0 || !FECareerOverview::sInstance)
        return;
    DALCareerCommands::CalcCareerProgression progress;
    gTheDALManager.HandleCommand(&progress, -1);
    // Entry 1 asks the screen for the crown animation, whose end calls CrownAnimationFinished and
    // so leaves the flow.
    FECareerOverview::sInstance->Init(progress, mEntryPoint == 1);
}

void FECareerOverviewStateManager::HandlePadBack() {
    if (mCurState == 0)
        Exit(true);
}

void FECareerOverviewStateManager::HandleFlowDone() {
    if (FeGarageMain::spInstance)
        FeGarageMain::spInstance->PlayICECam("FEICECAM_CAM4BCK");
}
