#pragma once
// The race-day values of the data layer: the settings of the race day
// being set up (kept in the profile), the profile's count of saved race
// days, and whether the race about to start gets AI drivers. The values of
// the race day's own record come with the custom race days.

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

class DALRaceDay : public DALInterface {
public:
    DALRaceDay() : DALInterface(DAL_INTERFACE_RACE_DAY) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
};
