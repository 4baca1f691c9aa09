#pragma once
// One racer of the running race: its state, flags, ranking, statistics and
// timers, followed every tick from its car.

#include <cstdint>

#include "Gameplay/GTimer.hpp"
#include "Misc/DriftScoring.hpp"
#include "Sim/common/SimHandles.hpp"
#include "UMath/UMath.hpp"

class GCharacter;
class GIOpponent;
class GRuntimeInstance;
class GTrigger;
class IPlayer;
class ISimable;
class IVehicle;

struct GArbitratedRacerStats {
    int mFinishReason = 0;
    float mPointTotal = 0.0f;
    float mRaceTime = 0.0f;
    int32_t mLapsCompleted = 0;
    float mTopSpeed = 0.0f;
    float mAvgSpeed = 0.0f;
    float mBestLapTime = -1.0f;
    float mPoundsNOSUsed = 0.0f;
    float mBestSectorPoints = 0.0f;
    float mCheckpointTopSpeeds[16] = {};
    float mRaceResult = 0.0f;
    float mAccumulatedCheckpointSpeeds = 0.0f;
    float mDragWheelieDistance = 0.0f;
};

struct GLocalRacerStats {
    float mPctRaceComplete = 0.0f;
    float mPctLapComplete = 0.0f;
    float mPctRaceCompleteHighWaterMark = 0.0f;
    int32_t mCheckpointsHitThisLap = 0;
    float mTimeRemainingToBooth[16] = {};
    float mDistToNextCheckpoint = 0.0f;
    float mDistanceDriven = 0.0f;
    float mDeltaXP = 0.0f;
    float mTimeFacingWrongWay = 0.0f;
    float mPercentTimes[100] = {};
    bool mFinishedBackwards = false;
    int32_t mSkillLevel = 0;
    float mCurrentAirTime = 0.0f;
    float mLastLapTime = -1.0f;
    float mTimeCrossedLastCheck = 0.0f;
    float mTotalUpdateTime = 0.0f;
    float mHandicap = 0.0f;
    float mDriftFactor = 1.0f;
    bool mDominatedSectorShootout = false;
    int32_t mSpeedTrapsCrossed = 0;
    float mSpeedTrapSpeed[16] = {};
    int32_t mSpeedTrapPosition[16] = {};
    float mFinishingSpeed = 0.0f;
    float mSpeedBreakerTime = 0.0f;
    int32_t mNumPerfectShifts = 0;
    int32_t mNumTrafficCarsHit = 0;
    float mZeroToSixtyTime = 0.0f;
    float mZeroToHundredTime = 0.0f;
    float mSeventyToHundredFiftyTime = 0.0f;
    float mSixtyFeetTime = 0.0f;
    float mQuarterMileTime = 0.0f;
    float mEighthMileTime = 0.0f;
    float mReactionTime = 0.0f;
    float mSplitTimes[4] = {};
    int32_t mSplitRankings[4] = {};
    float mLongestAirTime = 0.0f;
    int32_t mTollboothsCrossed = 0;
    int32_t mNumRaceBreakersActivated = 0;
    uint32_t mRacerGroup = 0;
    float mLastRollOverTime = 0.0f;
    int32_t mPotentialTargetPoints = 0;
    float mDistanceToStartLine = 0.0f;
    float mSectorDynamicTargetTime[4] = {};
};

struct GRacerStats {
    GArbitratedRacerStats mArbitrated;
    GLocalRacerStats mLocal;
};

