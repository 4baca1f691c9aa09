#pragma once
// The movie player: which movie plays and how far. Its decoder is not
// built; the frame display only asks whether a movie is playing, and the
// front end's renderer draws the frame texture of a playing movie.

struct TextureInfo;

enum VIDEO_FORMAT {
    eVP6 = 0,
    eMPC = 1,
    eMAD = 2,
    eWMV = 3,
};

class MoviePlayer {
public:
    enum Status {
        eSTOPPED = 0,
        ePLAYING = 5,
    };
    static MoviePlayer *gPlayer;
    // True while the player exists and plays.
    static bool IsMoviePlaying() { return gPlayer && gPlayer->fStatus == ePLAYING; }
    // The texture holding the current frame (index 0) of the current
    // player, null without one.
    static TextureInfo *GetTexture(int index) {
        return gPlayer && index == 0 ? gPlayer->fFrameTexture : nullptr;
    }
    static VIDEO_FORMAT GetVideoFormat() { return gPlayer ? gPlayer->fVideoFormat : eMPC; }
    // Advances the movie once a pass; without a decoder no frame comes.
    void Update() {}
    // Stops the movie; the player stays until its owner deletes it.
    void Shutdown() { fStatus = eSTOPPED; }
    // Asks for the track to be refreshed when the current movie ends; the
    // request outlives the player, since scripts make it before one starts.
    static void SetRefreshTrackWhenDone(bool refresh) { mRefreshTrackWhenDone = refresh; }
    static bool GetRefreshTrackWhenDone() { return mRefreshTrackWhenDone; }
    static inline bool mRefreshTrackWhenDone = false;

    int fStatus = eSTOPPED;
    TextureInfo *fFrameTexture = nullptr;
    VIDEO_FORMAT fVideoFormat = eMPC;
};
