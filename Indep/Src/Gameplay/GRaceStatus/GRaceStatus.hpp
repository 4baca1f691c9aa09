#pragma once
// The race status: the single record of the race being run (or of free
// roaming between races). It owns the four racer records, runs the race
// clock and the time limit, ranks the racers and knows the race route.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GPresentationController.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"
#include "Gameplay/GTimer.hpp"
#include "Interfaces/Simables/IVehicle.hpp"
#include "UCOM/UCOM.hpp"

class GActivity;
class GIOpponent;
class GMarker;
class GRaceBin;
class GRuntimeInstance;
namespace Attrib::Gen {
class gameplay;
}
class GTrigger;
class ISimable;
class AcidEffect;
class WorldModel;
struct NavCookie;
class WRoadNav;

// One path between two route points.
struct RaceLeg {
    static constexpr int kMaxSegments = 510;
    unsigned short Segments[kMaxSegments];
    signed char ShortcutNumber = -1;
    int NumSegments = 0;
    int WhichNode = 0;
    float SegParam = 0.0f;
    float Length = 0.0f;
    std::set<short> Roads;
    bool operator<(const RaceLeg &o) const { return Length < o.Length; }
};

namespace GRace {
// Race distance of a road position; each writes 0 and answers false when it has none.
bool GetRaceDistance(float &out, short segment, float fraction, unsigned char nodeInd);
bool GetRaceDistanceAtNav(float &out, const WRoadNav *nav);
bool GetRaceDistanceAtNavCookie(float &out, const NavCookie *cookie);
bool GetRaceDistanceAtPoint(float &out, const UMath::Vector3 &point);
float SignedDistanceToPlane(const UMath::Vector3 &p, const UMath::Vector3 &q, const UMath::Vector3 &n);
float DistanceToPlane(const UMath::Vector3 &p, const UMath::Vector3 &q, const UMath::Vector3 &n);
// Seconds b is behind a (out > 0); false when no gap can be told.
bool EstimateTimeAhead(float &out, const GRacerInfo *a, const GRacerInfo *b);
// How the race's kind has its cars driven.
DriverStyle RaceDriverStyle(const GRaceParameters *race);
} // namespace GRace

class GRaceStatus : public UCOM::Object, public IVehicleCache, public ISelectionSet {
public:
    enum eAdaptiveGainReason {
        kAdaptiveGain_FromEngineBlown = 0,
        kAdaptiveGain_FromVehicleDestroyed = 1,
        kAdaptiveGain_FromFinalizeRace = 2,
        kAdaptiveGain_FromRacerKOed = 3,
        kAdaptiveGain_FromRacerFinished = 4,
        kAdaptiveGain_FromRestart = 5,
    };
    enum ePlayMode {
        kPlayMode_Roaming = 0,
        kPlayMode_Racing = 1,
    };
    using PlayMode = ePlayMode;
    enum FinishType { kFinish_Extrapolate = 0, kFinish_Disqualify = 1, kFinish_HurryUp = 2 };
    enum { kWho_Human = 1, kWho_AI = 2 };
    enum RouteFlags : unsigned int {
        kRoute_NoPath = 1,
        kRoute_ClosingShortcut = 2,
        kRoute_NonRaceShortcut = 8,
    };

    static constexpr int kMaxRacers = 4;
    static constexpr int kMaxLaps = 10;
    static constexpr int kMaxCheckpoints = 16;
    static constexpr int kMaxRaceSegments = 18;
    static constexpr int kMaxShortcuts = 32;
    static constexpr int kMaxSpeedTraps = 16;
    static constexpr int kMaxSectors = 4;
    static constexpr int kNumVariants = 11;

    static GRaceStatus *fObj;
    // The race status of the gameplay runtime; Shutdown deletes the one Init made.
    static void Init();
    static void Shutdown();
    static bool Exists() { return fObj != nullptr; }
    static GRaceStatus &Get() { return *fObj; }