class GRacerInfo : public GElapsedCallback {
public:
    // One racer's result of a heat, handed to the race-day event.
    struct GRacerHeatStats {
        int32_t mRanking = 0;
        int32_t mPlayerIndex = -1;
        uint8_t mGroup = 0;
        float mResult = 0.0f;
        float mPoints = 0.0f;
        float mRaceTime = 0.0f;
        int32_t mReason = 0;
    };
    struct GRacerPoints {
        int32_t mRankingPoints = 0;
        int32_t mDamagePoints = 0;
        int32_t mEventBonus = 0;
    };
    enum State {
        kState_None = 0,
        kState_Initial = 1,
        kState_NIS = 2,
        kState_PreStaging = 3,
        kState_Staging = 4,
        kState_PostStaging = 5,
        kState_Handicap = 6,
        kState_Countdown = 7,
        kState_Racing = 8,
        kState_RaceOver = 9,
        kState_Spectate = 10,
        kState_Done = 11,
    };
    enum RacerStateFlag {
        kFlag_ClearAll = 0,
        kFlag_DisableCountdown = 2,
        kFlag_Crashing = 4,
        kFlag_CameraDetached = 256,
        kFlag_ControllingAI = 2048,
        kFlag_StartedRace = 4096,
        kFlag_RaceInit = 4096,
    };
    enum FinishReason {
        kReason_Unknown = 0,
        kReason_Completed = 2,
        kReason_CrossedFinish = 6,
        kReason_DidNotFinish = 10,
        kReason_KnockedOut = 26,
        kReason_Totalled = 42,
        kReason_EngineBlown = 74,
        kReason_Busted = 138,
        kReason_ChallengeCompleted = 258,
        kReason_Disconnected = 522,
        kReason_FalseStart = 1034,
    };
    enum RecordingState { kRecording_Reset = 0, kRecording_Recording = 1, kRecording_Done = 2 };

    static constexpr int kNameSize = 32;
    static constexpr int kMaxTraps = 16;
    static constexpr int kMaxSectors = 4;

    GRacerInfo();
    ~GRacerInfo() override;
    void Elapsed(GCallbackTimer *timer) override;

    // Set-up.
    void ClearAll();
    void Reset();
    void SetSimable(ISimable *simable);
    void SetOpponent(GIOpponent *opponent) { mOpponent = opponent; }
    void SetIndex(int index) { mIndex = index; }
    void SetGameCharacter(GCharacter *character) { mGameCharacter = character; }
    void SetName(const char *name);
    // In a career race, the localised name of the racer's character; false
    // when the race or the character gives none.
    bool ChooseRacerName();
    // A random localised racer name no other racer has, or a numbered debug name.
    void ChooseRandomName();
    void SetGroupName(const char *name);
    void SetRanking(int ranking);
    void AddToPointTotal(float points);

    // State and messages.
    State GetState() const { return mState; }
    void SetState(State s);
    void SetFinishReason(int reason);
    int GetFinishReason() const { return mStats.mArbitrated.mFinishReason; }
    // True when every bit of the reason is set; a reason of 0 only for an unfinished racer.
    bool IsFinishReason(int reason) const { return (mStats.mArbitrated.mFinishReason & reason) == reason; }
    bool HasFinishReason() const { return IsFinishReason(kReason_Completed); }
    bool GetIsStillRacing() const { return mStats.mArbitrated.mFinishReason == kReason_Unknown; }
    bool IsFinishedRacing() const { return HasFinishReason(); }
    bool GetDidDisconnect() const { return IsFinishReason(kReason_Disconnected); }
    bool GetIsKnockedOut() const { return IsFinishReason(kReason_KnockedOut); }

    // Flags.
    bool IsFlagSet(unsigned int mask) const { return (mFlags & mask) != 0; }
    void SetFlag(unsigned int f) { mFlags |= f; }
    void SetFlag(unsigned int f, bool on) { on ? SetFlag(f) : ClearFlag(f); }
    void ClearFlag(unsigned int f) { mFlags &= ~f; }
    void DetachCamera() { SetFlag(kFlag_CameraDetached); }
    void ReattachCamera() { ClearFlag(kFlag_CameraDetached); }
    void SetCountdownDisabled(bool on) { SetFlag(kFlag_DisableCountdown, on); }
    bool IsCountdownDisabled() const { return IsFlagSet(kFlag_DisableCountdown); }

    // Staging and start.
    void EnterStaging();
    void ExitStaging();
    void SetStaging(bool staging);
    void Launch();
    void StartRace();
    void CheckForFalseStart();

    // Laps, checkpoints, splits, traps.
    void StartLap(int lap);
    void StartCheckpoint(int checkpoint);
    void CheckpointReached(int checkpoint);
    // Sends the racer's AI to the trigger next (null: the goal stays).
    void SetNextGoal(GTrigger *trigger);
    void StartingLineCrossed() {}
    void HitRouteTrigger(int, int) {}
    void UpdateSplits();
    void NotifySpeedTrapTriggered(int trap, float speed);
    void NotifyTollboothCrossed(float timeRemaining);
    float GetBestCheckpointSpeed() const;
    int GetNumTopSpeedCheckpointsWon() const;

