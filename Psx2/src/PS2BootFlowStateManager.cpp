/*
 * Registers the boot states in order, with both movies passing STATE_PLAYING_MOVIE to
 * AddMovieState, and supplies the factory through which the base class obtains this console's
 * manager.
 */
#include "Psx2/src/PS2BootFlowStateManager.hpp"

void PS2BootFlowStateManager::InitStateList() {
    AddState(STATE_BOOTCHECK, -1, false);
    AddMovieState(STATE_QIV_LOGO, "Qiv_Bumper", false, STATE_PLAYING_MOVIE, 8.0f);
    AddMovieState(STATE_ATTRACT, "Attract", true, STATE_PLAYING_MOVIE, 0.0f);
    AddState(STATE_SPLASH, -1, false);
    AddState(STATE_AUTOLOAD, -1, false);
}

FEBootFlowStateManager *FEBootFlowStateManager::CreateInstance(FEStateManager *parent, int entryPoint) {
    return new PS2BootFlowStateManager(parent, entryPoint);
}