    GRaceStatus();
    ~GRaceStatus() override;
    GRaceStatus(const GRaceStatus &) = delete;
    GRaceStatus &operator=(const GRaceStatus &) = delete;

    // Vehicle cache.
    const char *GetCacheName() const override { return "GRaceStatus"; }
    eVehicleCacheResult OnQueryVehicleCache(const IVehicle *vehicle,
                                            const IVehicleCache *cache) const override;
    void OnRemovedVehicleCache(IVehicle *) override {}
    // Selection sets.
    void GetEnabledSelectionSets(GPresentationController &controller, SelectionSetHashList &list,
                                 bool forRace) override;

    // Context.
    void EnterBin(unsigned int binNumber);
    void SetRaceActivity(GActivity *activity);
    void SetRaceParameters(const GRaceParameters *parms) { mRaceParms = parms; }
    void SetRaceContext(GRace::Context c) { mRaceContext = c; }
    GRace::Context GetRaceContext() const { return mRaceContext; }
    ePlayMode GetPlayMode() const { return mPlayMode; }
    void DoEventOverCleanup() { mRaceParms = nullptr; }
    const GRaceParameters *GetRaceParameters() const { return mRaceParms; }
    GRaceBin *GetCurrentBin() const { return mRaceBin; }
    int GetRaceBehaviour() const;
    void SetRoaming();
    void SetRacing();
    // The statistics keepers' after-race step.
    void UpdatePostRaceStats();
    bool NotifyScriptWhenLoaded() { return mScriptWaitingForLoad = true; }
    bool SetWaitForMusicTransition() { return mWaitForMusicTransition = true; }
    bool EnterSuddenDeath() { return mSuddenDeathMode = true; }
    void SetIsRestartAllowed(bool on) { mRestartAllowed = on; }
    void SetHasBeenWon(bool on) { mHasBeenWon = on; }
    void SetActivelyRacing(bool on) { mActivelyRacing = on; }
    void SetTaskTime(float t) { mTaskTime = t; }
    void SetIsLoading(bool on) { mIsLoading = on; }
    void SetHandicap(float h) { mRaceHandicap = h; }
    int GetNumRacers() const { return mRacerCount; }
    // The running race's type; -1 outside races or without parameters.
    static int GetRaceType();
    // Loads the recorded racing line of the race's track layout; drops it.
    void SetupAIRaceLine();
    void ShutdownAIRaceLine();
    bool GetHasBeenWon() const { return mHasBeenWon; }
    bool GetIsRestartAllowed() const { return mRestartAllowed; }
    bool GetIsSuddenDeath() const { return mSuddenDeathMode; }
    bool GetActivelyRacing() const { return mActivelyRacing; }
    // Whether the race's end has been announced since the race began.
    bool GetRaceFinishedSent() const { return mRaceFinishedSent; }
    void SetRaceFinishedSent() { mRaceFinishedSent = true; }
    float GetTaskTime() const { return mTaskTime; }
    bool GetIsScriptWaitingForLoading() const { return mScriptWaitingForLoad; }
    void WarpWhenInFreeRoam(uint32_t key) { mWarpWhenInFreeRoam = key; }
    void SetTrafficDensity(int density) { mTrafficDensity = density; }
    int GetTrafficDensity() const { return mTrafficDensity; }
    void SetTrafficPattern(uint32_t pattern) { mTrafficPattern = pattern; }
    uint32_t GetTrafficPattern() const { return mTrafficPattern; }
    void ClearTrafficPattern() { mTrafficPattern = 0; }
    const UMath::Vector3 &GetSavedEngagePos() const { return mSavedEngagePos; }
    void SetSavedEngagePos(const UMath::Vector3 &position) { mSavedEngagePos = position; }
    float GetStartTimeOfBestLap() const { return mStartTimeOfBestLap; }
    void SetStartTimeOfBestLap(float time) { mStartTimeOfBestLap = time; }
    bool RefreshBinAfterRace() const { return mRefreshBinAfterRace; }

