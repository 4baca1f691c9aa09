#pragma once
// Commands the post-race screens run for their tables: a racer's statistics
// page, a player's rewards, class and series standings, practice lines, the
// matchup table and its kind, and which post-race flow to build. Every text
// is finished and localised; fields are cut to their size and terminated.

#include <cstdint>
#include <vector>

#include "Database/DAL/DALManager.hpp"
#include "Frontend/StateManagers/PostRace/FEPostRaceStateManager.hpp"

class GIOpponent;
class GRacerInfo;

// One row of a statistics or standings list.
struct DL_PR_PlayerStanding {
    static constexpr int kTextSize = 56;
    uint32_t mnPlayerID = 0;
    uint32_t mnRanking = 0;
    char macData0[kTextSize] = "";
    char macData1[kTextSize] = "";
    char macData2[kTextSize] = "";
};

class DL_PR_GetStatsList : public DLCommandObject {
public:
    // Fixed underlying type: a caller may pass a number outside the names.
    enum eDALUnits : int {
        UNIT_TIME = 0,
        UNIT_NUMBER = 1,
        UNIT_DISTANCE = 2,
        UNIT_FLOAT = 3,
        UNIT_PERC = 4,
        UNIT_SPEED = 5,
        UNIT_SPEED_LOC = 6,
        UNIT_SPEED_NOUNIT = 7,
        UNIT_PERCENT = 8,
        UNIT_POINTS = 9,
    };
    // What every caller's value buffer holds.
    static constexpr int kBufferSize = 32;

    DL_PR_GetStatsList() = default;
    ~DL_PR_GetStatsList() override;
    DL_PR_GetStatsList(const DL_PR_GetStatsList &) = delete;
    DL_PR_GetStatsList &operator=(const DL_PR_GetStatsList &) = delete;

    // The row's label (column 0), its empty middle (1) or its value (any
    // other); "----" outside the rows.
    const char *GetStatsData(int row, int column) const;
    int GetNumRows() const { return static_cast<int>(mDataVector.size()); }

    // The value's text in the player's units, at most size bytes with the
    // terminator; "---" for a unit without a text.
    static void FormatStatString(char *buffer, int size, float value, eDALUnits unit);
    static void FormatStatString(char *buffer, int size, int value, eDALUnits unit);

    std::vector<DL_PR_PlayerStanding *> mDataVector;
    int32_t mnPlayerID = -1;
    char macPlayerName[32] = "";

protected:
    void Execute() override;

private:
    void ClearRows();
};

class DL_PR_GetRewards : public DLCommandObject {
public:
    static constexpr int kTextSize = 64;

    DL_PR_GetRewards();

    int32_t mnPlayerIndexIn = 0;
    char macMainTitle[kTextSize];
    char macPlacementString[kTextSize];
    char macStat[3][kTextSize];
    char macRewardTitle[3][kTextSize];
    char macRewardValue[3][kTextSize];
    char macCashTitle[kTextSize];
    char macCashValue[kTextSize];
    char macYourScore[kTextSize];
    char macPlayerName[kTextSize];
    char macTargetTitle[kTextSize];
    char macTargetValue[kTextSize];
    char macResultTitle[kTextSize];
    char macResultValue[kTextSize];
    char macDifferenceValue[kTextSize];
    char macPositionDescription[kTextSize];
    char macDamageDescription[kTextSize];
    uint32_t muYourScore = 0;
    bool mbShouldHideTopLine = false;

protected:
    void Execute() override;

private:
    void SetupMainTitle(int position);
    void GetDamageString(char *buffer, GIOpponent *opponent);
    void GetBonusString(char *buffer, int position);
    void InvalidateRewards();
    void StoreFormatInformation(float result);
};

// Filled by its owner; running it changes nothing.
class DL_PR_GetStandingsList : public DLCommandObject {
public:
    DL_PR_GetStandingsList();
    ~DL_PR_GetStandingsList() override;
    DL_PR_GetStandingsList(const DL_PR_GetStandingsList &) = delete;
    DL_PR_GetStandingsList &operator=(const DL_PR_GetStandingsList &) = delete;

