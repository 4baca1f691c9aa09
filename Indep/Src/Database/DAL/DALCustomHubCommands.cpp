/*
 * Narrows the game's races step by step for a custom hub. GetAllRaces fills a set of race keys,
 * and the other commands read that set to derive tracks, race types or a shorter list. Results are
 * added to the caller's sets without clearing them, so pass empty ones for a fresh answer.
 */
#include "Database/DAL/DALCustomHubCommands.hpp"

#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"

namespace DALCustomHubCommands {

namespace {

const GRaceParameters *RaceOf(uint32_t key) {
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
}

} // namespace

void GetAllRaces::Execute() {
    const GTorquewayGame *game = GTorquewayGame::mObj;
    if (!game || !mRaceSet)
        return;
    for (int i = 0; i < game->GetHubCount(); ++i) {
        const GHub *hub = game->GetHubFromIndex(i);
        if (!hub || hub->IsCustomHub())
            continue;
        const uint32_t n = hub->GetNumEvents(false);
        for (uint32_t e = 0; e < n; ++e) {
            const uint32_t key = hub->GetEventKey(static_cast<int>(e), false);
            if (key == kNeverOffered)
                continue;
            const GRaceParameters *race = RaceOf(key);
            // D-Day races and races without a track are left out; a race found in several hubs is
            // stored once.
            if (race && !race->GetIsDDayRace() && race->GetTrack() != 0)
                mRaceSet->insert(key);
        }
    }
}

void GetUnlockedTracks::Execute() {
    if (!mTrackSet || !mRaceSet)
        return;
    for (uint32_t key : *mRaceSet)
        if (const GRaceParameters *race = RaceOf(key))
            mTrackSet->insert(race->GetTrack());
}

void GetUnlockedRaceModes::Execute() {
    if (!mRaceModeSet || !mRaceSet)
        return;
    for (uint32_t key : *mRaceSet) {
        const GRaceParameters *race = RaceOf(key);
        if (!race || race->GetTrack() != mTrackKey)
            continue;
        const GRace::Type type = race->GetRaceType();
        // kRaceMode_NumTypes as the major mode means no filter by mode.
        if (mMajorMode == GRace::kRaceMode_NumTypes || mMajorMode == GRaceParameters::GetRaceMode(type))
            mRaceModeSet->insert(type);
    }
}

void GetFilteredRaces::Execute() {
    if (!mFilteredRaceSet || !mRaceSet)
        return;
    std::set<uint32_t> layouts;
    for (uint32_t key : *mRaceSet) {
        const GRaceParameters *race = RaceOf(key);
        if (!race || race->GetTrack() != mTrackKey)
            continue;
        // kRaceType_None takes all races of the track. Otherwise the type is tested before the
        // layout is inserted; the other way round, a race of another type would use up the layout.
        if (mRaceType == GRace::kRaceType_None) {
            mFilteredRaceSet->insert(race->GetCollectionKey());
        } else if (race->GetRaceType() == mRaceType && layouts.insert(race->GetTrackLayout()).second) {
            // Each layout gives its race of the lowest key.
            mFilteredRaceSet->insert(race->GetCollectionKey());
        }
    }
}

} // namespace DALCustomHubCommands