    // Racers. Indices outside the racers in use give null.
    GRacerInfo *GetRacerInfo(int index);
    const GRacerInfo *GetRacerInfo(int index) const;
    GRacerInfo *GetRacerInfoByIndex(int index) { return GetRacerInfo(index); }
    GRacerInfo *GetRacerInfoByOpponentId(unsigned int id);
    GRacerInfo *GetRacerInfo(const ISimable *simable);
    int GetRacerIndex(const ISimable *simable) const;
    // Null, through the assertion handler, when the four records are in use.
    GRacerInfo *AddSimablePlayer(ISimable *simable);
    GRacerInfo *AddRacer(GRuntimeInstance *instance);
    void ClearRacers();
    // The opponents' cars on the start grid, in grid order.
    void PlaceGrid(const GMarker *trackLayout);

    // Preparation: the race's opponents, topped up with computer drivers, on
    // the grid with their cars; cleaned up after the race.
    void Prepare();
    void FillGridWithAI(bool single);
    void AddOpponentsToRace();
    void AddOpponent(GIOpponent *o);
    void ClearOpponents() { mOpponents.clear(); }
    int NumOpponents() const { return static_cast<int>(mOpponents.size()); }
    void SortOpponentsForGrid();
    void EnumerateOpponents(void (*fn)(unsigned int id, void *ctx), void *ctx, bool pump);
    void UpdateOpponentVisibilityForTournament();
    int GetHeatGroup(const GIOpponent *o) const;
    void SetRacerHandicaps();
    void Cleanup();
    void DoDDayRaceResetDamageCleanup();
    void ResetDamageOnAllOpponents(bool store);
    float GetAveragePlayerPerformance() const;
    void SetDriftScoringFactorBasedOnPerformance();
    // A float of the opponent car's vehicle records 3 and 4, blended by where
    // its performance lies between its minimum and maximum; 0 where absent.
    static float BlendCarRecords(const GIOpponent *o, uint32_t key);
    GRacerInfo *GetRaceLeader();
    GRacerInfo *GetWinningPlayerInfo();
    bool GetPlayerWon();
    int GetNumVisibleRacers();
    void EnableDamage(bool on);
    // Adaptive difficulty and computer racers' target times.
    virtual void UpdateAdaptiveDifficulty(eAdaptiveGainReason reason, const ISimable *simable);
    void SyncronizeAdaptiveBonus();
    float GetAdaptiveDifficutly() const;
    void MakeDefaultCatchUpData();
    void MakeCatchUpData();
    void ParseCatchUpData(const char *skill, const char *spread);
    // Parses a curve text into at most max values (more are resampled); the count.
    static int ParseArray(const char *text, float *out, int max);
    void SetTargetTimesForAllRacers();
    // Prints the race's route and each racer's target time as the race starts.
    void ReportRaceStart() const;
    void GetDelta(const Attrib::Gen::gameplay *hub, const GIOpponent *opponent, float &minDelta,
                  float &maxDelta) const;
    void CheckForModeOverride(const GIOpponent *opponent, float &shift) const;
    void CheckForTargetTimeOverride(const GIOpponent *opponent, float &minDelta, float &maxDelta,
                                    float &shift) const;
    // The opponent's target-time delta in percent: its hub pair blended by its
    // performance position, plus the mode's shift.
    float GetTargetDelta(const GIOpponent *opponent) const;
    float TargetTimeAdjustment() const;

    // Race clock.
    void StartMasterTimer();
    void StopMasterTimer() { mRaceMasterTimer.Stop(); }
    float GetRaceTimeElapsed() const;
    float GetRaceTimeRemaining() const;
    void AwardBonusTime(float seconds);
    void ClearTimes();