    // Sectors.
    void StartSectorTimer(float targetTime);
    void StopSectorTimer();
    void StartSectorTimerForSector(int sector);
    float GetSectorTimeLeft() const;
    float GetSectorPointsAtStake() const;
    void SetForBestSector(float points);
    void SetSectorPoints(float points) { mStats.mArbitrated.mPointTotal = points; }
    float GetSectorDynamicTargetTime(int sector) const;
    float GetSectorDynamicTargetTimeBaseOne(int sector) const;
    void SetSectorDynamicTargetTime(int sector, float t);
    int GetSectorsClaimed() const;
    float GetRacerSectorPercent() const;
    // The lap times the computer drivers' estimator gives this car on the
    // running race; its sector times become the sector target times.
    void EstimateRacerLapTimes();
    float GetFirstLapTimeEstimate() const { return mFirstLapTimeEstimate; }
    float GetSubsequentLapTimesEstimate() const { return mSubsequentLapTimesEstimate; }

    // Vehicle control.
    void EnableDamage(bool on);
    void RaceOver();
    void BlockInput(bool block);
    void ForceStop();
    void ForceCoast();
    void EndForceStop();
    void EnableCollisions();
    void DisableCollisions();
    // The computer drives the car (or gives it back); when it takes over it
    // heads for the racer's current goal.
    void EnableAiControl(bool on);
    void StartCountdown();
    // The start, its speed and heat, for a restart from the grid.
    void SaveStartPosition();
    // The saved start handed to the racer's driver, which puts the car there.
    void RestoreStartPosition();
    void RestoreStartSpeed();
    // A local human's car goes back to the last road position it had.
    void ResetToRoad();
    // A start placed by the scripts: the one a restart comes back to.
    void ForceStartPosition(const UMath::Vector3 &position, const UMath::Vector3 &direction) {
        mSavedPosition = position;
        mSavedDirection = direction;
    }
    void StartExtrapolation() {}
    void StopExtrapolation() {}
    void ShowModel(bool show);
    UMath::Vector3 GetPosition() const;
    float CalcAverageSpeed() const;
    void TotalVehicle();
    void BlowEngine();
    // Where a wrecked car is put back: its road point, facing along the road.
    void SaveCrashPosition();
    const UMath::Vector3 &GetCrashPosition() const { return mCrashPosition; }
    const UMath::Vector3 &GetCrashDirection() const { return mCrashDirection; }

    // Finishing and results.
    using FinishResolver = int (GRacerInfo::*)(int reason);
    enum ResolverTable { kResolve_Extrapolate = 0, kResolve_NoFinish = 1 };
    // The same for every record: kept once for the class.
    static const FinishResolver mExtrapolateFinishFuncs[4];
    static const FinishResolver mNoFinishFuncs[4];
    void FinishRace(int reason);
    void ExtrapolateFinish();
    int ResolveRace(ResolverTable table, int reason);
    int ExtrapolateTime(int reason);
    int ExtrapolateDragTime(int reason);
    int ExtrapolateDragWheelie(int reason);
    int ExtrapolateDriftPoints(int reason);
    int ZeroTime(int reason);
    int ZeroDragTime(int reason);
    int ZeroDragWheelie(int reason);
    int ZeroDriftPoints(int reason);
    void KnockOut();
    void ChallengeComplete();
    void StoreRaceResults();
    void PrePassStatistics();
    void FinalizeStatistics();
    void CalculateStatistics();
    void StoreStatistics();
    // The finish time set by a resolver: the race timer stands at it.
    void SetRaceTime(float t) { mRaceTimer.Reset(t); }
    float GetPctRaceComplete() const { return mStats.mLocal.mPctRaceComplete; }

    // Named timer.
    bool SetTimer(const char *name, float seconds);
    void KillTimer(const char *name);
    void StopTimers();

