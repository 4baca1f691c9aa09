/*
 * Reloads the track through the game flow manager; no race is chosen here.
 */
#include "generated/Events/EDebugStartNextRace.hpp"

#include "Misc/GameFlow.hpp"

void EDebugStartNextRace::OnProcess() {
    TheGameFlowManager.ReloadTrack();
}
