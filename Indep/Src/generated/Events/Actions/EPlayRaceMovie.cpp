/*
 * Stores the movie name before making the forced pause request, so the name is set by then.
 */
#include "generated/Events/EPlayRaceMovie.hpp"

#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FEManager.hpp"

void EPlayRaceMovie::OnConstruct() {
    FEAnyMovieScreen::SetMovieName(fMovieName);
    if (FEManager::mInstance)
        FEManager::mInstance->OnPauseRequest(10, true, 0);
}