    // Checkpoints.
    void ClearCheckpoints() { mCheckpoints.clear(); }
    void AddCheckpoint(GTrigger *trigger) { mCheckpoints.push_back(trigger); }
    int GetCheckpointCount() const { return static_cast<int>(mCheckpoints.size()); }
    GTrigger *GetCheckpoint(int i) const;
    GTrigger *GetNextCheckpoint() const { return mNextCheckpoint; }
    void SetNextCheckpointPos(GTrigger *trigger);
    // Takes the marker and its effect down.
    void ClearCheckpointMarker();

    // Racer states: who 1 selects humans, 2 computer racers.
    void StateOverrideAll(int s);
    void StateCatchupAll(int from, int to);
    bool StateCheckAll(int s) const;
    bool StateCheck(int s, int who) const;
    bool StateRangeCheckAny(int lo, int hi, int who) const;
    bool StateCheckAny(int s, int who) const;
    bool StateCheckAny(int s) const;
    bool StateCheckFirst(int s, int who) const;
    bool StateCheckFirst(int s) const;
    void RacerStateChanged(int oldState, int newState);

    // Finishing.
    void Finish(int finishType);
    virtual void RaceAbandoned();
    void EndStopAll();
    // Every disconnected opponent's racer is told finished.
    void FinishDisconnected();
    void FinalizeStatistics();
    void CalculateStatistics();
    void StoreStatistics();
    void ChangeToPlayerView();
    void ChangeToCinematicView();
    void PickBestShadowCarRecording() {}
    // One line per racer, best ranked first: ranking, name, finish reason
    // and race time.
    void PrintResults();

    // Presentation.
    void ShowTurnIndicator(int racerIndex, GRuntimeInstance *corner);
    void HideTurnIndicator(int racerIndex);

    // Loading.
    bool IsAudioLoading() const;
    bool IsModelsLoading() const;
    bool IsLoading() const;
    void OnLoadComplete();

    // The per-tick step.
    void Update(float dT);
    void UpdateFinishFlareVisibility();
    void ResetRaceData();

    // Route.
    void DetermineRaceLength();
    void DoDetermineRaceLength(int numCheckpoints, const UMath::Vector4 *positions,
                               const UMath::Vector4 *directions, bool looping, int numLaps,
                               bool keepShortcuts, int extendLimit, bool stopAtLimit);
    float DetermineRaceSegmentLength(const UMath::Vector4 *positions, const UMath::Vector4 *directions,
                                     int from, int to, int numCheckpoints, float startDistance,
                                     float closingLength);
    void ExtendRaceRoute(int numPoints, const UMath::Vector4 *positions, const UMath::Vector4 *directions,
                         bool forward, int limit, bool stopAtLimit);
    void SetPathDistanceAtNodes(const RaceLeg *leg, float startDistance, float lapLength);
    void SetNodeRaceDistance(unsigned short node, float d) { mRaceDistanceMap[node] = d; }
    bool GetNodeRaceDistance(unsigned short node, float *d) const;
    void ClearRaceDistanceMap() { mRaceDistanceMap.clear(); }
    float GetSegmentLength(int segment, int lap) const;
    float DATAtCheckpoint(int n) const;
    void ClearRoadNetworkRaceData();
    void ResetRuntimeShortcutData();
    void ResolveRuntimeShortcutData();
    void LinkSideRoutes();
    void UpdateRevealedShortcuts();
    int GetShortcutPair(int i) const;
    int GetSideRouteShortcutNumber(short road_id) const;
    bool IsRevealed(int i) const { return i >= 0 && i < kMaxShortcuts && mRevealedShortcuts[i]; }
    void SetRevealed(int i) {
        if (i >= 0 && i < kMaxShortcuts)
            mRevealedShortcuts[i] = 1;
    }
    bool IsSlowcut(int i) const { return i >= 0 && i < kMaxShortcuts && mSlowcuts[i]; }
    bool WasExitSegmentReachedByActivatedPathy(int i) const {
        return i >= 0 && i < kMaxShortcuts && mShortcutsExitSegmentReachedByActivatedPathy[i];
    }
    void SetExitSegmentReachedByActivatedPathy(int i) {
        if (i >= 0 && i < kMaxShortcuts)
            mShortcutsExitSegmentReachedByActivatedPathy[i] = 1;
    }
    bool WasExittedByActivatedPathy(int i) const {
        return i >= 0 && i < kMaxShortcuts && mShortcutsExittedByActivatedPathy[i];
    }
    void SetExittedByActivatedPathy(int i) {
        if (i >= 0 && i < kMaxShortcuts)
            mShortcutsExittedByActivatedPathy[i] = 1;
    }
    int GetIndexOfLastShortcutInRace() const { return mIndexOfLastShortcutInRace; }
    unsigned int GetRaceRouteFlags() const { return mRaceRouteFlags; }
    int GetNumRaceSegments() const { return mNumRaceSegments; }
    float GetRaceLength() const { return fRaceLength; }
    float GetFirstLapLength() const { return fFirstLapLength; }
    float GetSubsequentLapLength() const { return fSubsequentLapLength; }
    bool IsLoopingRace() const { return mRaceParms && mRaceParms->GetIsLoopingRace(); }
    // Checkpoints between the route's start and finish.
    int GetRouteCheckpointCount() const {
        const int n = mNumRaceSegments - (IsLoopingRace() ? 2 : 1);
        return n > 0 ? n : 0;
    }

