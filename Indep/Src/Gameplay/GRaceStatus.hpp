#pragma once
// The race status: the racers of the running race. The single instance
// exists only during a race (fObj is null otherwise).

#include <cstdint>

#include "UMath/UMath.hpp"

class ISimable;

class GRaceParameters {
public:
    virtual ~GRaceParameters() {}
    virtual bool GetIsTutorialRace() const { return false; }
    virtual bool GetIsPracticeMode() const { return false; }
    virtual bool GetIsDDayRace() const { return false; }
    virtual uint32_t GetEventHash() const { return 0; }
};

class GRuntimeInstance;

class GRaceDatabase {
public:
    static GRaceDatabase *mObj;

    GRaceDatabase();
    virtual ~GRaceDatabase();
    // The race of a race activity, null when none.
    virtual const GRaceParameters *GetRaceFromActivity(const GRuntimeInstance *activity) const {
        (void)activity;
        return nullptr;
    }
};

class GRacerInfo {
public:
    enum { kReason_Totalled = 42 };

    struct LocalStats {
        int mNumPerfectShifts = 0;
        int mNumRaceBreakersActivated = 0;
    };
    struct Stats {
        LocalStats mLocal;
    };

    virtual ~GRacerInfo() {}
    // Finishes a local racer with the engine-blown reason.
    virtual void BlowEngine() {}
    // Marks the car totalled unless the racer has finished.
    virtual void TotalVehicle() {}
    virtual ISimable *GetSimable() const { return nullptr; }
    // True when every bit of the reason is set in the racer's finish reason.
    virtual bool IsFinishReason(int reason) const {
        (void)reason;
        return false;
    }
    // Sets the camera-detached flag.
    virtual void DetachCamera() {}
    UMath::Vector3 mCrashPosition{0, 0, 0};
    UMath::Vector3 mCrashDirection{0, 0, 1};

    Stats mStats;
};

class GRaceStatus {
public:
    enum eAdaptiveGainReason {
        kAdaptiveGain_FromEngineBlown = 0,
        kAdaptiveGain_FromVehicleDestroyed = 1,
        kAdaptiveGain_FromRestart = 5,
    };

    static GRaceStatus *fObj;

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
    // After an abandoned career race refreshes the engage-trigger icons.
    virtual void RaceAbandoned() {}
};

class GOpponentManager {
public:
    // Whether the race's king opponent is present; set by the career when it sets up the race.
    static bool IsKingPresent() { return sKingPresent; }
    static bool sKingPresent;
};
