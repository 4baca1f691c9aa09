#pragma once
// The post-race flows: which kind the front-end manager builds after a race.

class FEPostRaceStateManager {
public:
    enum eFEPostRaceType {
        FirstPlayableFlow = 0,
        NormalFlow = 1,
        SeriesFlow = 2,
        MatchupFlow = 3,
        SplitScreenFlow = 4,
        OnlineFlow = 5,
        Spectator = 6,
        PracticeFlow = 7,
        DemoFlow = 8,
        NUM_TYPES = 9,
    };
};
