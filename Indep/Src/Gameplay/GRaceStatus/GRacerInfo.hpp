#pragma once
// One racer of the running race.

#include "UMath/UMath.hpp"

class GCharacter;
class ISimable;

class GRacerInfo {
public:
    enum { kReason_Completed = 2, kReason_Totalled = 42 };
    enum { kFlag_Crashing = 4 };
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
    // The character that drives the racer's car; null for none.
    virtual GCharacter *GetGameCharacter() const { return nullptr; }
    virtual State GetState() const { return kState_None; }
    // True when every bit of the reason is set in the racer's finish reason.
    virtual bool IsFinishReason(int reason) const {
        (void)reason;
        return false;
    }
    // Whether every bit of the flag is set on the racer.
    virtual bool IsFlagSet(int flag) const {
        (void)flag;
        return false;
    }
    // Sets the camera-detached flag.
    virtual void DetachCamera() {}
    virtual bool GetIsHuman() const { return false; }
    UMath::Vector3 mCrashPosition{0, 0, 0};
    UMath::Vector3 mCrashDirection{0, 0, 1};

    Stats mStats;
    // The driver's name and the name of the group a computer racer drives for.
    const char *mName = "";
    const char *mGroupName = "";
};
