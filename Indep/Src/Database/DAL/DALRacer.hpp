#pragma once
// The data layer's racer interface: live and final values of one racer of
// the running race, read from the race status and never written back. The
// racer is named by a racer number: the two local players, then places 1-4.

#include "Database/DAL/DALManager.hpp"

class GRaceStatus;
class GRacerInfo;

enum DAL_RACER {
#include "Database/DAL/DALRacerIds.inc"
};

enum DAL_RACER_NUM {
    DAL_RACER_NUM_PLAYER_ONE = 0,
    DAL_RACER_NUM_PLAYER_TWO = 1,
    DAL_RACER_NUM_PLAYER_MAX = 1,
    DAL_RACER_NUM_POSITION_ONE = 2,
    DAL_RACER_NUM_POSITION_MAX = 5,
};

enum DAL_RACER_CAR_CLASS {
    DAL_RACER_CAR_CLASS_A = 0,
    DAL_RACER_CAR_CLASS_B = 1,
    DAL_RACER_CAR_CLASS_C = 2,
    DAL_RACER_CAR_CLASS_MAX = 3,
};

class DALRacer : public DALInterface {
public:
    DALRacer() : DALInterface(DAL_INTERFACE_RACER) {}

    bool IsInterfaceValid(int id, int racer, int i2, int i3) override;
    bool GetFloat(int id, float &out, int racer, int i2, int i3) override;
    bool SetFloat(int id, float value, int i1, int i2, int i3) override;
    bool GetInt(int id, int &out, int racer, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool DecrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool GetString(int id, char *buffer, int bufferSize, int racer, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;

    static GRaceStatus *GetRaceStatus();
    // The racer of a racer number, or null.
    static GRacerInfo *GetRacerInfo(int racer);
    // Number 0 the first local player's racer, 1 the opponent in slot 1.
    static GRacerInfo *GetRacerInfoForEvent(int racer);
    static int GetRaceStatusRacerIndex(int racer);

private:
    static int LapsCompleted(const GRacerInfo &r);
    static bool CurrentLap(const GRacerInfo &r, int &out);
    static bool FinalScore(GRacerInfo *r, int racer, float &out);
    static float SpeedTrapTotal(const GRacerInfo &r);
};
