#include "generated/Events/EDDayFlowDone.hpp"

#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

void EDDayFlowDone::OnProcess() {
    GTorquewayGame::DDayFlowDone();
    GMoviePlayer::Queue("FMV02_Career_extro");
    GMoviePlayer::Queue("FMV03_BattleMachine");
}
