#include "Database/DAL/DALPauseStates.hpp"

int DALPauseStates::mPauseRequests = 0;
bool DALPauseStates::mbOnlinePause = false;
