/*
 * Starts the running cinematic's race countdown, with or without the clock.
 */
#include "generated/Events/ENISStartCountdown.hpp"

#include "Animation/NIS.hpp"

void ENISStartCountdown::OnConstruct() {
    if (INIS::mInstance)
        INIS::mInstance->StartRaceCountdown(fShowClock != 0);
}
