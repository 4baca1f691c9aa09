#pragma once
// The movie screen of the front end ("FEAnyMovie.fng"): it hands the movie
// named in MovieFilename to the package's movie object, sets the package's
// aspect script, runs the movie's subtitles, puts the game audio into its
// movie state and hides the garage while it lives.

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Misc/Timer.hpp"

class SubTitler;

class FEAnyMovieScreen : public MenuScreen, public IUnplugErrorAllowable {
public:
    static constexpr int kMaxMovieName = 64;
    static constexpr const char *kPackage = "FEAnyMovie.fng";

    explicit FEAnyMovieScreen(ScreenConstructorData *data);
    ~FEAnyMovieScreen() override;
    static MenuScreen *Create(ScreenConstructorData *data) { return new FEAnyMovieScreen(data); }
    static const char *GetFEngPackageName() { return kPackage; }

    // Stores at most 64 characters (with the terminator).
    static void SetMovieName(const char *name);
    static const char *GetMovieName() { return MovieFilename; }
    // Push, or switch to, the movie package with that movie.
    static void PushMovie(const char *name);
    static void SwitchMovie(const char *name);

    bool IsLetterBox() const;
    bool IsStandardAspectRatio() const;
    bool CanStartRandomizingStrings() const;
    bool IsUnplugMessageAllowed() override { return false; }
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    SubTitler *GetSubtitler() const { return mpSubtitler; }
    bool HidGarage() const { return bHidGarage; }

    static char MovieFilename[kMaxMovieName];
    static inline bool sIsMoviePlaying = false;

private:
    SubTitler *mpSubtitler = nullptr;
    bool bHidGarage = false;
    Timer mTimer;
};

// The current movie has played long enough to be skipped.
extern bool gSkipMovieFromTimeOut;
