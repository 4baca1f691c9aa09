#include "Database/DAL/DALRaceDayCommands.hpp"

#include "Database/DAL/DALCustomHubCommands.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRaceDayKeys.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

#include <cstdio>

namespace DALRaceDayCommands {

namespace {

// The data-layer ids of the rows, in row order.
constexpr int kRowIds[kNumSettings] = {INT_RACEDAY_GAME_TYPE, INT_RACEDAY_AI_OPPONENTS,
                                       INT_RACEDAY_COLLISIONS, INT_RACEDAY_MIN_PLAYERS,
                                       INT_RACEDAY_PRIVATE_RACE};

void Add(FESettingsList &list, const char *text, int value) {
    FESettingsListOption o;
    std::snprintf(o.mString, sizeof o.mString, "%s", text);
    o.mData = value;
    list.push_back(o);
}

void AddLabel(FESettingsList &list, const char *label, int value) {
    Add(list, Localize::GetLocalizedString(bStringHash(label)), value);
}

void OnOff(FESettingsList &list) {
    AddLabel(list, "RACEDAY_SETTING_OFF", 0);
    AddLabel(list, "RACEDAY_SETTING_ON", 1);
}

} // namespace

void DefaultRaceDaySettings::Execute() {
    ++sRuns;
    gTheDALManager.SetInt(INT_RACEDAY_GAME_TYPE, 0);
    gTheDALManager.SetInt(INT_RACEDAY_AI_OPPONENTS, 1);
    gTheDALManager.SetInt(INT_RACEDAY_COLLISIONS, 1);
    gTheDALManager.SetInt(INT_RACEDAY_MIN_PLAYERS, mEntryPoint == 2 ? 2 : 1);
    gTheDALManager.SetInt(INT_RACEDAY_PRIVATE_RACE, 0);
}

void GetRaceDaySettingsScreenOptions::Execute() {
    if (!mpLists)
        return;
    for (int i = 0; i < kNumSettings; ++i)
        mpLists[i].clear();
    AddLabel(mpLists[0], "RACEDAY_SETTING_UNRANKED", 0);
    AddLabel(mpLists[0], "RACEDAY_SETTING_RANKED", 1);
    OnOff(mpLists[1]);
    OnOff(mpLists[2]);
    for (int n = 1; n <= 8; ++n) {
        char text[12];
        std::snprintf(text, sizeof text, "%d", n);
        Add(mpLists[3], text, n);
    }
    OnOff(mpLists[4]);
}

void GetRaceDaySettingsScreenOptionsSD::Execute() {
    if (!mpLists)
        return;
    for (int i = 0; i < kNumSettings; ++i)
        mpLists[i].clear();
    OnOff(mpLists[0]);
}

void GetRaceDaySettingsScreenData::Execute() {
    for (int i = 0; i < kNumSettings && mpValues; ++i) {
        mpValues[i] = 0;
        gTheDALManager.GetInt(kRowIds[i], mpValues[i]);
    }
}

void GetRaceDaySettingsScreenDataSD::Execute() {
    for (int i = 0; i < kNumSettings && mpValues; ++i)
        mpValues[i] = 0;
    if (mpValues)
        gTheDALManager.GetInt(INT_RACEDAY_AI_OPPONENTS, mpValues[0]);
}

// The custom race-day slots.

namespace {

using Gameplay::GHubRecord;

GHubRecord *RaceDayBeingSetUp() {
    UserProfile *profile = UserProfile::Get(0);
    return profile ? &profile->currentRaceDayConfig : nullptr;
}

// The slot's record when the slot holds a saved one.
bool SavedRecord(int slot, GHubRecord &out) {
    GHub *hub = SlotHub(slot);
    if (!hub)
        return false;
    out = hub->GetCustomizationData();
    return out.GetSaved();
}

DALCustomHubCommands::RaceSet UnlockedRaces() {
    DALCustomHubCommands::RaceSet races;
    DALCustomHubCommands::GetUnlockedRaces unlocked(&races);
    gTheDALManager.HandleCommand(&unlocked, -1);
    return races;
}

// Slots 0 to 4 in order; the first whose hub exists and whose record's
// saved flag is `saved`; -1 when none.
int FirstSlot(bool saved) {
    for (int i = 0; i < RaceDayKeys::kNumSlots; ++i)
        if (GHub *hub = SlotHub(i))
            if (hub->GetCustomizationData().GetSaved() == saved)
                return i;
    return -1;
}

// At most size - 1 characters of text, always terminated.
template <size_t N> void CopyText(char (&to)[N], const char *text) {
    bStrNCpy(to, text ? text : "", static_cast<int>(N));
    to[N - 1] = '\0';
}

} // namespace

GHub *SlotHub(int slot) {
    GTorquewayGame *game = GTorquewayGame::mObj;
    return game && slot >= 0 && slot < RaceDayKeys::kNumSlots ? game->GetCustomHubFromIndex(slot) : nullptr;
}

bool ExistsRaceDayWithName(const char *name) {
    GHubRecord r;
    for (int i = 0; i < RaceDayKeys::kNumSlots; ++i)
        if (SavedRecord(i, r) && bStrICmp(r.GetSaveName(), name ? name : "") == 0)
            return true;
    return false;
}

void DefaultRaceDay::Execute() {
    GHubRecord *r = RaceDayBeingSetUp();
    if (!r)
        return;
    const DALCustomHubCommands::RaceSet races = UnlockedRaces();
    DALCustomHubCommands::TrackSet tracks;
    DALCustomHubCommands::GetUnlockedTracks t(&tracks, &races);
    gTheDALManager.HandleCommand(&t, -1);
    const uint32_t track = tracks.empty() ? 0 : *tracks.begin();
    r->Clear();
    if (mPlayMode >= PLAY_MODE_SOLO && mPlayMode <= PLAY_MODE_MULTIPLAYER)
        r->SetPlayMode(static_cast<ePlayMode>(mPlayMode));
    r->SetTrack(track);
    r->SetDifficulty(1);
    r->SetRepairMarkerCount(3);
    r->SetGUID("");
    DefaultRaceDayEvents events(static_cast<int>(track));
    gTheDALManager.HandleCommand(&events, -1);
}

void DefaultRaceDayEvents::Execute() {
    for (int i = 0; i < GHubRecord::kMaxEvents; ++i) {
        DefaultRaceDayEvent event(i, mTrackLocation);
        gTheDALManager.HandleCommand(&event, -1);
    }
}

void DefaultRaceDayEvent::Execute() {
    GHubRecord *r = RaceDayBeingSetUp();
    if (!r)
        return;
    const DALCustomHubCommands::RaceSet races = UnlockedRaces();
    const uint32_t track = static_cast<uint32_t>(mTrackLocation);
    DALCustomHubCommands::RaceModeSet types;
    DALCustomHubCommands::GetUnlockedRaceModes modes(&types, &races, track, GRace::kRaceMode_NumTypes);
    gTheDALManager.HandleCommand(&modes, -1);
    if (types.empty())
        return;
    // A grip race when the track has one.
    auto type = types.lower_bound(GRace::kRaceType_Circuit_HeadsUp);
    if (type == types.end() || *type > GRace::kRaceType_Drag_HeadsUp)
        type = types.begin();
    DALCustomHubCommands::RaceSet filtered;
    DALCustomHubCommands::GetFilteredRaces onTrack(&filtered, &races, track, *type);
    gTheDALManager.HandleCommand(&onTrack, -1);
    if (!filtered.empty())
        r->GetCustomRaceDayEvent(mIndex).SetRaceData(*filtered.begin(), 2);
}

void RemoveEventFromList::Execute() {
    if (GHubRecord *r = RaceDayBeingSetUp())
        if (mEventIndex >= 0 && mEventIndex < GHubRecord::kMaxEvents)
            r->RemoveEventByIndex(static_cast<uint32_t>(mEventIndex));
}

void LoadRaceDay::Execute() {
    GHub *from = SlotHub(mLoadSlotIndex);
    GHub *active = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCustomHubFromIndex(-1) : nullptr;
    if (!from || !active)
        return;
    GHubRecord r = from->GetCustomizationData();
    active->LoadCustomizationData(r);
}

void DeleteRaceDay::Execute() {
    GHub *hub = SlotHub(mDeleteIndex);
    if (!hub)
        return;
    hub->Prepare();
    const GRaceDatabase *db = GRaceDatabase::mObj;
    if (GRaceStatistics *stats = GRaceStatistics::Get())
        for (uint32_t i = 0, n = hub->GetNumEvents(true); i < n; ++i)
            if (const GRaceParameters *race =
                    db ? db->GetRaceFromKey(hub->GetEventKey(static_cast<int>(i), true)) : nullptr)
                stats->Reset(race->GetEventHash());
    GCareer::Reset(hub);
    hub->ClearCustomizations();
}

void FindEmptyRaceDay::Execute() {
    mEmptySlotIndex = FirstSlot(false);
}

void FindFirstSavedRaceDay::Execute() {
    mFirstSavedSlotIndex = FirstSlot(true);
}

void FindAllSavedSlots::Execute() {
    mNumSavedSlots = 0;
    GHubRecord r;
    for (int i = 0; i < RaceDayKeys::kNumSlots; ++i) {
        if (!SavedRecord(i, r))
            continue;
        if (!mSlotsArray || mNumSavedSlots >= mNumElements)
            return;
        mSlotsArray[mNumSavedSlots++] = static_cast<uint32_t>(i);
    }
}

void AddCarsToCustomChallengeRaceDay::Execute() {
    using namespace FE::Career;
    GHub *hub = SlotHub(mRaceDaySlotId);
    UserProfile *profile = UserProfile::Get(0);
    const FECareer *career = FECareer::sInstance;
    if (!hub || !profile || !career)
        return;
    GHubRecord r = hub->GetCustomizationData();
    // The preset of player 0's race-day car of a slot; 0 for none.
    auto preset = [&](DAL_HUB_CARS slot) -> const FECarRecord * {
        const uint32_t handle = career->GetCarHandle(0, HUBTYPE_NONCAREER, slot);
        return handle == FECareer::kNoCar ? nullptr : profile->GetCarStable().GetCarRecordByHandle(handle);
    };
    for (int mode = CARMODE_GRIP; mode <= CARMODE_SPEED; ++mode)
        if (const FECarRecord *car = preset(static_cast<DAL_HUB_CARS>(mode)))
            r.SetCarForMode(static_cast<eCarMode>(mode), car->PresetKey);
    if (const FECarRecord *car = preset(INT_BACKUP_CAR)) {
        r.SetCarForMode(CARMODE_BACKUP, car->PresetKey);
        const int type = career->GetBackupCarType(0, HUBTYPE_NONCAREER);
        r.SetBackupCarMode(type >= CARMODE_DRIFT && type <= CARMODE_SPEED ? static_cast<eCarMode>(type)
                                                                          : CARMODE_GRIP);
    }
    hub->LoadCustomizationData(r);
}

void SaveActiveRaceDay::Execute() {
    GHub *hub = SlotHub(mRaceDaySlotId);
    UserProfile *profile = UserProfile::Get(0);
    if (!hub || !profile)
        return;
    GHubRecord r = hub->GetCustomizationData();
    // The word and the next number no saved slot has; five slots end the search.
    char name[GHubRecord::kSaveNameSize];
    do {
        profile->IncNumRaceDaySavesTotal(1);
        bSNPrintf(name, sizeof name, RaceDayKeys::kSaveNameFormat,
                  Localize::GetLocalizedString(RaceDayKeys::kSaveNameWord),
                  profile->GetNumRaceDaySavesTotal());
    } while (ExistsRaceDayWithName(name));
    r.SetSaveName(name);
    r.SetSaved(true);
    hub->LoadCustomizationData(r);
}

void CancelSaveForActiveRaceDay::Execute() {
    if (GHub *hub = SlotHub(mRaceDaySlotId)) {
        GHubRecord empty;
        hub->LoadCustomizationData(empty);
    }
}

void GetSharedRaceDaySaveName::Execute() {
    mSaveName[0] = '\0';
    if (GHub *hub = SlotHub(mRaceDaySlotId))
        CopyText(mSaveName, hub->GetCustomizationData().GetSaveName());
}

void GetRaceDaySavesOptionsForShareScreen::Execute() {
    if (!mpListOptions)
        return;
    GHubRecord r;
    for (int i = 0; i < RaceDayKeys::kNumSlots; ++i)
        if (SavedRecord(i, r))
            mpListOptions->AddTail(new FETreeDataNode(i, r.GetSaveName(), -1, static_cast<unsigned>(-1)));
}

void DoesUserHaveCustomHub::Execute() {
    ExistsLocal = false;
    LocalKey = 0;
    GTorquewayGame *game = GTorquewayGame::mObj;
    if (!game)
        return;
    char guid[GHubRecord::kGUIDSize] = {};
    if (mHubKey) {
        const int index = game->GetCustomHubIndexFromKey(mHubKey);
        GHub *hub =
            index >= -1 && index < RaceDayKeys::kNumSlots ? game->GetCustomHubFromIndex(index) : nullptr;
        if (!hub)
            return;
        CopyText(guid, hub->GetCustomizationData().GetGUID());
    } else if (mHubGUID && *mHubGUID) {
        CopyText(guid, mHubGUID);
    } else {
        return;
    }
    GHubRecord r;
    for (int i = 0; i < RaceDayKeys::kNumSlots; ++i)
        if (SavedRecord(i, r) && bStrCmp(r.GetGUID(), guid) == 0) {
            ExistsLocal = true;
            LocalKey = game->GetCustomHubKeyFromIndex(i);
            return;
        }
}

} // namespace DALRaceDayCommands
