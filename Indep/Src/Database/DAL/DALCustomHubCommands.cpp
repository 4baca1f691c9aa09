#include "Database/DAL/DALCustomHubCommands.hpp"

#include "AttribSys/AttribHash.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

namespace DALCustomHubCommands {

namespace {

const GRaceParameters *RaceOf(uint32_t key) {
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
}

} // namespace

void GetAllRaces::Execute() {
    mState = EXECUTED;
    const GTorquewayGame *game = GTorquewayGame::mObj;
    if (!game || !mRaceSet)
        return;
    const uint32_t null = Attrib::StringToKey(CareerStatsKeys::kNullRace);
    for (int i = 0; i < game->GetHubCount(); ++i) {
        const GHub *hub = game->GetHubFromIndex(i);
        if (!hub || hub->IsCustomHub())
            continue;
        for (uint32_t e = 0, n = hub->GetNumEvents(false); e < n; ++e) {
            const uint32_t key = hub->GetEventKey(static_cast<int>(e), false);
            if (key == null)
                continue;
            const GRaceParameters *race = RaceOf(key);
            if (race && !race->GetIsDDayRace() && race->GetTrack())
                mRaceSet->insert(key);
        }
    }
}

void GetUnlockedTracks::Execute() {
    mState = EXECUTED;
    if (!mRaceSet || !mTrackSet)
        return;
    for (uint32_t key : *mRaceSet)
        if (const GRaceParameters *race = RaceOf(key))
            mTrackSet->insert(race->GetTrack());
}

void GetFilteredRaces::Execute() {
    mState = EXECUTED;
    if (!mRaceSet || !mFilteredRaceSet)
        return;
    std::set<uint32_t> layouts;
    for (uint32_t key : *mRaceSet) {
        const GRaceParameters *race = RaceOf(key);
        if (!race || race->GetTrack() != mTrackKey)
            continue;
        if (mRaceType == -1) {
            mFilteredRaceSet->insert(race->GetCollectionKey());
        } else if (static_cast<int>(race->GetRaceType()) == mRaceType &&
                   layouts.insert(race->GetTrackLayout()).second) {
            mFilteredRaceSet->insert(race->GetCollectionKey());
        }
    }
}

} // namespace DALCustomHubCommands
