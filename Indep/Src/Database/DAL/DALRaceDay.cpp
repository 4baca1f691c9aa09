#include "Database/DAL/DALRaceDay.hpp"

#include "Database/FEUserProfile.hpp"
#include "Gameplay/Torqueway/GHub.hpp"

namespace {

RaceDaySettings *Settings() {
    UserProfile *profile = UserProfile::Get(0);
    return profile ? &profile->mRaceDaySettings : nullptr;
}

} // namespace

bool DALRaceDay::GetInt(int id, int &out, int, int, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (!profile)
        return false;
    const RaceDaySettings &s = profile->mRaceDaySettings;
    switch (id) {
    case INT_RACEDAY_NUM_SAVES:
        out = profile->GetNumRaceDaySaves();
        return true;
    case INT_RACEDAY_GAME_TYPE:
        out = s.mRanked ? 1 : 0;
        return true;
    case INT_RACEDAY_COLLISIONS:
        out = s.mCollisions ? 1 : 0;
        return true;
    case INT_RACEDAY_AI_OPPONENTS:
        out = s.mAIOpponents ? 1 : 0;
        return true;
    case INT_RACEDAY_AI_OPPONENTS_FROM_GAME: {
        // Every race gets AI drivers but a custom hub's, which follow its setting.
        const GHub *hub = GHub::sCurrentHub;
        out = hub && hub->IsCustomHub() ? (s.mAIOpponents ? 1 : 0) : 1;
        return true;
    }
    case INT_RACEDAY_MIN_PLAYERS:
        out = s.mMinNumPlayers;
        return true;
    case INT_RACEDAY_PRIVATE_RACE:
        out = s.mPrivateRace ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool DALRaceDay::SetInt(int id, int value, int, int, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (!profile)
        return false;
    RaceDaySettings &s = *Settings();
    switch (id) {
    case INT_RACEDAY_NUM_SAVES:
        profile->SetNumRaceDaySaves(value);
        return true;
    case INT_RACEDAY_GAME_TYPE:
        s.mRanked = value != 0;
        return true;
    // These three take only 1 as on.
    case INT_RACEDAY_COLLISIONS:
        s.mCollisions = value == 1;
        return true;
    case INT_RACEDAY_AI_OPPONENTS:
        s.mAIOpponents = value == 1;
        return true;
    case INT_RACEDAY_PRIVATE_RACE:
        s.mPrivateRace = value == 1;
        return true;
    case INT_RACEDAY_MIN_PLAYERS:
        s.mMinNumPlayers = value;
        return true;
    default:
        return false;
    }
}

bool DALRaceDay::IncrementInt(int id, int amount, int, int, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (id != INT_RACEDAY_NUM_SAVES || !profile)
        return false;
    profile->IncNumRaceDaySaves(amount);
    return true;
}
