#pragma once
// Performance matching: how far each computer car is tuned away from the local
// players' average performance, and the bounds of that target per difficulty.

#include <cstdint>

#include "Gameplay/GRaceParameters.hpp"

extern bool Tweak_ShowGridPerformance;

class GPerformanceMatchManager {
public:
    struct GPerformanceState {
        int32_t mEventMinPercent = 0;
        int32_t mEventMaxPercent = 0;
        int32_t mTuneShiftPercent = 0;
        int32_t mTuneShiftRaces = 1;
        uint32_t mMulticlassShift = 0;
        int32_t mGridPositionShiftPercent[4] = {};
        int32_t mOpponentTypeShiftPercent[4] = {};
        struct {
            int32_t min, max;
        } mHubDifficultyPercent[4] = {};
        struct {
            float min, max;
        } mClampDifficultyPerformance[4] = {};
    };

    static GPerformanceMatchManager mObj;
    static GPerformanceState &GetState() { return sState; }
    // The current race day's difficulty, Easy without one or for one outside the four.
    static int GetHubDifficulty();

    static void Init();
    void SetEventMinPercent(int32_t v) { sState.mEventMinPercent = v; }
    void SetEventMaxPercent(int32_t v) { sState.mEventMaxPercent = v; }
    void SetTuneShiftPercent(int32_t v) { sState.mTuneShiftPercent = v; }
    // Size 0 does nothing.
    void SetMulticlassGroups(const bool *groups, unsigned int size);
    // Places outside 0..3 and types outside the four get no shift; an unknown
    // difficulty reads as Easy.
    int32_t GetShift(GRace::Difficulty difficulty, GRace::OpponentType type, unsigned int place);
    void ClampPerformance(GRace::Difficulty difficulty, float &value) const;
    // Development display, off unless Tweak_ShowGridPerformance: works out the
    // players' and racers' corrected performances and shows nothing.
    void ShowGridPerformance() const;

private:
    static GPerformanceState sState;
};
