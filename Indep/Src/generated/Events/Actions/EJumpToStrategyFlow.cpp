/*
 * Sets the speech AI's focus to 2, if it exists.
 */
#include "generated/Events/EJumpToStrategyFlow.hpp"

#include "Speech/SoundAI.hpp"

void EJumpToStrategyFlow::OnProcess() {
    if (SoundAI::mInstance)
        SoundAI::mInstance->mFocus = 2;
}
