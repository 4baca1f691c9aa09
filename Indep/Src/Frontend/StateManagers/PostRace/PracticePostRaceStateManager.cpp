/*
 * Runs the practice results menu on top of the shared post-race base. Start pushes the screen;
 * once it reports itself built, the handler marks it so and fills labels and values from one
 * database query. The two menu buttons and pad accept each lead to a different ExitPostRace
 * target. The input handlers ignore anything that arrives outside the practice state or while the
 * screen instance is null.
 */
#include "Frontend/StateManagers/PostRace/PracticePostRaceStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALPostRaceCommands.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Ingame/FEPostRacePractice.hpp"

void PracticePostRaceStateManager::Start() {
    FEPostRaceStateManager::Start();
    Push(kpacPracticeScreen, POSTRACESTATE_PRACTICE);
}

void PracticePostRaceStateManager::HandleScreenConstructed() {
    if (mCurState != POSTRACESTATE_PRACTICE || !FEPostRacePractice::sInstance)
        return;
    mbScreenConstructed = true;
    mnCurrentButton = 0;
    SetupPracticeMenu();
}

void PracticePostRaceStateManager::SetupPracticeMenu() {
    FEPostRacePractice *menu = FEPostRacePractice::sInstance;
    if (!menu)
        return;
    // The results object is its own command: HandleCommand has to run before its label and value
    // arrays are read below.
    DL_PR_GetPracticeResults results;
    gTheDALManager.HandleCommand(&results, -1);
    menu->SetNumberOfButtons(2);
    menu->SetButton1String(Localize::GetLocalizedString(kRestartText));
    menu->SetButton2String(Localize::GetLocalizedString(kHubText));
    menu->SetButton3String("BUTTON 3");
    menu->SetResult1Label(results.macResultLabel[0]);
    menu->SetResult1Value(results.macResultValue[0]);
    menu->SetResult2Label(results.macResultLabel[1]);
    menu->SetResult2Value(results.macResultValue[1]);
}

void PracticePostRaceStateManager::HandleButtonPressed(unsigned buttonHash) {
    if (mCurState != POSTRACESTATE_PRACTICE || !FEPostRacePractice::sInstance)
        return;
    // Buttons are matched by hash, index 0 being restart and 1 the hub; any other hash falls
    // through without a sound.
    if (buttonHash == FEPostRacePractice::GetButtonHash(0)) {
        ExitPostRace(POSTRACESTATE_EXIT_RESTART);
        FESound::PlayId(1);
    } else if (buttonHash == FEPostRacePractice::GetButtonHash(1)) {
        ExitPostRace(POSTRACESTATE_EXIT_TO_HUB);
        FESound::PlayId(1);
    }
}

void PracticePostRaceStateManager::HandlePadAccept() {
    if (mCurState != POSTRACESTATE_PRACTICE || !FEPostRacePractice::sInstance)
        return;
    ExitPostRace(POSTRACESTATE_EXIT_TO_HEAT);
    FESound::PlayId(1);
}
