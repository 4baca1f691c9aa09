#pragma once
// A small flow that plays one movie full screen and returns to its parent:
// made by flows that play a movie, and by the front-end manager for the
// movies a race plays (no name: the movie screen already holds it).

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "Frontend/StateManagers/FEStateManager.hpp"

class FEMoviesStateManager : public FEStateManager, public IUnplugErrorAllowable {
public:
    enum eFETemplateState { MOVIESTATE_PLAYING_MOVIE = 0, MOVIESTATE_COMPLETE = 1 };
    static constexpr int kMovieNameSize = 64;

    FEMoviesStateManager(FEStateManager *parent, const char *movie, bool canSkip);
    ~FEMoviesStateManager() override {}

    void Start() override;
    void HandlePadAccept() override;
    void HandleMovieComplete() override;
    void HandleStateChange() override;
    bool IsUnplugMessageAllowed() override { return false; }

    char mMovieName[kMovieNameSize] = {};
};
