#include "generated/Events/ENISStartCountdown.hpp"

#include "Animation/AnimScene.hpp"

void ENISStartCountdown::OnConstruct() {
    if (INIS::mInstance)
        INIS::mInstance->StartRaceCountdown(fShowClock != 0);
}
