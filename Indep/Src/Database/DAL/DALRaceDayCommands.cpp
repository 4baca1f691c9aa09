/*
 * Runs the commands behind the race-day screens: default settings and events, the option lists,
 * and the five custom slots with their saved race days. Commands run smaller commands through the
 * data manager and read the sets those fill as soon as HandleCommand returns. The race day being
 * set up is edited in place in the first profile, while a slot's record is copied out, changed and
 * loaded back into its hub. A new race day passes through CreateActiveRaceDay first, since it
 * starts from a fresh record; AddCarsToCustomChallengeRaceDay and SaveActiveRaceDay then add to
 * that record, and CancelSaveForActiveRaceDay empties it.
 */
#include "Database/DAL/DALRaceDayCommands.hpp"

#include "Database/DAL/DALCustomHubCommands.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALRaceDay.hpp"
#include "Database/DAL/DALRaceDayKeys.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FETreeData.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayEventManageScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDayManageScreen.hpp"
#include "Frontend/MenuScreens/RaceDay/FERaceDaySettingsScreen.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/GRaceStatistics.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Nokra/bStringHash.hpp"

#include <algorithm>
#include <cstdio>

namespace DALRaceDayCommands {

namespace {

using Screen = FERaceDaySettingsScreen;
constexpr int kMinPlayers = 2;
constexpr int kMaxPlayers = 8;

// A localised text is shown as it stands, never read as a format.
void Add(FESettingsList &list, const char *text, int value) {
    FESettingsListOption o;
    // Null text becomes an empty option, and a text longer than mString is cut with its terminator
    // kept.
    std::snprintf(o.mString, sizeof o.mString, "%s", text ? text : "");
    o.mData = value;
    list.push_back(o);
}

void AddText(FESettingsList &list, uint32_t key, int value) {
    Add(list, Localize::GetLocalizedString(key), value);
}

void OffOn(FESettingsList &list) {
    AddText(list, RaceDayKeys::kLabelOff, 0);
    AddText(list, RaceDayKeys::kLabelOn, 1);
}

} // namespace

// Split play starts unranked and without AI drivers, the other modes ranked and with them. In the
// order written, split gives 0, 1, 0, 2, 0 and the others 1, 1, 1, 2, 0.
void DefaultRaceDaySettings::Execute() {
    const bool split = mPlayMode == PLAY_MODE_SPLIT;
    gTheDALManager.SetInt(INT_RACEDAY_GAME_TYPE, split ? 0 : 1);
    gTheDALManager.SetInt(INT_RACEDAY_COLLISIONS, 1);
    gTheDALManager.SetInt(INT_RACEDAY_AI_OPPONENTS, split ? 0 : 1);
    gTheDALManager.SetInt(INT_RACEDAY_MIN_PLAYERS, kMinPlayers);
    gTheDALManager.SetInt(INT_RACEDAY_PRIVATE_RACE, 0);
}

void GetRaceDaySettingsScreenOptions::Execute() {
    if (!mpScreenOptions)
        return;
    // Options are appended, so without this a second run on the same lists would show them twice.
    for (int i = 0; i < kNumSettings; ++i)
        mpScreenOptions[i].clear();
    AddText(mpScreenOptions[Screen::GAME_TYPE], RaceDayKeys::kGameTypeUnranked, 0);
    AddText(mpScreenOptions[Screen::GAME_TYPE], RaceDayKeys::kGameTypeRanked, 1);
    OffOn(mpScreenOptions[Screen::AI_OPPONENTS]);
    OffOn(mpScreenOptions[Screen::COLLISIONS]);
    // An option's value is the player count itself, not its place in the list: the first of the
    // seven options carries 2 and the last 8.
    for (int n = kMinPlayers; n <= kMaxPlayers; ++n) {
        char text[12];
        std::snprintf(text, sizeof text, "%d", n);
        Add(mpScreenOptions[Screen::MIN_PLAYERS], text, n);
    }
    AddText(mpScreenOptions[Screen::PRIVATE_RACE], RaceDayKeys::kLabelNo, 0);
    AddText(mpScreenOptions[Screen::PRIVATE_RACE], RaceDayKeys::kLabelYes, 1);
}

// This page has one list, at index 0, and GetRaceDaySettingsScreenDataSD reads the AI opponents
// setting into index 0 of its data. The two must stay on the same setting.
void GetRaceDaySettingsScreenOptionsSD::Execute() {
    if (!mpScreenOptions)
        return;
    mpScreenOptions[0].clear();
    OffOn(mpScreenOptions[0]);
}

void GetRaceDaySettingsScreenData::Execute() {
    for (int i = 0; i < kNumSettings && mpData; ++i) {
        // DALRaceDay::GetInt leaves its output alone when it fails, so the 0 set here is what the
        // screen gets without a profile.
        mpData[i] = 0;
        gTheDALManager.GetInt(kSettingIds[i], mpData[i]);
    }
}

void GetRaceDaySettingsScreenDataSD::Execute() {
    if (!mpData)
        return;
    mpData[0] = 0;
    gTheDALManager.GetInt(INT_RACEDAY_AI_OPPONENTS, mpData[0]);
}

// The custom race-day slots.

namespace {

using Gameplay::GHubRecord;

// The pointer leads into the profile, so a change made through it takes effect at once and needs
// no loading back.
GHubRecord *RaceDayBeingSetUp() {
    UserProfile *profile = UserProfile::Get(0);
    return profile ? &profile->currentRaceDayConfig : nullptr;
}

// The slot's record when the slot holds a saved one.
bool SavedRecord(int slot, GHubRecord &out) {
    GHub *hub = SlotHub(slot);
    if (!hub)
        return false;
    // The copy is made before the saved flag is tested, so out is overwritten even when the result
    // is false; its contents count only on true.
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

// Null for a number outside 0 to 4. That keeps out -1, which GetCustomHubFromIndex takes as the
// active hub, so the -1 of a search that found no slot leads to no hub here.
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

// Builds the record in place on the first unlocked track, then has DefaultRaceDayEvents fill the
// events for that track. With no track unlocked it goes on with track 0.
void DefaultRaceDay::Execute() {
    GHubRecord *r = RaceDayBeingSetUp();
    if (!r)
        return;
    const DALCustomHubCommands::RaceSet races = UnlockedRaces();
    DALCustomHubCommands::TrackSet tracks;
    DALCustomHubCommands::GetUnlockedTracks t(&tracks, &races);
    gTheDALManager.HandleCommand(&t, -1);
    const uint32_t track = tracks.empty() ? 0 : *tracks.begin();
    // Clearing has to come before the setters and the event commands, which would otherwise lose
    // what they wrote. A play mode outside the three leaves the one the cleared record has.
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

// The race is chosen from the unlocked races and the track, not from the index, so the eight
// events all start out with the same race.
void DefaultRaceDayEvents::Execute() {
    for (int i = 0; i < GHubRecord::kMaxEvents; ++i) {
        DefaultRaceDayEvent event(i, mTrackLocation);
        gTheDALManager.HandleCommand(&event, -1);
    }
}

// Narrows in steps: the unlocked races give the types present on the track, one type is picked,
// and the first race of that type becomes the event. If a step comes up empty the event keeps what
// it had.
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
    // The 2 is the lap or heat number, the argument CreateActiveRaceDay fills from
    // mCurrNumLapsOrHeats.
    if (!filtered.empty())
        r->GetCustomRaceDayEvent(mIndex).SetRaceData(*filtered.begin(), 2);
}

// The index is checked while still signed, because -1 cast to uint32_t would be 4294967295.
// Numbers outside 0 to 7 do nothing.
void RemoveEventFromList::Execute() {
    if (GHubRecord *r = RaceDayBeingSetUp())
        if (mEventIndex >= 0 && mEventIndex < GHubRecord::kMaxEvents)
            r->RemoveEventByIndex(static_cast<uint32_t>(mEventIndex));
}

void LoadRaceDay::Execute() {
    GHub *from = SlotHub(mLoadSlotIndex);
    // Index -1 is the active hub, which SlotHub refuses, so the game is asked directly.
    GHub *active = GTorquewayGame::mObj ? GTorquewayGame::mObj->GetCustomHubFromIndex(-1) : nullptr;
    if (!from || !active)
        return;
    GHubRecord r = from->GetCustomizationData();
    active->LoadCustomizationData(r);
}

// Clears a slot together with the results of its events. The hub is prepared first, then its event
// keys lead to the races whose statistics are reset, then its career state goes and its
// customization last.
void DeleteRaceDay::Execute() {
    GHub *hub = SlotHub(mDeleteIndex);
    if (!hub)
        return;
    hub->Prepare();
    const GRaceDatabase *db = GRaceDatabase::mObj;
    // Without statistics the loop is skipped, and without a database no race is found; in both
    // cases the hub itself is still reset and cleared.
    if (GRaceStatistics *stats = GRaceStatistics::Get())
        for (uint32_t i = 0, n = hub->GetNumEvents(true); i < n; ++i)
            if (const GRaceParameters *race =
                    db ? db->GetRaceFromKey(hub->GetEventKey(static_cast<int>(i), true)) : nullptr)
                stats->Reset(race->GetEventHash());
    GCareer::Reset(hub);
    // This comes last because the loop above reads the event keys from the hub.
    hub->ClearCustomizations();
}

void FindEmptyRaceDay::Execute() {
    // With slots 0 and 1 saved and slot 2 not, this gives 2, while FindFirstSavedRaceDay gives 0.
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
        // A full array ends the search: with slots 0, 2 and 4 saved and room for two, the array
        // gets 0 and 2 and the count is 2. With a null array the count stays 0, so it can't be
        // used just to count.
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
    // This is a copy; the hub sees the cars once LoadCustomizationData hands it back at the end.
    GHubRecord r = hub->GetCustomizationData();
    // The preset of player 0's race-day car of a slot; 0 for none.
    auto preset = [&](DAL_HUB_CARS slot) -> const FECarRecord * {
        const uint32_t handle = career->GetCarHandle(0, HUBTYPE_NONCAREER, slot);
        return handle == FECareer::kNoCar ? nullptr : profile->GetCarStable().GetCarRecordByHandle(handle);
    };
    // The mode number doubles as the hub's car slot, so both enumerations must number these modes
    // alike. A mode without a car keeps the record's earlier entry.
    for (int mode = CARMODE_GRIP; mode <= CARMODE_SPEED; ++mode)
        if (const FECarRecord *car = preset(static_cast<DAL_HUB_CARS>(mode)))
            r.SetCarForMode(static_cast<eCarMode>(mode), car->PresetKey);
    if (const FECarRecord *car = preset(INT_BACKUP_CAR)) {
        r.SetCarForMode(CARMODE_BACKUP, car->PresetKey);
        const int type = career->GetBackupCarType(0, HUBTYPE_NONCAREER);
        // A backup type outside drift to speed is stored as grip, so the record gets a real car
        // mode.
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
        // The total rises before each try, so a taken number is passed over: at 3, with a saved
        // race day already named with 4, the first try is 4 and the second 5.
        profile->IncNumRaceDaySavesTotal(1);
        bSNPrintf(name, sizeof name, RaceDayKeys::kSaveNameFormat,
                  Localize::GetLocalizedString(RaceDayKeys::kSaveNameWord),
                  profile->GetNumRaceDaySavesTotal());
    } while (ExistsRaceDayWithName(name));
    r.SetSaveName(name);
    // Until this flag is loaded into the hub the slot counts as empty for FindEmptyRaceDay and is
    // skipped by the name search.
    r.SetSaved(true);
    hub->LoadCustomizationData(r);
}

// The editor's slot view and catalogue.

namespace {

// Values of mLapsHeatMode, which say how to read mCurrNumLapsOrHeats: as a number that can't be
// set, as laps or as heats.
constexpr uint8_t kFixedCount = 0, kLapCount = 1, kHeatCount = 2;
// Laps a looping race of the catalogue may be set to.
constexpr uint8_t kLapChoices = 5;

int DALIntOr0(int id, int i1) {
    int v = 0;
    gTheDALManager.GetInt(id, v, i1);
    return v;
}

// The race's key, icon, preview and names; the counts are the caller's.
void DescribeEvent(const GRaceParameters &race, FERaceDayEventData &row) {
    // Two ids are in play. The event hash serves the data-layer lookups below, while mData holds
    // the collection key, which CreateActiveRaceDay later stores in the record and RaceOfKey finds
    // again.
    const int hash = static_cast<int>(race.GetEventHash());
    row.mData = static_cast<int>(race.GetCollectionKey());
    row.mEventMode = static_cast<uint32_t>(DALIntOr0(INT_EVENT_MODE_ICON, hash));
    row.mPreviewHash = static_cast<uint32_t>(DALIntOr0(INT_TRACKINFO_ICON, hash));
    const int tag =
        GRaceDatabase::mObj ? GRaceDatabase::mObj->GetLocTagForTrackLayout(race.GetTrackLayout()) : -1;
    // The tag is padded to three digits: 7 hashes TRACK_CONFIG_007. Without a database the tag is
    // -1.
    row.mDisplayStringHash = FE::String::HashString("TRACK_CONFIG_%03d", tag);
    row.mAltDisplayStringHash = static_cast<uint32_t>(DALIntOr0(INT_EVENT_NAME_HASH, hash));
}

const GRaceParameters *RaceOfKey(uint32_t key) {
    return GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
}

void AddOption(FERaceDayManageListOptionInfo &list, int value, uint32_t text) {
    list.mOptionData.push_back(FERaceDayManageListOptionData{value, text});
}

// The current option of a list; null when the list has none there.
const FERaceDayManageListOptionData *Current(const FERaceDayManageListOptionInfo &list) {
    return list.mCurrOption < list.mOptionData.size() ? &list.mOptionData[list.mCurrOption] : nullptr;
}

// A list without a current option gives 0, the same as an option whose value is 0. Where that
// matters, as for the track in GetRaceDayAvailableRaces, Current is tested instead.
int CurrentValue(const FERaceDayManageListOptionInfo &list) {
    const FERaceDayManageListOptionData *o = Current(list);
    return o ? o->mData : 0;
}

uint32_t TrackName(uint32_t track) {
    return static_cast<uint32_t>(DALIntOr0(INT_LOC_TRACK_LOCATION_MC, static_cast<int>(track)));
}

DALCustomHubCommands::TrackSet UnlockedTracks(const DALCustomHubCommands::RaceSet &races) {
    DALCustomHubCommands::TrackSet tracks;
    DALCustomHubCommands::GetUnlockedTracks t(&tracks, &races);
    gTheDALManager.HandleCommand(&t, -1);
    return tracks;
}

} // namespace

// A saved slot gets one option per list, showing what is stored, and its event rows. Any other
// slot gets the full choices to build a race day from, and its event rows are left alone.
void GetRaceDaySlotOptionsForIndex::Execute() {
    FERaceDayManageScreenOptions *slot = mRaceDaySlotData;
    if (!slot)
        return;
    slot->mCurrSetting = 0;
    for (FERaceDayManageListOptionInfo &list : slot->mScreenOptions)
        list.Clear();
    FERaceDayManageListOptionInfo &location = slot->mScreenOptions[SETTINGS_OPTION_LOCATION];
    FERaceDayManageListOptionInfo &challenge = slot->mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB];
    FERaceDayManageListOptionInfo &difficulty = slot->mScreenOptions[SETTINGS_OPTION_DIFFICULTY];
    FERaceDayManageListOptionInfo &markers = slot->mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS];
    GHubRecord r;
    if (SavedRecord(mRaceDayIndex, r)) {
        slot->mIsFilled = true;
        slot->mIsShared = r.GetIsShared() != 0;
        AddOption(location, static_cast<int>(r.GetTrack()), TrackName(r.GetTrack()));
        const bool isChallenge = r.GetIsChallengeCustomHub();
        AddOption(challenge, isChallenge ? 1 : 0,
                  isChallenge ? RaceDayKeys::kLabelYes : RaceDayKeys::kLabelNo);
        const int d = static_cast<int>(r.GetDifficulty()), n = static_cast<int>(r.GetRepairMarkerCount());
        AddOption(difficulty, d, FE::String::HashString(RaceDayKeys::kDifficultyFormat, d));
        AddOption(markers, n, FE::String::HashString(RaceDayKeys::kRepairMarkersFormat, n));
        // A stored count past the eight events shows the eight.
        const uint32_t events =
            std::min<uint32_t>(r.GetEventCount(), FERaceDayManageScreenOptions::kMaxEvents);
        slot->mPlayMode = static_cast<uint8_t>(r.GetPlayMode());
        // Despite its name this is a count: CreateActiveRaceDay uses it as the end of its loop, so
        // 3 means rows 0 to 2.
        slot->mLastEvent = static_cast<uint8_t>(events);
        slot->mCurrEvent = 0;
        for (uint32_t i = 0; i < events; ++i) {
            const GHubRecord::GEventRecord &e = r.mEvents[i];
            // A row keeps its event's index. An unknown key skips its own row and does not move
            // the later ones up.
            const GRaceParameters *race = RaceOfKey(e.GetRaceKey());
            if (!race)
                continue;
            FERaceDayEventData &row = slot->mEvents[i];
            DescribeEvent(*race, row);
            const uint32_t laps = e.GetNumberOfLaps(), heats = e.GetNumberOfHeats();
            // The larger number decides: 1 lap and 3 heats show 3 heats, 3 laps and 1 heat show 3
            // laps, and 1 of both is a fixed count of 1.
            if (laps < heats) {
                row.mLapsHeatMode = kHeatCount;
                row.mCurrNumLapsOrHeats = static_cast<uint8_t>(heats);
            } else {
                row.mLapsHeatMode = laps > 1 ? kLapCount : kFixedCount;
                row.mCurrNumLapsOrHeats = static_cast<uint8_t>(laps);
            }
            row.mNumLapsOrHeats = 1;
        }
    } else {
        slot->mIsShared = false;
        slot->mIsFilled = false;
        for (uint32_t track : UnlockedTracks(UnlockedRaces()))
            AddOption(location, static_cast<int>(track), TrackName(track));
        AddOption(challenge, 0, RaceDayKeys::kLabelNo);
        AddOption(challenge, 1, RaceDayKeys::kLabelYes);
        for (int d = 1; d <= 4; ++d)
            AddOption(difficulty, d, FE::String::HashString(RaceDayKeys::kDifficultyFormat, d));
        // In this branch mPlayMode is read and not set, so the caller must have filled it.
        // Multiplayer gets a single option of value 0 with its own text, other modes 0 to 5
        // markers.
        if (slot->mPlayMode != PLAY_MODE_MULTIPLAYER)
            for (int n = 0; n <= 5; ++n)
                AddOption(markers, n, FE::String::HashString(RaceDayKeys::kRepairMarkersFormat, n));
        else
            AddOption(markers, 0, RaceDayKeys::kMultiplayerRepairMarkers);
    }
    // AddOption doesn't touch mNumOptions, so the counts are taken here, once both branches have
    // filled their lists.
    for (FERaceDayManageListOptionInfo &list : slot->mScreenOptions)
        list.mNumOptions = static_cast<uint32_t>(list.mOptionData.size());
}

// Builds the catalogue for the slot's current track as pages of types of races. Each page asks for
// the unlocked types of its mode, and each type that fits the play mode and difficulty for its
// races. Without a current location the catalogue is left as it was.
void GetRaceDayAvailableRaces::Execute() {
    const FERaceDayManageScreenOptions *slot = mRaceDaySlotData;
    if (!slot || !mAvailableRaces)
        return;
    const FERaceDayManageListOptionData *location = Current(slot->mScreenOptions[SETTINGS_OPTION_LOCATION]);
    if (!location)
        return;
    const int difficulty = CurrentValue(slot->mScreenOptions[SETTINGS_OPTION_DIFFICULTY]);
    const uint32_t track = static_cast<uint32_t>(location->mData);
    // Difficulties 1 and 2 drop the wheelie drag types below. A slot without a current difficulty
    // reads as 0 and keeps them.
    const bool easy = difficulty == 1 || difficulty == 2;
    const DALCustomHubCommands::RaceSet races = UnlockedRaces();
    // The position is the page number in mModeData, and the lap rule below tests page 1 by number,
    // so a change of order here has to be carried through there.
    static constexpr GRace::Mode kPageModes[FERaceDayEventManageModeScreenOptions::kNumModes] = {
        GRace::kRaceMode_Grip, GRace::kRaceMode_HighSpeedChallenge, GRace::kRaceMode_Drag,
        GRace::kRaceMode_Drift};
    for (int m = 0; m < FERaceDayEventManageModeScreenOptions::kNumModes; ++m) {
        FERaceDayEventManageModeData &page = mAvailableRaces->mModeData[m];
        // A page is filled afresh: its list and its count stay together.
        page.mTypesData.clear();
        page.mNumTypes = 0;
        DALCustomHubCommands::RaceModeSet types;
        DALCustomHubCommands::GetUnlockedRaceModes modes(&types, &races, track, kPageModes[m]);
        gTheDALManager.HandleCommand(&modes, -1);
        for (GRace::Type t : types) {
            if (t == GRace::kRaceType_Circuit_Class && slot->mPlayMode != PLAY_MODE_SOLO)
                continue;
            if (easy && t >= GRace::kRaceType_Drag_Wheelie_HeadsUp &&
                t <= GRace::kRaceType_Drag_Wheelie_Class)
                continue;
            FERaceDayEventManageEventTypes entry;
            entry.mEventTypeName = static_cast<uint32_t>(DALIntOr0(INT_EVENT_TYPE_NAME_LANG_HASH, t));
            DALCustomHubCommands::RaceSet ofType;
            DALCustomHubCommands::GetFilteredRaces filtered(&ofType, &races, track, t);
            gTheDALManager.HandleCommand(&filtered, -1);
            for (uint32_t key : ofType) {
                const GRaceParameters *race = RaceOfKey(key);
                if (!race)
                    continue;
                FERaceDayEventData row;
                DescribeEvent(*race, row);
                // Heats are tested before laps, so a looping race with two or more heats is set by
                // heats. One heat is no choice and falls through to the lap test.
                if (race->GetNumHeats() >= 2) {
                    row.mLapsHeatMode = kHeatCount;
                    row.mNumLapsOrHeats = 1;
                    row.mCurrNumLapsOrHeats = static_cast<uint8_t>(race->GetNumHeats());
                } else if (race->GetIsLoopingRace() && m != 1) {
                    // Five lap choices are offered and the race's own lap count is the current
                    // one. Looping races on page 1, the high-speed challenges, don't come here and
                    // get a fixed 1.
                    row.mLapsHeatMode = kLapCount;
                    row.mNumLapsOrHeats = kLapChoices;
                    row.mCurrNumLapsOrHeats = static_cast<uint8_t>(race->GetNumLaps());
                } else {
                    row.mLapsHeatMode = kFixedCount;
                    row.mNumLapsOrHeats = 1;
                    row.mCurrNumLapsOrHeats = 1;
                }
                entry.mEvents.push_back(row);
                ++entry.mNumEvents;
            }
            // The entry is moved in after its events are complete, as it is empty of them
            // afterwards.
            page.mTypesData.push_back(std::move(entry));
            ++page.mNumTypes;
        }
    }
}

// Turns the choices made on the screen into the slot's record and makes its hub the current one.
// mRaceDayHubKey is 0 when the slot data or the hub is absent.
void CreateActiveRaceDay::Execute() {
    mRaceDayHubKey = 0;
    const FERaceDayManageScreenOptions *slot = mRaceDaySlotData;
    GHub *hub = SlotHub(mRaceDaySlotId);
    if (!slot || !hub)
        return;
    // Starting from a new record keeps cars, name and saved flag of the slot's earlier contents
    // out of this race day.
    GHubRecord r;
    r.SetDifficulty(static_cast<uint32_t>(CurrentValue(slot->mScreenOptions[SETTINGS_OPTION_DIFFICULTY])));
    r.SetIsChallengeCustomHub(CurrentValue(slot->mScreenOptions[SETTINGS_OPTION_CHALLENGE_HUB]) != 0);
    r.SetRepairMarkerCount(
        static_cast<uint32_t>(CurrentValue(slot->mScreenOptions[SETTINGS_OPTION_REPAIR_MARKERS])));
    r.SetTrack(static_cast<uint32_t>(CurrentValue(slot->mScreenOptions[SETTINGS_OPTION_LOCATION])));
    if (slot->mPlayMode <= PLAY_MODE_MULTIPLAYER)
        r.SetPlayMode(static_cast<ePlayMode>(slot->mPlayMode));
    // The rows are the race day's events: the record counts them.
    const int events = std::min<int>(slot->mLastEvent, GHubRecord::kMaxEvents);
    // Row i becomes event i, with the row's collection key and its current lap or heat number. The
    // bound keeps a larger mLastEvent within the record's eight events.
    for (int i = 0; i < events; ++i)
        r.GetCustomRaceDayEvent(i).SetRaceData(static_cast<uint32_t>(slot->mEvents[i].mData),
                                               slot->mEvents[i].mCurrNumLapsOrHeats);
    r.SetEventCount(static_cast<uint32_t>(events));
    r.SetGUID("");
    hub->LoadCustomizationData(r);
    // The key is read after the record is loaded and then given to the data layer as the current
    // hub.
    mRaceDayHubKey = hub->GetCollectionKey();
    gTheDALManager.SetInt(DALHub::INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(mRaceDayHubKey));
}

void CancelSaveForActiveRaceDay::Execute() {
    if (GHub *hub = SlotHub(mRaceDaySlotId)) {
        // A new record replaces the slot's own, so the events, cars and settings put there by the
        // earlier commands are gone.
        GHubRecord empty;
        hub->LoadCustomizationData(empty);
    }
}

void GetSharedRaceDaySaveName::Execute() {
    // Emptied first, so a slot without a hub gives an empty name and not the one of an earlier
    // run.
    mSaveName[0] = '\0';
    if (GHub *hub = SlotHub(mRaceDaySlotId))
        CopyText(mSaveName, hub->GetCustomizationData().GetSaveName());
}

// Lists the saved slots in order, each node carrying its slot number, so gaps do no harm: slots 1
// and 3 give two nodes with 1 and 3. The nodes are allocated here and passed to the list, and this
// command does not free them.
void GetRaceDaySavesOptionsForShareScreen::Execute() {
    if (!mpListOptions)
        return;
    GHubRecord r;
    for (int i = 0; i < RaceDayKeys::kNumSlots; ++i)
        if (SavedRecord(i, r))
            mpListOptions->AddTail(new FETreeDataNode(i, r.GetSaveName(), -1, static_cast<unsigned>(-1)));
}

// Finds the saved slot whose GUID equals that of the hub asked for. The hub is named by key or,
// when the key is 0, by the GUID text itself; with neither the answer stays false and 0.
void DoesUserHaveCustomHub::Execute() {
    ExistsLocal = false;
    LocalKey = 0;
    GTorquewayGame *game = GTorquewayGame::mObj;
    if (!game)
        return;
    char guid[GHubRecord::kGUIDSize] = {};
    if (mHubKey) {
        // Unlike SlotHub this accepts -1, so the active hub can be asked about too. Other numbers
        // outside the five slots end the command with nothing found.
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
            // This is the key of the saved slot that matched, which may differ from mHubKey when
            // the question was about the active hub.
            LocalKey = game->GetCustomHubKeyFromIndex(i);
            return;
        }
}

} // namespace DALRaceDayCommands
