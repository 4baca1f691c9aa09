/*
 * Serves the numbered race-day values of the data layer from the first user profile. An id leads
 * to the record of the race day being set up, to the settings, to the save counter or to the
 * running game. The result tells whether the id was handled, not whether the value was accepted: a
 * number the record can't hold is dropped and true still comes back. Event data goes in under one
 * id and is read back under others as key, laps, heats and type. Without a profile each method
 * returns false and changes nothing.
 */
#include "Database/DAL/DALRaceDay.hpp"

#include "Database/FEUserProfile.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

namespace {

using Gameplay::GHubRecord;

// The event count indexes eight event records: kept within them.
uint32_t BoundedEventCount(int64_t n) {
    // The parameter is 64-bit so that a count or sum past the int range still compares correctly:
    // -3 gives 0, 5 stays 5 and 4294967295 gives 8.
    return static_cast<uint32_t>(n < 0 ? 0 : n > GHubRecord::kMaxEvents ? GHubRecord::kMaxEvents : n);
}

// The record's car modes are 0 to 4; no other number is a mode.
bool IsCarMode(int mode) {
    return mode >= CARMODE_GRIP && mode < NUM_CARMODES;
}

} // namespace

// On false, out is left as it was, so a caller that needs a number sets one first. i1 is the car
// mode or the event index where an id needs it.
bool DALRaceDay::GetInt(int id, int &out, int i1, int, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (!profile)
        return false;
    const RaceDaySettings &s = profile->mRaceDaySettings;
    GHubRecord &r = profile->currentRaceDayConfig;
    switch (id) {
    case INT_RACEDAY_LOCATION:
        out = static_cast<int>(r.GetTrack());
        return true;
    case INT_RACEDAY_DIFFICULTY:
        out = static_cast<int>(r.GetDifficulty());
        return true;
    case INT_RACEDAY_REPAIR_MARKERS:
        out = static_cast<int>(r.GetRepairMarkerCount());
        return true;
    case INT_RACEDAY_CAR_FOR_MODE:
        out = IsCarMode(i1) ? static_cast<int>(r.GetCarForMode(static_cast<eCarMode>(i1))) : 0;
        return true;
    case INT_RACEDAY_BACKUP_CAR_MODE:
        out = static_cast<int>(r.GetBackupCarMode());
        return true;
    case INT_RACEDAY_IS_CHALLENGE:
        out = r.GetIsChallengeCustomHub() ? 1 : 0;
        return true;
    case INT_RACEDAY_PLAY_MODE:
        out = static_cast<int>(r.GetPlayMode());
        return true;
    case INT_RACEDAY_NUM_EVENTS:
        // A stored count above eight reads as eight, so a loop up to this value stays inside the
        // event records.
        out = static_cast<int>(BoundedEventCount(r.GetEventCount()));
        return true;
    case INT_RACEDAY_NUM_SAVES:
        out = profile->GetNumRaceDaySaves();
        return true;
    case INT_RACEDAY_EVENT_TYPE: {
        const GRaceDatabase *db = GRaceDatabase::mObj;
        // The record keeps no type, so the event's key is looked up in the race database. Without
        // a database or a race of that key the answer is -1, still with true.
        const GRaceParameters *race = db ? db->GetRaceFromKey(r.GetCustomRaceDayEvent(i1).Key) : nullptr;
        out = race ? static_cast<int>(race->GetRaceType()) : -1;
        return true;
    }
    case INT_RACEDAY_EVENT_KEY:
        out = static_cast<int>(r.GetCustomRaceDayEvent(i1).Key);
        return true;
    case INT_RACEDAY_EVENT_LAPS:
        out = static_cast<int>(r.GetCustomRaceDayEvent(i1).Laps);
        return true;
    case INT_RACEDAY_EVENT_HEATS:
        out = static_cast<int>(r.GetCustomRaceDayEvent(i1).Heats);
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
        const GHub *hub = GTorquewayGame::CurrentHub();
        // No current hub counts as a race outside a custom hub and gives 1; a custom hub with the
        // setting off gives 0.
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

// Read-only ids, such as an event's key or laps, reach the default case and return false.
bool DALRaceDay::SetInt(int id, int value, int i1, int i2, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (!profile)
        return false;
    RaceDaySettings &s = profile->mRaceDaySettings;
    GHubRecord &r = profile->currentRaceDayConfig;
    switch (id) {
    case INT_RACEDAY_LOCATION:
        r.SetTrack(static_cast<uint32_t>(value));
        return true;
    case INT_RACEDAY_DIFFICULTY:
        r.SetDifficulty(static_cast<uint32_t>(value));
        return true;
    case INT_RACEDAY_REPAIR_MARKERS:
        r.SetRepairMarkerCount(static_cast<uint32_t>(value));
        return true;
    case INT_RACEDAY_CAR_FOR_MODE:
        if (IsCarMode(i1))
            r.SetCarForMode(static_cast<eCarMode>(i1), static_cast<uint32_t>(value));
        return true;
    case INT_RACEDAY_BACKUP_CAR_MODE:
        // The record takes 0 to 3 and 5 and ignores the rest.
        if (value >= CARMODE_GRIP && value <= CARMODE_INVALID)
            r.SetBackupCarMode(static_cast<eCarMode>(value));
        return true;
    case INT_RACEDAY_IS_CHALLENGE:
        r.SetIsChallengeCustomHub(value != 0);
        return true;
    case INT_RACEDAY_PLAY_MODE:
        // The record's type holds the three play modes only.
        if (value >= PLAY_MODE_SOLO && value <= PLAY_MODE_MULTIPLAYER)
            r.SetPlayMode(static_cast<ePlayMode>(value));
        return true;
    case INT_RACEDAY_NUM_EVENTS:
        r.SetEventCount(BoundedEventCount(value));
        return true;
    case INT_RACEDAY_NUM_SAVES:
        profile->SetNumRaceDaySaves(value);
        return true;
    case INT_RACEDAY_EVENT_DATA:
        // Here value is the event's index, which the getters take in i1; i1 is the race key and i2
        // the lap or heat number.
        r.GetCustomRaceDayEvent(value).SetRaceData(static_cast<uint32_t>(i1), static_cast<uint32_t>(i2));
        return true;
    case INT_RACEDAY_GAME_TYPE:
        // Any number but 0 means ranked, so 2 turns this on while the same 2 turns the collisions
        // setting off.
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
    if (!profile)
        return false;
    switch (id) {
    case INT_RACEDAY_NUM_EVENTS: {
        GHubRecord &r = profile->currentRaceDayConfig;
        // The stored count is bounded before the amount is added, and the 64-bit sum again after
        // it: 7 plus 2147483647 ends at 8 instead of overflowing, and 2 minus 5 ends at 0.
        r.SetEventCount(
            BoundedEventCount(static_cast<int64_t>(BoundedEventCount(r.GetEventCount())) + amount));
        return true;
    }
    case INT_RACEDAY_NUM_SAVES:
        profile->IncNumRaceDaySaves(amount);
        return true;
    default:
        return false;
    }
}

bool DALRaceDay::SetString(int id, const char *text, int, int, int, int) {
    UserProfile *profile = UserProfile::Get(0);
    if (id != STRING_RACEDAY_SAVE_NAME || !profile)
        return false;
    // Plain text, at most 30 characters.
    profile->currentRaceDayConfig.SetSaveName(text);
    return true;
}
