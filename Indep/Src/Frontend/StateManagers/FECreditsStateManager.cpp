/*
 * Shows the credits package for entry point 0, sets its screen up once built, and exits when the
 * player backs out.
 */
#include "Frontend/StateManagers/FECreditsStateManager.hpp"

#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Options/FeCreditsScreen.hpp"

void FECreditsStateManager::Start() {
    if (mEntryPoint == 0)
        Push("Credits.fng", 0);
}

void FECreditsStateManager::HandleScreenConstructed() {
    if (mCurState == 0 && FeCreditsScreen::sInstance)
        FeCreditsScreen::sInstance->Setup();
}

void FECreditsStateManager::HandlePadBack() {
    if (mCurState == 0)
        Exit(true);
}

// A refresh sends the start message to the package again, by name, with no particular object as
// target.
void FECreditsStateManager::HandleRefresh() {
    if (mCurState == 0 && cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(FeCreditsScreen::kStart, "Credits.fng", nullptr);
}
