#pragma once
// The race-day values of the data layer: the record of the race day being
// set up and its settings (both kept in the first profile), the profile's
// count of saved race days, and whether the race about to start gets AI
// drivers.

#include "Database/DAL/DALManager.hpp"

enum {
    INT_RACEDAY_LOCATION = 17000,
    INT_RACEDAY_DIFFICULTY = 17001,
    INT_RACEDAY_REPAIR_MARKERS = 17002,
    INT_RACEDAY_CAR_FOR_MODE = 17003,
    INT_RACEDAY_BACKUP_CAR_MODE = 17004,
    INT_RACEDAY_IS_CHALLENGE = 17005,
    INT_RACEDAY_PLAY_MODE = 17006,
    INT_RACEDAY_NUM_EVENTS = 17007,
    INT_RACEDAY_NUM_SAVES = 17008,
    INT_RACEDAY_EVENT_TYPE = 17009,
    INT_RACEDAY_EVENT_KEY = 17010,
    INT_RACEDAY_EVENT_LAPS = 17011,
    INT_RACEDAY_EVENT_HEATS = 17012,
    INT_RACEDAY_EVENT_DATA = 17013,
    INT_RACEDAY_GAME_TYPE = 17014,
    INT_RACEDAY_COLLISIONS = 17015,
    INT_RACEDAY_AI_OPPONENTS = 17016,
    INT_RACEDAY_AI_OPPONENTS_FROM_GAME = 17017,
    INT_RACEDAY_MIN_PLAYERS = 17018,
    INT_RACEDAY_PRIVATE_RACE = 17019,
    STRING_RACEDAY_SAVE_NAME = 17020,
};

class DALRaceDay : public DALInterface {
public:
    DALRaceDay() : DALInterface(DAL_INTERFACE_RACE_DAY) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    bool IncrementInt(int id, int amount, int i1, int i2, int i3) override;
    bool SetString(int id, const char *text, int length, int i1, int i2, int i3) override;
};
