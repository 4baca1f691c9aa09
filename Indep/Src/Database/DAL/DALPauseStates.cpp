#include "Database/DAL/DALPauseStates.hpp"
#include "Misc/GameFlow.hpp"

int DALPauseStates::mPauseRequests = 0;
bool DALPauseStates::mbOnlinePause = false;

bool DALPauseStates::RequestPause(bool force) {
    if (!force && TheGameFlowManager.GetState() != GAMEFLOW_STATE_RACING)
        return false;
    mPauseRequests += 1;
    return true;
}

void DALPauseStates::RequestUnPause() {
    if (mPauseRequests > 0)
        mPauseRequests -= 1;
}

bool DALPauseStates::IsPausePossible() {
    return !mbOnlinePause && TheGameFlowManager.GetState() == GAMEFLOW_STATE_RACING;
}