    // Ranking, times and sectors.
    void InitRankingFuncs();
    void CalculateRankings();
    void SetLapTime(int lap, int racer, float t);
    float GetLapTime(int lap, int racer, bool cumulative) const;
    void SetCheckpointTime(int lap, int checkpoint, int racer, float t);
    float GetCheckpointTime(int lap, int checkpoint, int racer) const;
    int GetLapPosition(int lap, int racer, bool cumulative) const;
    float GetFinishTimeBehind(int racer) const;
    float GetBestLapTime(int racer) const;
    float GetRaceSpeedTrapSpeed(int trap, int racer) const;
    int GetRaceSpeedTrapPosition(int trap, int racer) const;
    float GetBestSpeedTrapSpeed(int racer) const;
    float GetRaceCheckPointTime(int checkpoint, int racer) const;
    void ClearSectorShootoutData();
    void SetNumSectors(unsigned int n);
    unsigned int GetNumSectors() const { return mNumSectors; }
    void SetSectorOwner(unsigned int sector, unsigned int racer);
    unsigned int GetSectorOwner(unsigned int index) const;
    void SetSectorTime(unsigned int sector, float t);
    float GetSectorTime(unsigned int sector) const;
    void SetSectorBestPoints(unsigned int sector, float points);
    float GetSectorBestPoints(unsigned int index) const;
    void SetSectorDistances();
    float GetSectorDistancePercent(float distance) const;
    int GetAppropriatePerformanceType() const;
    int GetAppropriateBlueprintType() const;
    GRacerInfo::RacerCompareFP GetRankingFunc(int variant) const;

