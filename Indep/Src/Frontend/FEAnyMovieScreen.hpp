#pragma once
// The movie screen of the front end.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEAnyMovieScreen : public MenuScreen {
public:
    explicit FEAnyMovieScreen(ScreenConstructorData *data) : MenuScreen(data) {}
    static constexpr int kMaxMovieName = 64;
    static inline bool sIsMoviePlaying = false;

    // Stores at most 64 characters (with the terminator).
    static void SetMovieName(const char *name);
    static const char *GetMovieName();
    // Push, or switch to, the movie package with that movie.
    static void PushMovie(const char *name);
    static void SwitchMovie(const char *name);
};

// Non-zero lets the movie be skipped.
extern int gSkipMovieFromTimeOut;
