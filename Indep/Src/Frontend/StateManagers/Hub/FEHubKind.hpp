#pragma once
// The kind of the race day being played, as the hub root and the hub flow
// each keep it: read from the data layer when either is made.

struct FEHubKind {
    // The hub's kind flags, its player count (one or two: it indexes
    // two-player arrays) and whether the stay began at car select.
    void ReadHubKind();

    bool mEnteredFromCarSelect = false;
    bool mIsCustomHub = false;
    bool mIsCareerHub = false;
    bool mIsChallengeHub = false;
    bool mIsShowdownHub = false;
    bool mIsFreeStyleHub = false;
    bool mIsSplitScreenHub = false;
    bool mIsKingHub = false;
    int mNumPlayers = 1;
};