    // Queries.
    ISimable *GetSimable() const;
    HSIMABLE GetSimableHandle() const { return mhSimable; }
    GCharacter *GetGameCharacter() const { return mGameCharacter; }
    GIOpponent *GetOpponent() const { return mOpponent; }
    IPlayer *GetPlayer() const;
    bool GetIsLocalRacer() const;
    bool GetIsHuman() const;
    bool GetIsLocalPlayer() const;
    int GetHudRanking() const;
    float GetHudPctRaceComplete() const { return mStats.mLocal.mPctRaceComplete; }
    bool IsPctRaceCompleteBelowHighWaterMark() const;
    int GetIndex() const { return mIndex; }
    const char *GetName() const { return mName; }
    const char *GetGroupName() const { return mGroupName; }
    int GetRanking() const { return mRanking; }
    int GetAiRanking() const { return mAiRanking; }
    int GetLapsCompleted() const { return mStats.mArbitrated.mLapsCompleted; }
    float GetRaceTime() const { return mRaceTimer.GetTime(); }
    void ResetRaceTimer() { mRaceTimer.Reset(0.0f); }
    void SetDistDriven(float d) { mStats.mLocal.mDistanceDriven = d; }
    void SetHandicap(float h) { mStats.mLocal.mHandicap += h; }
    float GetHandicap() const { return mStats.mLocal.mHandicap; }
    DriftScoring &GetDriftScoring() { return mDriftScoring; }

    // The per-tick step, and what it measures.
    void Update(float dT);
    void UpdatePctComplete();
    float CalcDistToNextCheck(float raceDistance, int *checkpointIndex) const;
    void UpdateResetPosition();

    // The ranking rule's view of two racers: non-finishers last.
    using RacerCompareFP = bool (*)(const GRacerInfo &a, const GRacerInfo &b);
    bool IsBehind(const GRacerInfo &other, RacerCompareFP inFront) const;

    State mState = kState_Initial;
    unsigned int mFlags = 0;
    GIOpponent *mOpponent = nullptr;
    HSIMABLE mhSimable{};
    GCharacter *mGameCharacter = nullptr;
    char mName[kNameSize] = "";
    char mGroupName[kNameSize] = "";
    int32_t mIndex = -1;
    int32_t mRanking = 0;
    int32_t mRankChange = 0;
    int32_t mAiRanking = 0;
    GRacerStats mStats;
    GTimer mRaceTimer, mLapTimer, mCheckTimer, mCrashTimer, mPostCrashTimer, mSectorTimer;
    GCallbackTimer mTimers[1];
    float mSectorTargetTime = 0.0f;
    RecordingState mRecording70To150 = kRecording_Reset;
    float mCurrent70To150 = 0.0f;
    UMath::Vector3 mSavedPosition{0, 0, 0};
    float mSavedHeatLevel = 0.0f;
    UMath::Vector3 mSavedDirection{0, 0, 0};
    float mSavedSpeed = 0.0f;
    UMath::Vector3 mCrashPosition{0, 0, 0};
    UMath::Vector3 mCrashDirection{0, 0, 1};
    bool mCarIsInWheelie = false;
    bool mCarHasWheelied = false;
    UMath::Vector3 mDragWheelieLastPosition{0, 0, 0};
    DriftScoring mDriftScoring;
    bool mOffRoad = false;
    UMath::Vector3 mLastOnRoadPosition{0, 0, 0};
    UMath::Vector3 mLastOnRoadDirection{0, 0, 0};
    float mFirstLapTimeEstimate = 0.0f;
    // The flasher's event keeps a pointer to its text: they live here.
    char mTotalledText[64] = "";
    char mWheelieText[128] = "";
    float mSubsequentLapTimesEstimate = 0.0f;
    uint32_t mCurrentGoal = 0;

private:
    IVehicle *GetVehicle() const;
    void UpdateWheelie(ISimable &simable, IVehicle *vehicle);
};

// Whether only the first wheelie of a drag wheelie run counts.
extern int Tweak_DragWheelieOnlyCountFirstWheelie;
// Whether racers measure their completion from the road navigator.
extern int bEnableDAT;

static_assert(sizeof(GRacerInfo::GRacerHeatStats) == 28);
static_assert(sizeof(GRacerInfo::GRacerPoints) == 12);
