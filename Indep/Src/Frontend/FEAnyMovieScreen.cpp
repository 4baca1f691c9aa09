#include "Frontend/FEAnyMovieScreen.hpp"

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
