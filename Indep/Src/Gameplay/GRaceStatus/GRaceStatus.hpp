#pragma once
// The race status: the racers of the running race. The single instance
// exists only during a race (fObj is null otherwise).

#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatus/GRacerInfo.hpp"

class ISimable;

class GRaceStatus {
public:
    enum eAdaptiveGainReason {
        kAdaptiveGain_FromEngineBlown = 0,
        kAdaptiveGain_FromVehicleDestroyed = 1,
        kAdaptiveGain_FromRestart = 5,
    };

    enum ePlayMode {
        kPlayMode_Roaming = 0,
        kPlayMode_Racing = 1,
    };

    static GRaceStatus *fObj;
    // The race status of the gameplay runtime; Shutdown deletes the one Init made.
    static void Init();
    static void Shutdown();

    GRaceStatus();
    virtual ~GRaceStatus();

    // The racer of an object, null when it is no racer.
    virtual GRacerInfo *GetRacerInfo(const ISimable *simable);
    virtual void UpdateAdaptiveDifficulty(eAdaptiveGainReason reason, const ISimable *simable);
    virtual int GetRacerCount() const { return 0; }
    virtual GRacerInfo *GetRacerInfo(int index) {
        (void)index;
        return nullptr;
    }
    // The running race's parameters, null when none.
    virtual const GRaceParameters *GetRaceParameters() const { return nullptr; }
    // Seconds since the start; 0 without race parameters.
    virtual float GetRaceTimeElapsed() const { return 0.0f; }
    // Seconds left of a timed race (0 once out of time).
    virtual float GetRaceTimeRemaining() const { return 0.0f; }
    ePlayMode GetPlayMode() const { return mPlayMode; }
    GRace::Context GetRaceContext() const { return mRaceContext; }
    GRace::Context mRaceContext = GRace::kRaceContext_QuickRace;
    ePlayMode mPlayMode = kPlayMode_Roaming;
    // Metres of the whole race.
    float fRaceLength = 0.0f;
    // A race is being raced (not staging, not finished).
    bool mActivelyRacing = false;
    virtual bool IsLoading() const { return false; }
    virtual bool IsAudioLoading() const { return false; }
    virtual bool IsModelsLoading() const { return false; }
    // The running race's type; -1 outside races or without parameters.
    static int GetRaceType();
    // Loads the recorded racing line of the race's track layout; drops it.
    void SetupAIRaceLine();
    void ShutdownAIRaceLine();
    // After an abandoned career race refreshes the engage-trigger icons.
    virtual void RaceAbandoned() {}

    // Shortcuts by number: the one paired with shortcut i (255: none, and
    // for numbers of 32 or more), and the number whose side route is a road
    // (255 when none or for road -1).
    int GetShortcutPair(int i) const;
    int GetSideRouteShortcutNumber(short road_id) const;
    bool IsRevealed(int i) const { return i >= 0 && i < kMaxShortcuts && mRevealedShortcuts[i]; }
    void SetRevealed(int i) {
        if (i >= 0 && i < kMaxShortcuts)
            mRevealedShortcuts[i] = 1;
    }
    bool IsSlowcut(int i) const { return i >= 0 && i < kMaxShortcuts && mSlowcuts[i]; }

    static constexpr int kMaxShortcuts = 32;
    unsigned char mRevealedShortcuts[kMaxShortcuts] = {};
    short mSideRoutes[kMaxShortcuts];
    unsigned char mSlowcuts[kMaxShortcuts] = {};
    int mShortcutPairs[kMaxShortcuts];
};
