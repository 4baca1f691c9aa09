/*
 * Resets the race day settings and saves and restores the customised race days held by the hub
 * slots. Saving asks for the used slots, then writes the profile's total, the slot count and, for
 * each slot, its number and record. Loading reads in the same order, checks the sizes against the
 * values left, and hands each record to its slot's hub. SaveGHubRecord and LoadGHubRecord must
 * therefore change together.
 */
#include "Database/RaceDaySettings.hpp"

#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Database/FEUserProfile.hpp"
#include "Gameplay/Torqueway/GHub.hpp"

using Gameplay::GHubRecord;

void RaceDaySettings::Default() {
    mRanked = false;
    mCollisions = false;
    mAIOpponents = false;
    mMinNumPlayers = 2;
    mPrivateRace = false;
}

void CustomRaceDayMemcard::Default() {
    if (UserProfile *profile = UserProfile::Get(0)) {
        profile->SetNumRaceDaySaves(0);
        profile->SetNumRaceDaySavesTotal(0);
    }
    for (int i = 0; i < kNumSlots; ++i)
        if (GHub *hub = DALRaceDayCommands::SlotHub(i)) {
            // A fresh record is loaded into each existing hub, replacing its customisation with an
            // empty one.
            GHubRecord empty;
            hub->LoadCustomizationData(empty);
        }
}

// Writes 13 numbers, two texts and the event count, 16 values in all, then two for each event. A
// record with 3 events takes 22.
void CustomRaceDayMemcard::SaveGHubRecord(const GHubRecord &r) {
    WriteIntToChunk(static_cast<int>(r.GetTrack()), 0);
    WriteIntToChunk(r.GetIsChallengeCustomHub() ? 1 : 0, 0);
    for (int mode = CARMODE_GRIP; mode < NUM_CARMODES; ++mode)
        WriteIntToChunk(static_cast<int>(r.GetCarForMode(static_cast<eCarMode>(mode))), 0);
    WriteIntToChunk(static_cast<int>(r.GetBackupCarMode()), 0);
    WriteIntToChunk(static_cast<int>(r.GetDifficulty()), 0);
    WriteIntToChunk(static_cast<int>(r.GetRepairMarkerCount()), 0);
    WriteIntToChunk(r.GetIsShared(), 0);
    WriteIntToChunk(static_cast<int>(r.GetCreatorQuorlID()), 0);
    WriteIntToChunk(static_cast<int>(r.GetPlayMode()), 0);
    WriteStringToChunk(r.GetGUID(), GHubRecord::kGUIDSize, 0);
    WriteStringToChunk(r.GetSaveName(), GHubRecord::kSaveNameSize, 0);
    // Never more events than the record holds.
    constexpr uint32_t most = kMaxEvents;
    const uint32_t events = r.GetEventCount() < most ? r.GetEventCount() : most;
    WriteIntToChunk(static_cast<int>(events), 0);
    for (uint32_t i = 0; i < events; ++i) {
        WriteIntToChunk(static_cast<int>(r.mEvents[i].Key), 0);
        WriteIntToChunk(static_cast<int>(r.mEvents[i].Laps), 0);
    }
}

void CustomRaceDayMemcard::SaveData(int) {
    UserProfile *profile = UserProfile::Get(0);
    uint32_t slots[kNumSlots] = {};
    DALRaceDayCommands::FindAllSavedSlots saved(slots, kNumSlots);
    // The command fills both slots and mNumSavedSlots, so it has to run before either is used.
    gTheDALManager.HandleCommand(&saved, -1);
    WriteIntToChunk(profile ? profile->GetNumRaceDaySavesTotal() : 0, 0);
    WriteIntToChunk(static_cast<int>(saved.mNumSavedSlots), 0);
    for (uint32_t i = 0; i < saved.mNumSavedSlots && slots[i] < kNumSlots; ++i) {
        const GHub *hub = DALRaceDayCommands::SlotHub(static_cast<int>(slots[i]));
        WriteIntToChunk(static_cast<int>(slots[i]), 0);
        // A slot without a hub still gets an empty record, so that each slot number written is
        // followed by a record.
        SaveGHubRecord(hub ? hub->GetCustomizationData() : GHubRecord());
    }
}

