/*
 * Runs the code entry as a short state machine: the finished screen opens the keyboard, start
 * moves on to verification, and entering that state makes the screen check the code. Back leaves
 * from the keyboard; accept or a button leaves from the result.
 */
#include "Frontend/StateManagers/FECodeEntryStateManager.hpp"

#include "Database/DataLogic/EasterEggs.hpp"
#include "Frontend/MenuScreens/FeCodeEntryScreen.hpp"

void FECodeEntryStateManager::HandleScreenConstructed() {
    if (mCurState != STATE_SCREEN || !FeCodeEntryScreen::sInstance)
        return;
    FeCodeEntryScreen::sInstance->BeginCodeEntry(kPrompt);
    ChangeState(STATE_KEYBOARD);
}

void FECodeEntryStateManager::HandlePadStart() {
    if (mCurState == STATE_KEYBOARD)
        PopForward(STATE_VERIFY);
}

void FECodeEntryStateManager::HandleStateChange() {
    if (mCurState == STATE_VERIFY && FeCodeEntryScreen::sInstance)
        FeCodeEntryScreen::sInstance->VerifyCode();
}

void FECodeEntryStateManager::HandlePadBack() {
    if (mCurState == STATE_KEYBOARD)
        Leave();
}

void FECodeEntryStateManager::HandlePadAccept() {
    if (mCurState == STATE_VERIFY)
        Leave();
}

void FECodeEntryStateManager::HandleButtonPressed(unsigned) {
    if (mCurState == STATE_VERIFY)
        Leave();
}

void FECodeEntryStateManager::HandleEasterEggActivated(int item) {
    // Held until Leave() turns it into exit value 1, on which the hub map starts a save.
    mbShouldSave = true;
    gEasterEggs.AwardEasterEggActivated(item);
}
