#include "Database/RaceDaySettings.hpp"

#include "Database/FEUserProfile.hpp"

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
    // The five custom hubs of the career game get empty records here once
    // the game keeps them.
}

void CustomRaceDayMemcard::SaveData(int) {
    UserProfile *profile = UserProfile::Get(0);
    WriteIntToChunk(profile ? profile->GetNumRaceDaySavesTotal() : 0, 0);
    // No custom hub holds a saved race day until the career game keeps them.
    WriteIntToChunk(0, 0);
}

bool CustomRaceDayMemcard::LoadGHubRecord() {
    // Track, challenge flag, five cars, backup mode, difficulty, repair
    // markers, shared flag, creator, play mode.
    for (int i = 0; i < 13; ++i)
        ReadInt(true);
    char text[32];
    ReadString(text, 21, true);
    ReadString(text, 32, true);
    const uint32_t events = static_cast<uint32_t>(ReadInt(true));
    if (events <= kMaxEvents && static_cast<int>(events) * 2 > GetNumValuesLeft())
        return false;
    if (events <= kMaxEvents)
        for (uint32_t e = 0; e < events && !AbortLoad(); ++e) {
            ReadInt(true);
            ReadInt(true);
        }
    return !AbortLoad();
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
        if (AbortLoad() || slot < 0 || slot >= kNumSlots)
            return false;
        if (!LoadGHubRecord())
            return false;
    }
    return true;
}
