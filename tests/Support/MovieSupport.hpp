#pragma once
// A movie player that plays nothing: tests of what draws or stops a movie
// set its status and texture.

#include "MoviePlayer/MoviePlayerImplBase.hpp"

class FakeMoviePlayer : public MoviePlayerImplBase {
public:
    FakeMoviePlayer() : MoviePlayerImplBase(MoviePlayer::Settings()) {}
    void Initialize(int) override {}
    void Shutdown() override { ++shutdowns; }
    MoviePlayer::STATUS Play(const char *) override { return fStatus; }
    void Pause() override {}
    void Unpause() override {}
    void Update() override {}
    int SetVolume(int v) override { return v; }
    TextureInfo *GetTexture(int) override { return texture; }

    TextureInfo *texture = nullptr;
    int shutdowns = 0;
};
