/*
 * Edits and validates the record of a custom race day. Events sit packed at the front of mEvents:
 * a zero Key marks a free slot and mEventCount says how many are in use, which IsValid relies on
 * when it reads that many slots. Laps and heats go through SetRaceData, which consults the race
 * database. IsValid also asks the database layer for races and unlocked tracks, so its answer does
 * not rest on the record alone.
 */
#include "Gameplay/GHubRecord.hpp"

#include <cstring>
#include <set>

#include "Database/DAL/DALCustomHubCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GCareerStatsKeys.hpp"

namespace Gameplay {

namespace {

// Plain characters up to `most`, then the terminator.
void CopyText(char *to, const char *text, int most) {
    // The buffer needs most + 1 bytes. A null text gives an empty string.
    int n = 0;
    if (text)
        while (n < most && text[n])
            ++n;
    if (n)
        std::memcpy(to, text, static_cast<size_t>(n));
    to[n] = '\0';
}

} // namespace

void GHubRecord::GEventRecord::SetRaceData(uint32_t key, uint32_t laps) {
    Key = key;
    const GRaceParameters *race = GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
    // With no database or an unknown key, the caller's laps stand and one heat is assumed.
    if (!race) {
        Laps = laps;
        Heats = 1;
        return;
    }
    const int heats = race->GetNumHeats();
    Heats = static_cast<uint32_t>(heats);
    // The caller's laps count only for a looping race of fewer than two heats: 3 stays 3 there,
    // while a race of two heats takes its own lap count.
    Laps = heats < 2 && race->GetIsLoopingRace() ? laps : static_cast<uint32_t>(race->GetNumLaps());
}

// The constructor relies on this to set the members that have no initialiser, so a new member of
// that sort must be set here too.
void GHubRecord::Clear() {
    mTrackKey = 0;
    mDifficulty = 0;
    mRepairMarkerCount = 0;
    mEventCount = 0;
    for (GEventRecord &e : mEvents)
        e = GEventRecord();
    std::memset(mSaveName, 0, sizeof mSaveName);
    mPlayMode = PLAY_MODE_SOLO;
    mIsShared = 0;
    mIsSaved = false;
    std::memset(mGUID, 0, sizeof mGUID);
    for (uint32_t &car : mPresetCars)
        car = 0;
    mBackupCarMode = CARMODE_INVALID;
    mIsChallengeCustomHub = false;
}

void GHubRecord::AddEvent(uint32_t key, uint32_t laps, uint32_t) {
    for (GEventRecord &e : mEvents)
        if (e.Key == 0) {
            e.SetRaceData(key, laps);
            ++mEventCount;
            return;
        }
}

void GHubRecord::RemoveEventByIndex(uint32_t index) {
    if (mEventCount == 0)
        return;
    // A count past the slots (a damaged record) shifts within them only.
    const uint32_t last = (mEventCount < kMaxEvents ? mEventCount : kMaxEvents) - 1;
    // Removing index 1 of 4 moves slots 2 and 3 down to 1 and 2, then empties slot 3. SetRaceData
    // looks the heats up afresh instead of copying them.
    for (uint32_t i = index; i < last; ++i)
        mEvents[i].SetRaceData(mEvents[i + 1].Key, mEvents[i + 1].Laps);
    mEvents[last] = GEventRecord();
    --mEventCount;
}

GHubRecord::GEventRecord &GHubRecord::GetCustomRaceDayEvent(int index) {
    return mEvents[index >= 0 && index < kMaxEvents ? index : 0];
}

void GHubRecord::SetSaveName(const char *text) {
    CopyText(mSaveName, text, CareerStatsKeys::kMaxSaveName);
}

void GHubRecord::SetGUID(const char *text) {
    CopyText(mGUID, text, CareerStatsKeys::kMaxGUID);
}

bool GHubRecord::IsValid(eValidationType type) const {
    std::set<uint32_t> races, tracks, filtered;
    DALCustomHubCommands::GetAllRaces all(&races);
    // Must run first: the track query takes the set this one fills.
    gTheDALManager.HandleCommand(&all);
    DALCustomHubCommands::GetUnlockedTracks unlocked(&tracks, &races);
    gTheDALManager.HandleCommand(&unlocked);
    // The event count is bounded here because the last loop indexes mEvents with it.
    if (!tracks.count(mTrackKey) || mDifficulty < 1 || mDifficulty > 4 ||
        mRepairMarkerCount > CareerStatsKeys::kMaxRepairMarkers || (mIsShared != 0 && mIsShared != 1) ||
        mEventCount > static_cast<uint32_t>(kMaxEvents))
        return false;
    if (type == kValidType_Header)
        return true;
    // Read as numbers: a loaded record may hold any value.
    const int play = static_cast<int>(mPlayMode), backup = static_cast<int>(mBackupCarMode);
    if (play < PLAY_MODE_SOLO || play > PLAY_MODE_MULTIPLAYER)
        return false;
    UserProfile *profile = UserProfile::Get(0);
    if (!profile)
        return false;
    for (uint32_t car : mPresetCars) {
        if (!car)
            continue;
        const FECarRecord *record = profile->GetCarStable().GetPresetCarRecord(car);
        if (!record || record->Handle == 0xFFFFFFFFu)
            return false;
    }
    // CARMODE_INVALID, which Clear sets, is accepted, so a record with no backup choice can pass.
    if (backup < CARMODE_GRIP || backup > CARMODE_INVALID || backup == CARMODE_BACKUP)
        return false;
    DALCustomHubCommands::GetFilteredRaces onTrack(&filtered, &races, mTrackKey, GRace::kRaceType_None);
    gTheDALManager.HandleCommand(&onTrack);
    const GRaceDatabase *db = GRaceDatabase::mObj;
    for (uint32_t i = 0; i < mEventCount; ++i) {
        const GEventRecord &e = mEvents[i];
        const GRaceParameters *race = db ? db->GetRaceFromKey(e.Key) : nullptr;
        if (!filtered.count(e.Key) || !race)
            return false;
        const GRace::Mode mode = GRaceParameters::GetRaceMode(race->GetRaceType());
        // These two modes are judged by laps, 1 to 5; the others need at least one heat.
        if (mode == GRace::kRaceMode_Grip || mode == GRace::kRaceMode_HighSpeedChallenge) {
            if (e.Laps < 1 || e.Laps > 5)
                return false;
        } else if (e.Heats == 0) {
            return false;
        }
    }
    return true;
}

} // namespace Gameplay
