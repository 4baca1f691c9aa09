#pragma once
// Least forms of the data layer's event, career, hub and race-day
// interfaces: the values the statistics and race-day flows read and write.

#include "Database/DAL/DALManager.hpp"

enum {
    INT_EVENT_VARIANT = 3014,
    INT_TRACKINFO_ICON = 3051,
    INT_LOCUNITS_KPH = 4000,
    INT_CAREER_RACEDAY_RANKED_WARNING_SEEN = 6046,
    INT_CAREER_RACEDAY_UNRANKED_WARNING_SEEN = 6047,
    INT_IS_FREESTYLE = 14023,
    INT_RACEDAY_GAME_TYPE = 17014,
    INT_RACEDAY_COLLISIONS = 17015,
    INT_RACEDAY_AI_OPPONENTS = 17016,
    INT_RACEDAY_MIN_PLAYERS = 17018,
    INT_RACEDAY_PRIVATE_RACE = 17019,
};

// Event values by event hash (first index): the race's variant and the
// texture of its layout preview ("<event id>_PREVIEW", the id as the race
// summary keeps it).
class DALEvent : public DALInterface {
public:
    DALEvent() : DALInterface(DAL_INTERFACE_EVENT) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
};

// The race-day warnings, kept in the profile's statistics.
class DALCareer : public DALInterface {
public:
    DALCareer() : DALInterface(DAL_INTERFACE_CAREER) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
};

// Whether the hub being played is a free-style one (set when it starts).
class DALHub : public DALInterface {
public:
    DALHub() : DALInterface(DAL_INTERFACE_HUB) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;

    static inline int sIsFreestyle = 0;
};

// The five event settings of the race day about to start.
class DALRaceDay : public DALInterface {
public:
    static constexpr int kNumSettings = 5;
    DALRaceDay() : DALInterface(DAL_INTERFACE_RACE_DAY) {}
    bool GetInt(int id, int &out, int i1, int i2, int i3) override;
    bool SetInt(int id, int value, int i1, int i2, int i3) override;
    // The slot of a setting's id, -1 for another id.
    static int Slot(int id);

    static inline int sSettings[kNumSettings] = {};
};
