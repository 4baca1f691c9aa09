#include "Database/DAL/DALRaceDay.hpp"

#include "Database/FEStats.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Gameplay/GRaceDatabase.hpp"

bool DALEvent::GetInt(int id, int &out, int i1, int, int) {
    if (id != INT_EVENT_VARIANT && id != INT_TRACKINFO_ICON)
        return false;
    const GRaceParameters *race =
        GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromHash(static_cast<uint32_t>(i1)) : nullptr;
    if (!race)
        return false;
    if (id == INT_EVENT_VARIANT)
        out = GRaceParameters::GetRaceVariant(race->GetRaceType());
    else
        out = static_cast<int>(FE::String::HashString("%s_PREVIEW", race->GetEventID()));
    return true;
}

namespace {

FE::Stats::Stats WarningStat(int id) {
    return id == INT_CAREER_RACEDAY_RANKED_WARNING_SEEN ? FE::Stats::PROFILE_RACEDAY_RANKED_WARNING_SEEN
                                                        : FE::Stats::PROFILE_RACEDAY_UNRANKED_WARNING_SEEN;
}

bool IsWarning(int id) {
    return id == INT_CAREER_RACEDAY_RANKED_WARNING_SEEN || id == INT_CAREER_RACEDAY_UNRANKED_WARNING_SEEN;
}

} // namespace

bool DALCareer::GetInt(int id, int &out, int, int, int) {
    if (!IsWarning(id) || !FE::Stats::FEStats::sInstance)
        return false;
    out = static_cast<int>(FE::Stats::FEStats::sInstance->GetStat(WarningStat(id)));
    return true;
}

bool DALCareer::SetInt(int id, int value, int, int, int) {
    if (!IsWarning(id) || !FE::Stats::FEStats::sInstance)
        return false;
    FE::Stats::FEStats::sInstance->SetStat(WarningStat(id), static_cast<float>(value));
    return true;
}

bool DALHub::GetInt(int id, int &out, int, int, int) {
    if (id != INT_IS_FREESTYLE)
        return false;
    out = sIsFreestyle;
    return true;
}

bool DALHub::SetInt(int id, int value, int, int, int) {
    if (id != INT_IS_FREESTYLE)
        return false;
    sIsFreestyle = value;
    return true;
}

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
