#include "Database/DAL/DALRaceDay.hpp"

#include "Database/FEUserProfile.hpp"
#include "Gameplay/Torqueway/GHub.hpp"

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
    UserProfile *profile = UserProfile::Get(0);
    if (id == INT_RACEDAY_NUM_SAVES) {
        if (!profile)
            return false;
        out = profile->GetNumRaceDaySaves();
        return true;
    }
    if (id == INT_RACEDAY_AI_OPPONENTS_FROM_GAME) {
        // Every race gets AI drivers but a custom hub's, which follow its setting.
        const GHub *hub = GHub::sCurrentHub;
        out = hub && hub->IsCustomHub() ? (sSettings[Slot(INT_RACEDAY_AI_OPPONENTS)] != 0 ? 1 : 0) : 1;
        return true;
    }
    const int slot = Slot(id);
    if (slot < 0)
        return false;
    out = sSettings[slot];
    return true;
}

bool DALRaceDay::SetInt(int id, int value, int, int, int) {
    if (id == INT_RACEDAY_NUM_SAVES) {
        UserProfile *profile = UserProfile::Get(0);
        if (!profile)
            return false;
        profile->SetNumRaceDaySaves(value);
        return true;
    }
    const int slot = Slot(id);
    if (slot < 0)
        return false;
    sSettings[slot] = value;
    return true;
}

bool DALRaceDay::IncrementInt(int id, int amount, int, int, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (id != INT_RACEDAY_NUM_SAVES || !profile)
        return false;
    profile->IncNumRaceDaySaves(amount);
    return true;
}
