#pragma once
// The race-day event being run: one race raced as one to three heats by up to
// four opponents, their heat results and running totals, their points, and the
// start grid of each heat. It lives exactly as long as gameplay.

#include <cstdint>
#include <map>
#include <vector>

#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"

class GActivity;
class GIOpponent;
class GRaceParameters;

class GEvent {
public:
    static constexpr int kMaxOpponents = 4;
    static constexpr int kMaxHeats = 3;
    static constexpr int kTotalColumn = 3;

    using HeatStats = GRacerInfo::GRacerHeatStats;
    using Points = GRacerInfo::GRacerPoints;

    static void Init();
    static void Shutdown();
    static GEvent *Get() { return sInstance; }
    static bool Exists() { return sInstance != nullptr; }

    GEvent();
    ~GEvent();
    GEvent(const GEvent &) = delete;
    GEvent &operator=(const GEvent &) = delete;

    uint32_t StartEventFromKey(uint32_t raceKey, bool practice);
    uint32_t GetEventKey() const { return mEventKey; }
    void Prepare();
    void Tally();
    void Reset();
    void Cleanup();
    // Refuses a fifth opponent and one already in the event.
    void AddOpponent(GIOpponent *o);
    int GetOpponentCount() const { return static_cast<int>(mOpponents.size()); }
    const unsigned int *GetIterator() const { return mOpponents.data(); }
    const unsigned int *GetEnd() const { return mOpponents.data() + mOpponents.size(); }
    void Store(GIOpponent *o, const HeatStats *stats);
    // Column 0..3 (3: the total); null outside them or for an opponent not in the event.
    HeatStats *GetStat(GIOpponent *o, int column);
    Points *GetPoints(GIOpponent *o);
    HeatStats *GetStatToBeat();
    float GetRaceResult();
    bool IsValidHeat();
    bool IsFirstHeat() const { return mCurrentHeat == 0; }
    bool IsLastHeat() const { return mCurrentHeat == mNumHeats - 1; }
    bool IsMultiHeat() const { return mNumHeats >= 2; }
    int GetNumHeats() const { return mNumHeats; }
    int GetCurrentHeat() const { return mCurrentHeat; }
    bool IsAscending() const { return mAscending; }
    void PrepareForDDay();
    // The race of heat i; 0 past the event's heats.
    uint32_t GetRaceKey(unsigned int heat) const { return heat < mRaces.size() ? mRaces[heat] : 0; }
    // The race the event runs: the race of the event key's first heat.
    const GRaceParameters *GetRace() const;

    // Start grid.
    void AssignGridNumbers();
    void AssignGridNumber(GIOpponent *o, int grid);
    void ForcePlayerAtGridPosition();

    // Points and rewards.
    static void CalculatePoints(GIOpponent *o, Points *p, const HeatStats *s, const GRaceParameters *race);
    void BestowRewards();

    // For tests: the heat count and direction without a race database.
    void SetHeats(int numHeats, bool ascending);

private:
    void ClearOpponents();
    void SetNumHeats(int n);
    void TallyOpponent(GIOpponent *o);
    void CalculateRankings();
    void ClearGridNumbers();
    void AssignDefaultGridNumbers();
    bool AssignGridNumbersBasedOnPerformance();
    void AssignDragEventGridNumbers();
    void AssignRandomGridNumbers(bool playerFirst);
    void FindPlayerAndLeaderIndex(unsigned int &player, unsigned int &leader);
    void BestowKingsGoodies();
    int RowOf(GIOpponent *o) const;

    static inline GEvent *sInstance = nullptr;

    GActivity *mEventActivity = nullptr;
    std::vector<unsigned int> mOpponents;
    std::map<unsigned int, HeatStats *> mOpponentStats;
    std::map<unsigned int, Points *> mOpponentPoints;
    HeatStats mHeatStats[kMaxOpponents][kMaxHeats + 1];
    Points mPoints[kMaxOpponents];
    int mNumHeats = 0;
    int mCurrentHeat = -1;
    bool mAscending = true;
    uint32_t mEventKey = 0;
    // The race of each heat.
    std::vector<uint32_t> mRaces;
};
