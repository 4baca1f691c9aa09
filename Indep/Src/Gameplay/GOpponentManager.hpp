#pragma once
// The opponents of the race being set up.

class GOpponentManager {
public:
    // Whether the race's king opponent is present; set by the career when it sets up the race.
    static bool IsKingPresent() { return sKingPresent; }
    static bool sKingPresent;

    static GOpponentManager *sOpponentManager;
    // No opponents exist until the gameplay runtime makes them.
    void RemoveAllOpponents() { ++mRemoveAllCount; }
    int mRemoveAllCount = 0;
};