    // State, in declaration order.
    GRacerInfo mRacerInfo[kMaxRacers];
    GRacerInfo *mLazyRankingInfo[kMaxRacers];
    int mRacerCount = 0;
    std::vector<unsigned int> mOpponents;
    float mRaceHandicap = 0.0f;
    bool mIsLoading = false;
    ePlayMode mPlayMode = kPlayMode_Racing;
    GRace::Context mRaceContext = GRace::kRaceContext_Career;
    const GRaceParameters *mRaceParms = nullptr;
    GRaceBin *mRaceBin = nullptr;
    GTimer mRaceMasterTimer;
    bool mPlayerPursuitInCooldown = false;
    float mBonusTime = 0.0f;
    float mTaskTime = 0.0f;
    bool mSuddenDeathMode = false;
    bool mTimeExpiredMsgSent = false;
    bool mRaceFinishedSent = false;
    // A race is being raced (not staging, not finished).
    bool mActivelyRacing = false;
    int mLastSecondTickSent = 0;
    bool mQueueBinChange = false;
    uint32_t mWarpWhenInFreeRoam = 0;
    int mNumTimeBonusCheckpoints = 0;
    bool mScriptWaitingForLoad = false;
    bool mRefreshBinAfterRace = false;
    bool mWaitForMusicTransition = false;
    // The marker shown at the next checkpoint and the effect that follows it.
    WorldModel *mCheckpointModel = nullptr;
    AcidEffect *mCheckpointEmitter = nullptr;
    std::vector<GTrigger *> mCheckpoints;
    GTrigger *mNextCheckpoint = nullptr;
    GTrigger *mEncounterFinish = nullptr;
    int mNumRaceSegments = 0;
    float mSegmentLengths[kMaxRaceSegments] = {};
    // Metres of the whole race.
    float fRaceLength = 0.0f;
    float fFirstLapLength = 0.0f;
    float fSubsequentLapLength = 0.0f;
    std::map<unsigned short, float> mRaceDistanceMap;
    unsigned char mRevealedShortcuts[kMaxShortcuts] = {};
    short mSideRoutes[kMaxShortcuts];
    unsigned char mSlowcuts[kMaxShortcuts] = {};
    int mShortcutPairs[kMaxShortcuts];
    unsigned char mShortcutsExitSegmentReachedByActivatedPathy[kMaxShortcuts] = {};
    unsigned char mShortcutsExittedByActivatedPathy[kMaxShortcuts] = {};
    int mIndexOfLastShortcutInRace = 255;
    unsigned int mRaceRouteFlags = 0;
    float mLapTimes[kMaxLaps][kMaxRacers] = {};
    float mCheckTimes[kMaxLaps][kMaxCheckpoints][kMaxRacers] = {};
    int nSpeedTraps = 0;
    GTrigger *aSpeedTraps[kMaxSpeedTraps] = {};
    float mStartTimeOfBestLap = 0.0f;
    bool mVehicleCacheLocked = false;
    int mTrafficDensity = 0;
    uint32_t mTrafficPattern = 0;
    bool mHasBeenWon = false;
    UMath::Vector3 mSavedEngagePos{0, 0, 0};
    unsigned int mFinishFlareState = 0;
    bool mRestartAllowed = true;
    bool mStatsArbitrating = false;
    GTimer mFreeRoamTimer;
    GHurryUpTimer mHurryUpTimer;
    unsigned int mSectorOwner[kMaxSectors];
    float mSectorTime[kMaxSectors] = {};
    float mSectorBestPoints[kMaxSectors] = {};
    float mSectorDistance[kMaxSectors] = {};
    unsigned int mNumSectors = 0;
    bool mMultiClassDidSetup = false;
    float mMultiClassSecondGroupDelay = 0.0f;
    GRacerInfo::RacerCompareFP mRankingFuncs[kNumVariants] = {};
    int mRecentRaceType = -1;
    // The weighted race completion of the field, kept for the finish effect.
    float fAveragePercentComplete = 0.0f;
    static constexpr int kMaxCatchUpEntries = 11;
    bool mCaluclatedAdaptiveGain = false;
    float fCatchUpIntegral = 5e-5f;
    float fCatchUpDerivative = 0.001f;
    float fCatchUpAdaptiveBonus = 0.0f;
    int nCatchUpSkillEntries = 0;
    float aCatchUpSkillData[kMaxCatchUpEntries] = {};
    int nCatchUpSpreadEntries = 0;
    float aCatchUpSpreadData[kMaxCatchUpEntries] = {};

private:
    template <class Pred> int CountRacers(int who, Pred pred) const;
    void ReportRoute(const char *problem, int value) const;
};