bool CustomRaceDayMemcard::LoadGHubRecord(GHubRecord &r) {
    r = GHubRecord();
    // Track, challenge flag, five cars, backup mode, difficulty, repair
    // markers, shared flag, creator, play mode, then the two texts.
    int v[13];
    for (int &value : v)
        value = ReadInt(true);
    char guid[GHubRecord::kGUIDSize] = {}, name[GHubRecord::kSaveNameSize] = {};
    ReadString(guid, sizeof guid, true);
    ReadString(name, sizeof name, true);
    // A text that fills its whole buffer would have no terminator, so the last byte of each is
    // forced to zero.
    guid[sizeof guid - 1] = name[sizeof name - 1] = '\0';
    // Read as unsigned, a negative count becomes a huge number and falls to the upper limit check.
    const uint32_t events = static_cast<uint32_t>(ReadInt(true));
    if (AbortLoad())
        return false;
    if (events > static_cast<uint32_t>(kMaxEvents))
        return true;
    // Each event is a key and a lap count: 4 events need 8 values, so with 7 left the load fails
    // before any event is read.
    if (static_cast<int>(events) * 2 > GetNumValuesLeft())
        return false;
    // Numbers the record's types cannot hold make it fail its checks.
    bool bad = false;
    r.SetTrack(static_cast<uint32_t>(v[0]));
    r.SetIsChallengeCustomHub(v[1] > 0);
    // The cars lie between the challenge flag in v[1] and the backup mode in v[7], so the modes
    // must run from 0 to 4 for v[2 + mode] to hit v[2] to v[6].
    for (int mode = CARMODE_GRIP; mode < NUM_CARMODES; ++mode)
        r.SetCarForMode(static_cast<eCarMode>(mode), static_cast<uint32_t>(v[2 + mode]));
    // CARMODE_INVALID is accepted here, while CARMODE_BACKUP is refused although it may lie within
    // the range.
    if (v[7] >= CARMODE_GRIP && v[7] <= CARMODE_INVALID && v[7] != CARMODE_BACKUP)
        r.SetBackupCarMode(static_cast<eCarMode>(v[7]));
    else
        bad = true;
    r.SetDifficulty(static_cast<uint32_t>(v[8]));
    r.SetRepairMarkerCount(static_cast<uint32_t>(v[9]));
    r.SetIsShared(v[10]);
    r.SetCreatorQuorlID(static_cast<uint32_t>(v[11]));
    if (v[12] >= PLAY_MODE_SOLO && v[12] <= PLAY_MODE_MULTIPLAYER)
        r.SetPlayMode(static_cast<ePlayMode>(v[12]));
    else
        bad = true;
    r.SetGUID(guid);
    r.SetSaveName(name);
    for (uint32_t e = 0; e < events; ++e) {
        const uint32_t key = static_cast<uint32_t>(ReadInt(true));
        const uint32_t laps = static_cast<uint32_t>(ReadInt(true));
        r.mEvents[e].SetRaceData(key, laps);
    }
    r.SetEventCount(events);
    if (AbortLoad())
        return false;
    // A record that fails its checks is cleared but still reported as true, so one bad slot does
    // not stop the others from loading. False is kept for a load that cannot go on.
    if (bad || !r.IsValid(GHubRecord::kValidType_Complete)) {
        r.Clear();
        return true;
    }
    // Only a record that passed the checks is marked as saved.
    r.SetSaved(true);
    return true;
}

bool CustomRaceDayMemcard::LoadData(int) {
    Clear();
    const int total = ReadInt(true);
    const int n = ReadInt(true);
    if (AbortLoad())
        return false;
    if (UserProfile *profile = UserProfile::Get(0))
        profile->SetNumRaceDaySavesTotal(total);
    // A slot is its number and a record of at least 16 values.
    if (n < 0 || n > kNumSlots || (n > 0 && n * 17 > GetNumValuesLeft()))
        return false;
    for (int i = 0; i < n; ++i) {
        const int slot = ReadInt(true);
        // A slot number out of range fails the whole load; hubs filled by earlier rounds keep what
        // they were given.
        if (AbortLoad() || slot < 0 || slot >= kNumSlots)
            return false;
        GHubRecord r;
        if (!LoadGHubRecord(r))
            return false;
        // The record has already been read in full, so a slot without a hub just drops it and the
        // next slot still lines up.
        if (GHub *hub = DALRaceDayCommands::SlotHub(slot))
            hub->LoadCustomizationData(r);
    }
    return true;
}
