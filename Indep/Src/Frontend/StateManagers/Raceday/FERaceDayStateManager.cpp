/*
 * Runs the race-day editor as a child flow and passes its result 0, 1 or 2 on through Exit;
 * another result leaves this flow running.
 */
#include "Frontend/StateManagers/Raceday/FERaceDayStateManager.hpp"

#include "Frontend/StateManagers/Raceday/FERaceDayManageStateManager.hpp"

void FERaceDayStateManager::Start() {
    const uint8_t playMode = mEntryPoint == 1 ? 1 : mEntryPoint == 2 ? 2 : 0;
    PushChildManager(new FERaceDayManageStateManager(this, playMode, mSlotIndex), 0);
}

void FERaceDayStateManager::HandleChildFlowDone(int result) {
    if (mCurState == 0 && result >= 0 && result <= 2)
        Exit(result, true);
}
