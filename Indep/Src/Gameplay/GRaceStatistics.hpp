#pragma once
// The per-race records of the player's results: one 28-byte record per race
// that was ever looked at (flags, best points, the best results of the
// race's kind). Saved whole as the memory card's "RaceData" record.

#include <cstdint>

#include "Gameplay/GRaceParameters.hpp"

class GIOpponent;
class GRacerInfo;

struct GSpeedClassSaveData {
    float mBestTime;
    float mAverageSpeed;
};
struct GSpeedTopSpeedSaveData {
    float mBestTotalSpeed;
    int32_t mBestCheckpointsWon;
    float mHighestSpeed;
};
struct GGripCircuitSaveData {
    float mBestTime;
    float mBestLapTime;
};
struct GGripSectorShootoutSaveData {
    int32_t mBestSectorPoints;
    int32_t mBestSectorsClaimed;
    int32_t mBestSectorScore;
};
struct GGripTimeAttackSaveData {
    float mBestLapTime;
};
struct GDragDragSaveData {
    float mBestTime;
    float mBestReactionTime;
    float mBestZeroSixtyTime;
};
struct GDragWheelieSaveData {
    float mLongestWheelie;
    float mLongestSingleWheelie;
    float mHighestWheelieAngle;
};
struct GDriftSoloSaveData {
    int32_t mBestDriftPoint;
    int32_t mBestChainedDrifts;
    int32_t mBestMultiplier;
};
struct GDriftTandemSaveData {
    int32_t mBestLeaderScore;
    int32_t mBestFollowerScore;
    int32_t mNumTimesFinishedbeforeLeader;
};

union GHighScoresUnion {
    uint8_t mBytes[12];
    GSpeedClassSaveData mSpeedClassData;
    GSpeedTopSpeedSaveData mSpeedTopSpeedData;
    GGripCircuitSaveData mGripCircuitData;
    GGripSectorShootoutSaveData mGripSectorShootoutData;
    GGripTimeAttackSaveData mGripTimeAttackData;
    GDragDragSaveData mDragDragData;
    GDragWheelieSaveData mDragWheelieData;
    GDriftSoloSaveData mDriftSoloData;
    GDriftTandemSaveData mDriftTandemData;
};
static_assert(sizeof(GHighScoresUnion) == 12);

struct GRaceSaveInfo {
    uint32_t mRaceHash; // 0: a free record
    uint32_t mFlags;
    uint32_t mPoints;
    GHighScoresUnion mHighScores;
    udecfix16 mTopSpeed;
    udecfix16 mAverageSpeed;
};
static_assert(sizeof(GRaceSaveInfo) == 28);

class GRaceStatistics {
public:
    enum ScoreFlags : uint32_t {
        kCompleted_None = 0,
        kCompleted_ContextQuickRace = 1,
        kCompleted_ContextCareer = 2,
        kCompleted_ContextAny = 3,
        kUnlocked_QuickRace = 4,
        kUnlocked_Career = 8,
        kUnlocked_Online = 16,
        kNewly_Completed = 32,
        kRecord_Broken = 64,
    };

    static GRaceStatistics *mObj;
    // Builds the table for the race database's static races; once.
    static void Init();
    static void Shutdown();
    static GRaceStatistics *Get() { return mObj; }
    static bool Exists() { return mObj != nullptr; }

    explicit GRaceStatistics(unsigned int count);
    ~GRaceStatistics();
    GRaceStatistics(const GRaceStatistics &) = delete;
    GRaceStatistics &operator=(const GRaceStatistics &) = delete;

    // Zeroes the table, then gives the races their first unlocks.
    void Reset();
    // Clears the race's record but its hash, so records stay without gaps.
    void Reset(uint32_t hash);
    // The race's record, made when missing; null for hash 0 or a full table.
    GRaceSaveInfo *GetScoreInfo(uint32_t hash);
    bool GetRaceData(uint32_t hash, GRaceSaveInfo &out);
    // Keeps the best speeds and results of the race's kind.
    void Update(uint32_t hash, const GRacerInfo *racer);
    // Keeps the best event points: 0, 1 when the track record was beaten,
    // 2 when the player's own better best was.
    int Update(uint32_t hash, GIOpponent *opponent);
    void SetComplete(uint32_t hash, GRace::Context context);
    uint32_t GetBestScore(uint32_t hash);
    bool CheckRaceScoreFlags(uint32_t hash, uint32_t flags);
    void ClearNewlyCompleted(uint32_t hash);

    unsigned int GetSaveSize() const { return mRaceCount * sizeof(GRaceSaveInfo); }
    unsigned int Save(unsigned char *&buffer, unsigned int size);
    void Load(unsigned char *&buffer, unsigned int count);
    // A stored table of `size` bytes: taken only when it is exactly as large
    // as this table; otherwise false with the problem, and nothing changes.
    bool LoadImage(const void *bytes, unsigned int size, const char *&problem);

    GRaceSaveInfo *mRaceScoreInfo;
    unsigned int mRaceCount;
};

// The unlock flags kept in the race records; only type 0 exists.
class GUnlockSystem {
public:
    static bool IsUnlocked(uint32_t hash, int type, GRace::Context context);
    static bool IsExcluded(uint32_t hash, int type, GRace::Context context);
    static void Unlock(uint32_t hash, int type, GRace::Context context);
    static void ResetDefaultUnlocks(int type);
};

class GUnlockRace {
public:
    static void Unlock(uint32_t hash) { GUnlockSystem::Unlock(hash, 0, GRace::kRaceContext_QuickRace); }
    static void Unlock(const GRaceParameters *race);
    static bool IsUnlocked(uint32_t hash, GRace::Context context) {
        return GUnlockSystem::IsUnlocked(hash, 0, context);
    }
};

// Tells every statistics keeper of a moment of the race; none run with SkipFE.
class GStatsHelpers {
public:
    static void UpdatePreRaceStats();
    static void UpdatePostRaceStats();
    static void UpdatePostHubEventStats();
    static void UpdateStats(int type);
};
