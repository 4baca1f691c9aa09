#pragma once
// The opponents of the race being set up: the local humans the race makes
// for its players (the computer opponents come with the gameplay runtime).

class IPlayer;

// A human racer at this console, bound to its player.
class GILocalHumanOpponent {
public:
    static constexpr int kNameSize = 32;

    void SetPlayer(IPlayer *player) { mPlayer = player; }
    IPlayer *GetPlayer() const { return mPlayer; }
    const char *GetName() const { return mName; }
    unsigned int GetId() const { return mId; }

    char mName[kNameSize] = "";
    unsigned int mId = 0;
    IPlayer *mPlayer = nullptr;
};

class GOpponentManager {
public:
    static constexpr int kMaxOpponents = 4;

    // Whether the race's king opponent is present; set by the career when it sets up the race.
    static bool IsKingPresent() { return sKingPresent; }
    static bool sKingPresent;

    static GOpponentManager *sOpponentManager;

    void RemoveAllOpponents();
    // Null when the table is full. The name is cut to fit.
    GILocalHumanOpponent *CreateLocalHuman(const char *name, unsigned int id);
    unsigned int GetNextOfflineId() { return mNextOfflineId++; }
    int GetNumOpponents() const { return mNumOpponents; }
    const GILocalHumanOpponent *GetOpponent(int i) const {
        return i >= 0 && i < mNumOpponents ? &mOpponents[i] : nullptr;
    }

private:
    GILocalHumanOpponent mOpponents[kMaxOpponents];
    int mNumOpponents = 0;
    unsigned int mNextOfflineId = 1;
};
