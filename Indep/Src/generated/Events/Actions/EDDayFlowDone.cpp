/*
 * Tells the running game that its D-Day flow is done and queues two movies in order; either part
 * works alone.
 */
#include "generated/Events/EDDayFlowDone.hpp"

#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

void EDDayFlowDone::OnProcess() {
    if (GTorquewayGame::mObj)
        GTorquewayGame::mObj->DDayFlowDone();
    if (GMoviePlayer *movies = GMoviePlayer::Get()) {
        movies->Queue("FMV02_Career_extro");
        movies->Queue("FMV03_BattleMachine");
    }
}
