#include "Frontend/FEAnyMovieScreen.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"

#include <cstdio>

namespace {
char gMovieName[FEAnyMovieScreen::kMaxMovieName] = "";
}

void FEAnyMovieScreen::SetMovieName(const char *name) {
    std::snprintf(gMovieName, sizeof(gMovieName), "%s", name ? name : "");
}

const char *FEAnyMovieScreen::GetMovieName() {
    return gMovieName;
}

int gSkipMovieFromTimeOut = 0;

void FEAnyMovieScreen::PushMovie(const char *name) {
    SetMovieName(name);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackagePush("FEAnyMovie.fng", 0);
}

void FEAnyMovieScreen::SwitchMovie(const char *name) {
    SetMovieName(name);
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageSwitch("FEAnyMovie.fng", 0);
}
