#pragma once
// Least form of the data layer's race-day interface: the settings the
// race-day flows read and write.

#include "Database/DAL/DALManager.hpp"

enum {
    INT_RACEDAY_NUM_SAVES = 17008,
    INT_RACEDAY_GAME_TYPE = 17014,
    INT_RACEDAY_COLLISIONS = 17015,
    INT_RACEDAY_AI_OPPONENTS = 17016,
    INT_RACEDAY_AI_OPPONENTS_FROM_GAME = 17017,
    INT_RACEDAY_MIN_PLAYERS = 17018,
    INT_RACEDAY_PRIVATE_RACE = 17019,
};

// The five event settings of the race day about to start, the profile's
// count of saved race days, and whether the race about to start gets AI
// drivers.
class DALRaceDay : public DALInterface {
public:
    static constexpr int kNumSettings = 5;
    DALRaceDay() : DALInterface(DAL_INTERFACE_RACE_DAY) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    // The slot of a setting's id, -1 for another id.
    static int Slot(int id);

    static inline int sSettings[kNumSettings] = {};
};
