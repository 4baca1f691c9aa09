#include "World/RaceStarter.hpp"

#include "Misc/GameFlow.hpp"
#include "Misc/Startup.hpp"

#include <cstring>

RaceParameters TheRaceParameters;

void RaceParameters::InitWithDefaults() {
    std::memset(this, 0, sizeof(*this));
    TrackNumber = SkipFETrackNumber;
}

namespace RaceStarter {

void StartSkipFERace() {
    TheRaceParameters.InitWithDefaults();
    TheRaceParameters.TrackNumber = SkipFETrackNumber;
    if (TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND)
        TheGameFlowManager.UnloadFrontend();
    else
        TheGameFlowManager.LoadTrack();
}

} // namespace RaceStarter
