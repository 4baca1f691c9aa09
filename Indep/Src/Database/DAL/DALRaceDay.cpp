#include "Database/DAL/DALRaceDay.hpp"

int DALRaceDay::Slot(int id) {
    switch (id) {
    case INT_RACEDAY_GAME_TYPE:
        return 0;
    case INT_RACEDAY_AI_OPPONENTS:
        return 1;
    case INT_RACEDAY_COLLISIONS:
        return 2;
    case INT_RACEDAY_MIN_PLAYERS:
        return 3;
    case INT_RACEDAY_PRIVATE_RACE:
        return 4;
    default:
        return -1;
    }
}

bool DALRaceDay::GetInt(int id, int &out, int, int, int) {
    const int slot = Slot(id);
    if (slot < 0)
        return false;
    out = sSettings[slot];
    return true;
}

bool DALRaceDay::SetInt(int id, int value, int, int, int) {
    const int slot = Slot(id);
    if (slot < 0)
        return false;
    sSettings[slot] = value;
    return true;
}
