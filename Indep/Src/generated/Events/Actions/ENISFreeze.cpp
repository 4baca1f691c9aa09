/*
 * Pauses or resumes the running cinematic; without one, nothing happens.
 */
#include "generated/Events/ENISFreeze.hpp"

#include "Animation/NIS.hpp"

void ENISFreeze::OnConstruct() {
    if (!INIS::mInstance)
        return;
    if (fFreezeAnimation != 0)
        INIS::mInstance->Pause();
    else
        INIS::mInstance->UnPause();
}
