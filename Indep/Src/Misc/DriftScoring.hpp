/*
 * Declares the drift score keeper and the report it fills. DriftScoring holds a list of chains
 * whose last element is open; closed chains that scored are copied into DriftScoreReport, sorted
 * by lap and then section. Shown totals come from the report, while the current-score getters add
 * the open chain on top.
 */
#pragma once
// Points for sliding in drift races. Internal points are five times finer
// than shown ones; the scaled view maps the race's maximum score to 3000.

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "UMath/UMath.hpp"

class ISimable;
class IVehicle;

// One unbroken run of slides, which may change sides and contain short gaps.
struct DriftChainInfo {
    enum eDriftChainState { kRUNNING = 0, kHIT_A_WALL = 1, kSPAN_OUT = 2, kTIME_OUT = 3, kOFF_BOUNDS = 4 };

    // Starts with a single zero entry, so driftPoints.back() can be read and added to straight
    // away.
    DriftChainInfo() : driftPoints(1, 0u) {}

    eDriftChainState reason = kRUNNING;
    // Internal points, filled in only when the chain is closed; until then they collect in
    // driftPoints.
    uint32_t totalPoints = 0;
    // Shown points times the multiplier, the amount that counts in the report.
    uint32_t awardedPoints = 0;
    bool driftBeganInSectionEntryZone = false;
    // Section and lap at the chain's start; the report may file it under later ones.
    uint32_t sectionIndex = 0;
    uint32_t lapIndex = 0;
    // Seconds in which points were scored, so gaps within the chain are left out.
    float duration = 0.0f;
    float currentDriftDuration = 0.0f;
    float lastDriftDuration = 0.0f;
    float length = 0.0f;
    bool seamlessBonusAchieved = false;
    std::list<uint32_t> driftPoints;
};

struct DriftSectionReport {
    uint32_t sectionScore = 0;
    // Race total up to and including this section, without external points.
    uint32_t totalScoreAtThisSection = 0;
    std::vector<DriftChainInfo> driftChains;
};

struct DriftLapReport {
    uint32_t lapScore = 0;
    uint32_t totalScoreAtThisLap = 0;
    std::map<int, DriftSectionReport> driftSectionReports;
    DriftSectionReport *GetDriftSectionReport(int section);
};

struct DriftScoreReport {
    uint32_t totalPoints = 0;
    // The three pointers refer to chains inside driftLapReports. They are valid only until chains
    // are added or removed, and a copied report would still point into the original.
    const DriftChainInfo *bestDriftInDuration = nullptr;
    const DriftChainInfo *bestDriftInLength = nullptr;
    const DriftChainInfo *bestDriftInScore = nullptr;
    uint32_t averageDriftScore = 0;
    float averageDriftLength = 0.0f;
    float averageDriftDuration = 0.0f;
    uint32_t numberOfSpinOuts = 0;
    uint32_t numberOfWallsHit = 0;
    uint32_t numberOfDriftChains = 0;
    // Kept apart from the chains because Update recomputes totalPoints from zero and adds this at
    // the end.
    uint32_t externalPoints = 0;
    std::map<int, DriftLapReport> driftLapReports;

    void Reset();
    void Update();
    DriftLapReport *GetDriftLapReport(int lap);
};

class DriftScoring {
public:
    enum eDriftDirection { kNOT_DRIFTING = 0, kLEFT = 1, kRIGHT = 2 };
    enum eDriftDifficulty { kEASY = 0, kMEDIUM = 1, kHARD = 2, kVERY_HARD = 3 };
    static constexpr int kMaxSections = 4;

    DriftScoring();
    DriftScoring(const DriftScoring &) = delete;
    DriftScoring &operator=(const DriftScoring &) = delete;

    void Reset();
    static void UseSectionsInDrift(bool on) { mUseSectionsInDrift = on; }
    // Sections outside 0 to 3 are ignored.
    static void SetMaxScoreForSection(int section, int score);
    // Element 0 alone sets the scale for the whole race.
    static int GetMaxScore() { return mSectionMaxScores[0]; }
    static float GetMaxScoreScaled() { return 3000.0f; }

    void DriftSectionEntered(int section, float bonusMultiplier);
    void DriftSectionExited(int section);
    void DriftFeedbackTriggerEntered(int trigger, float percent, ISimable *simable);
    void AwardExternalPoints(uint32_t points);
    void Finalize();
    void UpdateScore(float dt, IVehicle *vehicle, bool facingWrongWay);

    uint32_t GetCurrentDriftScore() const;
    uint32_t GetCurrentDriftChainScore() const;
    uint32_t GetCurrentMultiplier() const;
    uint32_t GetLastCompletedDriftChainAwardedMultiplier() const;
    uint32_t GetTotalScore() const { return mDriftScoreReport.totalPoints; }
    // The open drift counts here without its multiplier, so the total can jump when the chain is
    // closed.
    uint32_t GetCurrentTotalScore() const { return GetCurrentDriftScore() + GetTotalScore(); }
    static float GetScaledPoints(float points);
    float GetTotalScoreScaled() const { return GetScaledPoints(static_cast<float>(GetTotalScore())); }
    float GetCurrentDriftScoreScaled() const {
        return GetScaledPoints(static_cast<float>(GetCurrentDriftScore()));
    }
    float GetCurrentTotalScoreScaled() const;
    static uint32_t GetUnscaledPoints(float scaled);
    int GetNumberOfDriftSections() const;
    uint32_t ComputeAwardedMultiplier(const DriftChainInfo &chain) const;
    const DriftScoreReport &GetReport() const { return mDriftScoreReport; }
    const std::list<DriftChainInfo> &GetChains() const { return mDriftChains; }
    bool IsEngaged() const { return mDriftScoringEngaged; }
    float GetSpinCountdown() const { return mCountDownAfterSpanOut; }

    bool mHitAWall = false;
    bool mDriftScoringEngaged = false;
    bool mFinalized = false;
    bool mInDriftSection = false;
    bool mWasDrifting = false;
    bool mWentOffTrack = false;
    bool mStayedOnTrackBonusAwarded = false;
    bool mNOSBonusAwarded = false;
    bool mHighSpeedBonusAwarded = false;
    bool mNOSWasEngaged = false;
    bool mNOSTimerStarted = false;
    int32_t mCurrentSectionIndex = 0;
    // Stays at -1 until section 0 is entered for the first time.
    int32_t mCurrentLapIndex = -1;
    eDriftDirection mDriftDirection = kNOT_DRIFTING;
    float mTimeSinceLastDirectionChange = 0.0f;
    float mCountDownAfterHitAWall = 0.0f;
    float mCountDownAfterSpanOut = 0.0f;
    float mTimeSinceDriftDisengaged = 0.0f;
    float mTimeSinceNOSWasActivated = 0.0f;
    float mCurrentSectionEntryBonusMultiplier = 0.0f;
    UMath::Vector3 mLastPosition{0, 0, 0};
    // Never empty: the constructor, Reset and FinalizeLastDrift each leave an open chain at the
    // back.
    std::list<DriftChainInfo> mDriftChains;
    DriftScoreReport mDriftScoreReport;

    // Static, so a change applies to all DriftScoring objects.
    static bool mUseSectionsInDrift;
    static int32_t mSectionMaxScores[kMaxSections];

private:
    void FinalizeLastDrift();
    DriftChainInfo &Current() { return mDriftChains.back(); }
    void Flash(unsigned int textHash, IVehicle *vehicle, int priority, float shownPoints) const;
};

extern int Tweak_DriftDeactivateBonuses;
