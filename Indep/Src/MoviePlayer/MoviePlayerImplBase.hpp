/*
 * Sets the contract for a movie backend: it keeps its own copy of the settings, and its status
 * fields stay at eERROR until an implementation changes them.
 */
#pragma once
// What every movie player implementation answers to the facade.

#include "Frontend/IUnplugErrorAllowable.hpp"
#include "MoviePlayer/MoviePlayer.hpp"

class MoviePlayerImplBase : public IUnplugErrorAllowable {
public:
    explicit MoviePlayerImplBase(const MoviePlayer::Settings &settings) : mSettings(settings) {}
    // No controller-unplugged message while a movie plays.
    bool IsUnplugMessageAllowed() override { return false; }
    ~MoviePlayerImplBase() override {}
    // Does nothing by default, so code that calls it must still check its own pointers afterwards.
    virtual void HandleFatalError() {}
    virtual void Initialize(int memClass) = 0;
    virtual void Shutdown() = 0;
    virtual MoviePlayer::STATUS Play(const char *languageFilter) = 0;
    virtual void Pause() = 0;
    virtual void Unpause() = 0;
    virtual void Update() = 0;
    virtual int SetVolume(int volume) = 0;
    virtual TextureInfo *GetTexture(int index) = 0;
    virtual void RenderUpdate() {}
    virtual unsigned int GetCurrentFrameNumber() const { return 0; }

    // Implementations share these fields; neither status reads as playing before a successful
    // Play().
    bool mMoviePaused = false;
    MoviePlayer::STATUS fStatus = MoviePlayer::eERROR;
    MoviePlayer::STATUS fLiveStatus = MoviePlayer::eERROR;
    MoviePlayer::Settings mSettings;
};
