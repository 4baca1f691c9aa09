#pragma once
// The movie player: which movie plays and how far. Its decoder is not
// built; the frame display only asks whether a movie is playing.

class MoviePlayer {
public:
    enum Status {
        eSTOPPED = 0,
        ePLAYING = 5,
    };
    static MoviePlayer *gPlayer;
    // True while the player exists and plays.
    static bool IsMoviePlaying() { return gPlayer && gPlayer->fStatus == ePLAYING; }

    int fStatus = eSTOPPED;
};
