/*
 * Frees the joystick port of player index 1 and puts that index in control before pushing the
 * screen, then turns back into exit point 0 and start into 1, both only in state 0.
 */
#include "Frontend/StateManagers/FEPressStartStateManager.hpp"

#include "Frontend/FEManager.hpp"
#include "Frontend/MenuScreens/FePressStart.hpp"

void FEPressStartStateManager::Start() {
    if (FEManager *fe = FEManager::mInstance) {
        fe->SetPlayersJoystickPort(1, -1);
        fe->mCurrControllingPlayer = 1;
    }
    Push("FePressStart.fng", 0);
}

void FEPressStartStateManager::HandlePadBack() {
    if (mCurState == 0)
        Exit(0, true);
}

void FEPressStartStateManager::HandlePadStart() {
    if (mCurState == 0)
        Exit(1, true);
}

void FEPressStartStateManager::HandleScreenConstructed() {
    if (mCurState == 0 && FePressStart::sInstance)
        FePressStart::sInstance->SetPlayerNum(1);
}
