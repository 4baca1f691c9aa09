#pragma once
// The per-race records of the player's results: one 28-byte record per race
// that was ever looked at (flags, best points, the best results of the
// race's kind). Saved whole as the memory card's "RaceData" record.

#include <cstdint>

#include "Gameplay/GRaceParameters.hpp"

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
    // Room beyond the static races for races made at run time.
    static constexpr unsigned int kExtraRaces = 40;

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

    void Reset();
    // The race's record, made when missing; null for hash 0 or a full table.
    GRaceSaveInfo *GetScoreInfo(uint32_t hash);
    bool GetRaceData(uint32_t hash, GRaceSaveInfo &out);

    unsigned int GetSaveSize() const { return mRaceCount * sizeof(GRaceSaveInfo); }
    unsigned int Save(unsigned char *&buffer, unsigned int size);
    void Load(unsigned char *&buffer, unsigned int count);
    // A stored table of `size` bytes: taken only when it is exactly as large
    // as this table; otherwise false with the problem, and nothing changes.
    bool LoadImage(const void *bytes, unsigned int size, const char *&problem);

    GRaceSaveInfo *mRaceScoreInfo;
    unsigned int mRaceCount;
};
