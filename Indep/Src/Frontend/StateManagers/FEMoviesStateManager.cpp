/*
 * Runs a single movie as a flow: Start either pushes the movie screen or finishes at once, accept
 * and the movie's own end both meet in HandleMovieComplete, and reaching the complete state exits
 * to the parent.
 */
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"

#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "QivXSound/SndControlState.hpp"

#include <cstdio>

FEMoviesStateManager::FEMoviesStateManager(FEStateManager *parent, const char *movie, bool canSkip)
    : FEStateManager(parent) {
    mCanSkipMovie = canSkip;
    bSafeStrCpy(mMovieName, movie ? movie : "");
}

void FEMoviesStateManager::Start() {
    SetSoundControlState(true, SNDSTATE_FMV, "FEManager::HandlePauseRequest::PAUSE_MENU");
    // A movie that cannot be shown is over at once: waiting for its end
    // would hold a paused race for ever.
    const char *name = mMovieName[0] ? mMovieName : FEAnyMovieScreen::GetMovieName();
    const bool package = FEPackageManager::mInstance &&
                         FEPackageManager::mInstance->GetPackageData("FEAnyMovie.fng") != nullptr;
    // Completing here runs HandleStateChange and Exit inside Start. No screen was pushed, so the
    // parent hears of the end before Start returns, and nothing may be pushed after it.
    if (!name[0] || !package) {
        bReleasePrintf("FEMovies: movie \"%s\" cannot be shown (%s); it ends at once\n", name,
                       !name[0] ? "no movie named" : "no movie screen");
        ChangeState(MOVIESTATE_COMPLETE);
        return;
    }
    // Not skippable until it has played long enough.
    PushMovie(mMovieName, MOVIESTATE_PLAYING_MOVIE, false);
}

void FEMoviesStateManager::HandlePadAccept() {
    if (GetCanSkipMovie())
        HandleMovieComplete();
}

void FEMoviesStateManager::HandleMovieComplete() {
    // PopForward only books the new state; mCurState changes once the movie screen is destroyed,
    // and that change triggers the exit.
    if (mCurState == MOVIESTATE_PLAYING_MOVIE)
        PopForward(MOVIESTATE_COMPLETE);
}

void FEMoviesStateManager::HandleStateChange() {
    if (mCurState == MOVIESTATE_COMPLETE)
        Exit(true);
}
