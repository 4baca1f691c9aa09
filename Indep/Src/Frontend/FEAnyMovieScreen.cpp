#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "MoviePlayer/MoviePlayer.hpp"

#include <cstdio>

namespace {
// What the movie screen sends when its movie has finished.
constexpr unsigned kMovieFinished = 0xC3960EB9u;
char gMovieName[FEAnyMovieScreen::kMaxMovieName] = "";
} // namespace

void FEAnyMovieScreen::SetMovieName(const char *name) {
    std::snprintf(gMovieName, sizeof(gMovieName), "%s", name ? name : "");
}

const char *FEAnyMovieScreen::GetMovieName() {
    return gMovieName;
}

int gSkipMovieFromTimeOut = 0;

void FEAnyMovieScreen::PushMovie(const char *name) {
    // No name replays the stored movie; with none stored nothing is pushed.
    if (name && name[0])
        SetMovieName(name);
    else if (!gMovieName[0])
        return;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePush("FEAnyMovie.fng", 0);
}

void FEAnyMovieScreen::SwitchMovie(const char *name) {
    SetMovieName(name);
    if (!cFEng::mInstance)
        return;
    // Without a movie player the movie cannot play: it is over at once, and
    // the flow goes on as after its end.
    if (!MoviePlayer::gPlayer) {
        cFEng::mInstance->QueueGameMessage(kMovieFinished, nullptr, 0xFF);
        return;
    }
    cFEng::mInstance->QueuePackageSwitch("FEAnyMovie.fng", 0);
}