    DL_PR_PlayerStanding *GetStanding(unsigned int n) const;
    DL_PR_PlayerStanding *GetClassResult(int i) const;
    const char *GetSlotTitle(int i) const;

    std::vector<DL_PR_PlayerStanding *> mDataVector;
    char macMainTitle[32];
    char macPlacementString[32] = "";
    char macSlotTitle[3][32];
    DL_PR_PlayerStanding *mapClassResult[2];
    int32_t mnPlayerIndex = 0;

protected:
    void Execute() override {}
};

// One row of a series table.
struct SeriesStanding {
    static constexpr int kTextSize = 56;
    char macPlace[kTextSize] = "";
    char macName[kTextSize] = "";
    char macFinalStat[kTextSize] = "";
    char macRound1Stat[kTextSize] = "";
    char macRound2Stat[kTextSize] = "";
    char macRound3Stat[kTextSize] = "";
    uint32_t mnOpponentId = 0;
    uint32_t mnRanking = 0;
    int32_t mnPlayerSettingsIndex = 0;
};

class DL_PR_GetSeriesStandings : public DLCommandObject {
public:
    DL_PR_GetSeriesStandings() = default;
    ~DL_PR_GetSeriesStandings() override;
    DL_PR_GetSeriesStandings(const DL_PR_GetSeriesStandings &) = delete;
    DL_PR_GetSeriesStandings &operator=(const DL_PR_GetSeriesStandings &) = delete;

    SeriesStanding *GetStanding(unsigned int n) const;
    static bool SortByRanking(const SeriesStanding *a, const SeriesStanding *b);

    bool mbIsFinal = false;
    std::vector<SeriesStanding *> mDataVector;
    char macCurrentRoundName[56] = "";
    char macColumnTitle[5][56] = {};
    int32_t mnPlayer1Index = -1;
    int32_t mnPlayer2Index = -1;

protected:
    void Execute() override;

private:
    const char *GetRoundName();
    void GetOpponentName(char *buffer, int size, int id);
    void FormatRoundResult(char *buffer, int size, float score, DL_PR_GetStatsList::eDALUnits unit);
    void ClearRows();
};

class DL_PR_GetPracticeResults : public DLCommandObject {
public:
    char macResultLabel[2][32] = {};
    char macResultValue[2][32] = {};

protected:
    void Execute() override;
};

// One row of a matchup table.
struct EventMatchupResult {
    enum eRacerType {
        eType_Normal = 0,
        eType_Player1 = 1,
        eType_Player2 = 2,
        eType_Rival = 3,
        eType_Max = 4
    };
    static constexpr int kTextSize = 56;
    char macPlace[kTextSize] = "";
    char macName[kTextSize] = "";
    char macStat[kTextSize] = "";
    uint32_t mnID = 0;
    eRacerType meRacerType = eType_Normal;
};

class GetMatchupResults : public DLCommandObject {
public:
    GetMatchupResults() = default;
    ~GetMatchupResults() override;
    GetMatchupResults(const GetMatchupResults &) = delete;
    GetMatchupResults &operator=(const GetMatchupResults &) = delete;

    EventMatchupResult *GetResult(unsigned int n) const;
    static bool SortByGridNumber(const EventMatchupResult *a, const EventMatchupResult *b);

    std::vector<EventMatchupResult *> mDataVector;
    char macTableTitle1[32] = "";
    char macTableTitle2[32] = "";

protected:
    void Execute() override;

private:
    GRacerInfo *GetRacerInfo(int rankingPlusOne, int group);
    void SetupTableTitle();
    void GetStat(char *buffer, int size, GRacerInfo *racer);
    float GetTopSpeed(GRacerInfo *racer);
    EventMatchupResult::eRacerType GetRacerType(GRacerInfo *racer);
    void ClearRows();
};

class GetEventMatchupType : public DLCommandObject {
public:
    enum { kSingleTable = 0, kDragRaces = 1, kClassCircuit = 2 };
    uint32_t meType = kSingleTable;

protected:
    void Execute() override;
};

// Which post-race flow the front-end manager builds.
class GetPostRaceInfo : public DLCommandObject {
public:
    int32_t meFlowType = FEPostRaceStateManager::NormalFlow;

protected:
    void Execute() override;
};
