/*
 * Runs the hub commands behind the menus: texts, records, required cars, king rewards and the
 * career map. A command object carries its input and its answer in its own fields; Execute reads
 * live state from GTorquewayGame, GCareer and the player's car stable, and goes through
 * gTheDALManager for values and for other commands. The map is built in order: GetMapHubs turns
 * game tiers into FEMapTier and FEMapHub objects, AddHub works out the state bits of a hub, and
 * InitNewCustomMapHub fills in custom hubs from their saved record. GetNewlyUnlockedHubs then
 * reads that same tier list, including the previous counts copied into it, to find what changed.
 */
#include "Database/DAL/DALHubCommands.hpp"

#include <algorithm>

#include "AttribSys/AttribHash.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALLangHash.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Gameplay/GRaceDatabase.hpp"
#include "Gameplay/GRaceParameters.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Generated/AttribSys/gameplay.hpp"
#include "Generated/Messages/MHubCarChanged.hpp"
#include "Generated/Messages/MHubEventChanged.hpp"
#include "Generated/Messages/MHubEventStart.hpp"
#include "Misc/Startup.hpp"
#include "Nokra/bPtr32.hpp"
#include "Nokra/bString.hpp"

// At zero, AddFETierFromGTier leaves hubs with a nonzero kCEOnlyKey attribute off the map.
extern int IsCollectorsEdition;

namespace DALHubCommands {

namespace {

#include "Database/DAL/DALHubTables.inc"

// Bounds the index into kOrgNames, so it has to match that table: valid organisations are 0 to 6.
constexpr int kNumOrgBodies = 7;

// The fallback is loaded before the call and the result flag is ignored, so a getter that leaves
// its output untouched yields the fallback.
int Ask(int id, int fallback, int i1 = -1) {
    int v = fallback;
    gTheDALManager.GetInt(id, v, i1);
    return v;
}

float AskFloat(int id, float fallback, int i1) {
    float v = fallback;
    gTheDALManager.GetFloat(id, v, i1);
    return v;
}

// Null before the game object exists as well as when the lookup finds nothing, so callers need
// just one check.
GHub *Hub(uint32_t key) {
    return GTorquewayGame::mObj ? GTorquewayGame::mObj->GetHub(key) : nullptr;
}

// Key 0 stands for no race and is never looked up; the result is also null while there is no race
// database.
GRaceParameters *Race(uint32_t key) {
    return key && GRaceDatabase::mObj ? GRaceDatabase::mObj->GetRaceFromKey(key) : nullptr;
}

// Taking the array by reference fixes its length at kTextSize: a buffer of another size does not
// compile, so the size passed on is right.
void Localised(char (&out)[kTextSize], uint32_t hash) {
    Localize::GetLocalizedString(out, kTextSize, hash);
}

// The event mode (1 grip, 2 drift, 3 drag, 4 speed) of each of the hub's
// events whose race exists; -1 for the others.
int CountModes(const GHub *hub, int (&counts)[4]) {
    // Modes are 1-based and the counters 0-based. Two drift events and one drag event give {0, 2,
    // 1, 0} and a return value of 3.
    std::fill(std::begin(counts), std::end(counts), 0);
    int n = 0;
    const uint32_t events = hub->GetNumEvents(true);
    for (uint32_t i = 0; i < events; ++i) {
        const GRaceParameters *race = Race(hub->GetEventKey(static_cast<int>(i), true));
        // A missing race becomes mode -1, which the range check below drops together with unknown
        // modes, so the index stays within 0 to 3.
        const int mode = race ? Ask(INT_EVENT_MODE, -1, static_cast<int>(race->GetEventHash())) : -1;
        if (mode >= 1 && mode <= 4) {
            ++counts[mode - 1];
            ++n;
        }
    }
    return n;
}

// An organisation outside the table shows the fallback text instead of reading past kOrgNames.
void OrgName(const GHub *hub, char (&out)[kTextSize]) {
    const int org = hub->GetOrgBody();
    Localised(out, org >= 0 && org < kNumOrgBodies ? kOrgNames[org] : kNoTextFallback);
}

// A custom hub has its track in its record, other hubs in an attribute. An unsaved record counts
// as track 0, whatever track it holds.
void LocationName(const GHub *hub, char (&out)[kTextSize]) {
    uint32_t track = 0;
    if (hub->IsCustomHub()) {
        const Gameplay::GHubRecord record = hub->GetCustomizationData();
        track = record.GetSaved() ? record.GetTrack() : 0;
    } else {
        track = static_cast<uint32_t>(DALHub::IntAttribute(hub, kHubTrackKey));
    }
    // Text hashes travel through the int interface and are cast back to unsigned afterwards; the
    // bits survive the round trip.
    const int text = Ask(INT_LOC_TRACK_LOCATION, static_cast<int>(kNoTextFallback), static_cast<int>(track));
    Localised(out, static_cast<uint32_t>(text));
}

// Reads profile slot 0, the first player's, and gives null while there is none. Callers have to
// check.
FEPlayerCarDB *Stable() {
    UserProfile *profile = UserProfile::spUserProfiles[0];
    return profile ? &profile->GetCarStable() : nullptr;
}

// The short name of the car a preset key describes (or its fallback's).
uint32_t PresetShortName(uint32_t presetKey) {
    DALVehicleCommands::GetPresetCarInfo preset(presetKey, DALVehicleCommands::MODE_MAX);
    // The command writes its answer into preset.mCarInfo, so it has to run before the handle is
    // read below.
    gTheDALManager.HandleCommand(&preset, -1);
    FEPlayerCarDB *stable = Stable();
    const FECarRecord *car = stable ? stable->GetCarRecordByHandle(preset.mCarInfo.handle) : nullptr;
    // The stable can return a record that is marked free; that counts as no car and gives 0.
    return car && !car->IsFree() ? car->GetShortNameHash() : 0;
}

bool IsWonOrDominated(uint32_t key) {
    return GCareer::IsHubWon(key) || GCareer::IsHubDominated(key);
}

// One event of a map hub, from its race; defaults when the race is missing.
EventDisplayData DisplayDataOf(uint32_t eventKey, const uint32_t *laps, const uint32_t *heats) {
    EventDisplayData d;
    const GRaceParameters *race = Race(eventKey);
    if (!race)
        return d;
    const int hash = static_cast<int>(race->GetEventHash());
    d.mEventHash = race->GetEventHash();
    // The field's own default doubles as the fallback in these queries, so an unanswered one
    // leaves the default in place.
    d.mIconHash = Ask(INT_EVENT_MODE_ICON, d.mIconHash, hash);
    d.mPreviewHash = Ask(INT_TRACKINFO_ICON, d.mPreviewHash, hash);
    d.mLengthMeters = AskFloat(FLT_LENGTH_METERS, d.mLengthMeters, hash);
    d.mEventNameHash = Ask(INT_EVENT_NAME_HASH, d.mEventNameHash, hash);
    // Null pointers mean the race's own numbers; a custom hub passes the laps and heats stored in
    // its record instead.
    const int numHeats = heats ? static_cast<int>(*heats) : race->GetNumHeats();
    const int numLaps = laps ? static_cast<int>(*laps) : race->GetNumLaps();
    // One field shows either number. With 3 heats and 2 laps it holds 3 and the heats flag is set;
    // with 1 heat and 4 laps it holds 4 and the flag stays clear.
    if (numHeats >= 2) {
        d.mNumLapsOrHeats = numHeats;
        d.mEventData |= EventDisplayData::kCountsHeats;
    } else {
        d.mNumLapsOrHeats = numLaps;
    }
    const int type = Ask(INT_EVENT_TYPE, -1, hash);
    if (IsDragWheelieEventType(type))
        d.mEventData |= EventDisplayData::kDragWheelie;
    return d;
}

} // namespace

// ---- Texts of a hub

void GetHubOrgName::Execute() {
    // Emptied first, so an unknown hub gives an empty string and not leftover text.
    mHubOrgName[0] = '\0';
    if (const GHub *hub = Hub(mHubKey))
        OrgName(hub, mHubOrgName);
}

void GetHubLocationName::Execute() {
    mHubLocationName[0] = '\0';
    if (const GHub *hub = Hub(mHubKey))
        LocationName(hub, mHubLocationName);
}

void GetHubPreviewDisplay::Execute() {
    mHeader[0] = mSubHeader[0] = '\0';
    const GHub *hub = Hub(mHubKey);
    if (!hub)
        return;
    // A saved custom hub shows its location above its save name. An unsaved one gets a fixed
    // header, and the sub-header stays empty.
    if (hub->IsCustomHub()) {
        const Gameplay::GHubRecord record = hub->GetCustomizationData();
        if (record.GetSaved()) {
            bSafeStrCpy(mSubHeader, record.GetSaveName());
            LocationName(hub, mHeader);
        } else {
            Localised(mHeader, kUnsavedCustomHeader);
        }
        return;
    }
    OrgName(hub, mSubHeader);
    Localised(mHeader, hub->GetLocalizationNameHash());
}

void GetHubRecordHolder::Execute() {
    mRecordHolder[0] = '\0';
    mPointRecord = 0;
    const GHub *hub = Hub(mHubKey);
    if (!hub)
        return;
    const uint32_t threshold = hub->GetRecordThreshold();
    const GCareerItemSaveInfo *save = GCareer::GetHubSaveFromKey(mHubKey);
    const uint32_t best = save ? save->mPoints : 0;
    // The player has to beat the threshold, not equal it. With a threshold of 5000, a best of 5000
    // still shows the hub's holder, while 5001 shows the player with 5001 points.
    if (threshold < best) {
        Localised(mRecordHolder, kPlayerHoldsRecord);
        mPointRecord = best;
        return;
    }
    const int holder = hub->GetRecordHolder();
    // A holder of -1 has no name text: the name stays empty but the points are still reported.
    if (holder != -1)
        Localised(mRecordHolder, static_cast<uint32_t>(holder));
    mPointRecord = threshold;
}

// ---- Race modes and cars of a hub

void GetRaceModeTypesFromHub::Execute() {
    mRaceModeTypeList.clear();
    const GHub *hub = Hub(mHubKey);
    if (!hub)
        return;
    int counts[4];
    CountModes(hub, counts);
    // The order table holds row numbers that index both counts and kRaceModeRows, so those two
    // have to list the modes in the same order.
    for (int row : kRaceModeListOrder)
        if (counts[row] > 0) {
            const RaceModeRow &r = kRaceModeRows[row];
            // The count is stored in one byte; without the cap at 255, 256 events would wrap to 0.
            mRaceModeTypeList.push_back(
                {r.mIcon, r.mName, static_cast<uint8_t>(std::min(counts[row], 255)), r.mMode});
        }
    // The backup car: its key and type, then its row among the presets.
    uint32_t backupKey = 0;
    // -1 means no backup car and ends the command further down. Both branches set the type and the
    // key together.
    int backupType = -1;
    if (hub->IsChallenge() && !hub->IsCustomHub()) {
        const int mode = DALHub::IntAttribute(hub, kBackupModeKey);
        const char *name = DALHub::TextAttribute(hub, kCarNameKey);
        if (mode >= 1 && mode <= 4 && name && *name && bStrCmp(name, "NONE") != 0) {
            backupType = kBackupModeCarType[mode - 1];
            backupKey = Attrib::StringHash32(name);
        }
    } else if (hub->IsCustomHub()) {
        const Gameplay::GHubRecord record = hub->GetCustomizationData();
        const uint32_t car = record.GetCarForMode(CARMODE_BACKUP);
        const int mode = static_cast<int>(record.GetBackupCarMode());
        // A custom hub stores the car type itself, so it is used directly, without the table that
        // the other branch needs.
        if (record.GetIsChallengeCustomHub() && car != 0 && mode >= CARMODE_GRIP && mode <= CARMODE_SPEED) {
            backupType = mode;
            backupKey = car;
        }
    }
    if (backupType < 0)
        return;
    DALVehicleCommands::GetPresetCarInfo preset(backupKey,
                                                static_cast<DALVehicleCommands::RaceMode>(backupType));
    gTheDALManager.HandleCommand(&preset, -1);
    // No preset and no fallback preset: no backup car rather than a car 0.
    if (preset.mCarInfo.handle == 0)
        return;
    // The backup fields are written only here, so each early return above leaves them as they were
    // before the call.
    mBackupCar = preset.mCarInfo.handle;
    mBackupCarNameHash = preset.mCarInfo.carNameHash;
    mBackupCarKey = backupKey;
    mBackupCarType = static_cast<uint8_t>(backupType);
}

void GetRequiredCarsToRaceHub::Execute() {
    std::fill(std::begin(mHasCars), std::end(mHasCars), false);
    std::fill(std::begin(mRequiredCars), std::end(mRequiredCars), false);
    const GHub *hub = Hub(mHubKey);
    if (!hub)
        return;
    int counts[4];
    CountModes(hub, counts);
    for (int m = 0; m < 4; ++m) {
        // A mode without events is neither required nor looked up; both of its flags stay false.
        if (counts[m] == 0)
            continue;
        mRequiredCars[m] = true;
        // The counter index is cast straight to a race mode, so the first four RaceMode values
        // have to follow the order used by CountModes.
        DALVehicleCommands::GetCarsForHub cars(mHubKey, static_cast<DALVehicleCommands::RaceMode>(m));
        gTheDALManager.HandleCommand(&cars, -1);
        mHasCars[m] = !cars.mVector.empty();
    }
}

void GetAllFirstTimeInHubCars::Execute() {
    mCarList.clear();
    FEPlayerCarDB *stable = Stable();
    const GHub *hub = GTorquewayGame::CurrentHub();
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    if (!stable || !hub || !career)
        return;
    // Career and non-career hubs keep separate sets of car slots; the current hub's type decides
    // which set is read.
    const auto type = DALHub::IntAttribute(hub, kHubTypeKey) == kCareerHubType
                          ? FE::Career::HUBTYPE_CAREER
                          : FE::Career::HUBTYPE_NONCAREER;
    for (int slot = 0; slot < FE::Career::HubCarInfoStruct::kNumSlots; ++slot) {
        const uint32_t handle = career->GetCarHandle(0, type, static_cast<FE::Career::DAL_HUB_CARS>(slot));
        if (handle == FE::Career::FECareer::kNoCar)
            continue;
        const FECarRecord *car = stable->GetCarRecordByHandle(handle);
        // Career handles above 254 are treated as having no career record, so such cars are
        // skipped before the lookup.
        if (!car || car->IsFree() || car->CareerHandle > 254)
            continue;
        const FECareerRecord *record = stable->GetCareerRecordByHandle(car->CareerHandle);
        // There is no check for duplicates: a car that sits in two slots is listed twice.
        if (record && record->HasNeverBeenInHub)
            mCarList.push_back(car->VehicleKey);
    }
}

// ---- Selecting and starting

void SelectCar::Execute() {
    // The port decides who hears about the choice: the server when mSendToServer is set, otherwise
    // local listeners.
    MHubCarChanged(static_cast<uint32_t>(mCarHandle), mPlayerIndex)
        .Post(EventSys::Hash32(mSendToServer ? kServerPort : kLocalPort));
}

void StartEvent::Execute() {
    MHubEventStart(static_cast<unsigned int>(mEventIndex)).Post(EventSys::Hash32(kServerPort));
}

void ChangeEvent::Execute() {
    MHubEventChanged(static_cast<unsigned int>(mEventIndex), mMinPlayers, mCollisions, mHandicapping, mNOS,
                     mPublic, mAIOpponents, mGameRanked)
        .Post(EventSys::Hash32(kServerPort));
}

// ---- Small queries

void GetEventIndex::Execute() {
    const GHub *hub = GTorquewayGame::CurrentHub();
    // Without a current hub the index is 0, so a caller that needs to tell the cases apart has to
    // check for a hub itself.
    mEventIndex = hub ? static_cast<int>(hub->GetEventIndex(mAttribKey)) : 0;
}

void GetHubIsType::Execute() {
    const GHub *hub = Hub(mHubKey);
    // An absent type attribute reads as 0, so a hub without one matches when mHubType is 0.
    mIsType = hub && DALHub::IntAttribute(hub, kHubTypeKey) == mHubType;
}

void GetScoresAndConditions::Execute() {
    // Zeroed first because the getters' results are ignored; a value that cannot be read stays 0.
    mScorePlayer1 = mScorePlayer2 = mWinCondition = mDominateCondition = 0;
    gTheDALManager.GetInt(DALHub::INT_SCORE, mScorePlayer1, -1);
    gTheDALManager.GetInt(DALHub::INT_SCORE, mScorePlayer2, 1);
    gTheDALManager.GetInt(DALHub::INT_WIN_CONDITION, mWinCondition);
    gTheDALManager.GetInt(DALHub::INT_DOMINATE_CONDITION, mDominateCondition);
}

void GetHasPlayerWonOrDominated::Execute() {
    GetScoresAndConditions scores;
    gTheDALManager.HandleCommand(&scores, -1);
    // Reaching a threshold exactly is enough. A score of 100 against a win condition of 100 and a
    // dominate condition of 150 is won but not dominated.
    mWon = scores.mScorePlayer1 >= scores.mWinCondition;
    mDominated = scores.mScorePlayer1 >= scores.mDominateCondition;
}

void SetPracticeMode::Execute() {
    // The global flag is set even when no hub is current; the hub is told only if there is one.
    DebugForcePracticeMode = mPractice ? 1 : 0;
    if (GHub *hub = GTorquewayGame::CurrentHub())
        hub->SetPracticeMode(mPractice);
}

// ---- King hubs

void GetKingHubRewardData::Execute() {
    mCashReward = 0.0f;
    mCarHandle = 0xFFFFFFFF;
    mRaceMode = 4;
    const GHub *hub = Hub(mHubKey);
    uint32_t car = FECarRecord::kFree;
    uint32_t blueprint = 4;
    if (FEPlayerCarDB *stable = Stable())
        stable->GetLastAwardedKingCar(car, blueprint);
    mCarHandle = car;
    // Race modes run from 0 to 3, and 4 means none, so a larger value is folded into 4.
    mRaceMode = blueprint <= 3 ? static_cast<uint8_t>(blueprint) : 4;
    if (!hub)
        return;
    const int cash = DALHub::IntAttribute(hub, GCareer::IsHubDominated(hub) ? kDominateCashKey : kWinCashKey);
    // Set before the repeat check below, so a screen that asks again still shows the amount
    // although nothing more is paid.
    mCashReward = static_cast<float>(cash);
    // Once per hub and king car: the screen may ask again.
    if (sPaid && sPaidHubKey == mHubKey && sPaidCarHandle == car)
        return;
    gTheDALManager.IncrementInt(DAL_CAREER_CASH, cash);
    sPaid = true;
    sPaidHubKey = mHubKey;
    sPaidCarHandle = car;
}

void GetKingHubData::Execute() {
    for (KingHubRaceData &row : mHubRaceData)
        row = {0, 0};
    mNumRaces = 0;
    const GHub *hub = Hub(mHubKey);
    if (!hub)
        return;
    // The cap limits how many rows the loop below fills; events beyond kKingMaxRaces are left out.
    mNumRaces = static_cast<int>(std::min<uint32_t>(hub->GetNumEvents(true), kKingMaxRaces));
    int first = 0;
    for (const KingRow &row : kKingRows)
        if (row.mHub == mHubKey) {
            mKingType = static_cast<KingType>(row.mKingType);
            mTitleTextHash = row.mTitle;
            mHelpTextHash = row.mHelp;
            mBackgroundTexture = FEHashUpper(row.mBackground);
            first = row.mFirstEvent;
        }
    // A race that cannot be found leaves its row at zero but still counts in mNumRaces, so row
    // numbers keep matching event numbers.
    for (int i = 0; i < mNumRaces; ++i) {
        const GRaceParameters *race = Race(hub->GetEventKey(i, true));
        if (!race)
            continue;
        mHubRaceData[i].trackNameHash = Ask(INT_EVENT_NAME_HASH, 0, static_cast<int>(race->GetEventHash()));
        // Event strings are numbered on from the hub's first event: with first at 4, the third
        // race (i = 2) formats the number 6.
        mHubRaceData[i].fengStringHash = FE::String::HashString(kEventFengFormat, i + first);
    }
}

// ---- Hub cars of a quick start

void CreateHubCars::Execute() {
    // Runs only under one of the two quick-start switches, and once. The flag is set at the very
    // end, so a call made before the stable or career exists can be repeated later.
    if ((!AllContentUnlocked && !SkipCareerIntro) || careersHubCarsAlreadyCreated)
        return;
    FEPlayerCarDB *stable = Stable();
    FE::Career::FECareer *career = FE::Career::FECareer::sInstance;
    if (!stable || !career)
        return;
    // The slot number picks the preset, the race mode and the career slot alike, so all three have
    // to share one order.
    for (int slot = 0; slot < 4; ++slot) {
        const FECarRecord *preset = stable->GetCarRecordByHandle(kHubCarPresets[slot]);
        if (!preset || preset->IsFree())
            continue;
        DALVehicleCommands::CreateCustomizableCar create(preset->Handle,
                                                         static_cast<DALVehicleCommands::RaceMode>(slot));
        gTheDALManager.HandleCommand(&create, -1);
        // create.newCar is the command's answer, so this has to come after HandleCommand.
        career->SetCarHandle(create.newCar, 0, FE::Career::HUBTYPE_CAREER,
                             static_cast<FE::Career::DAL_HUB_CARS>(slot));
    }
    career->SetBackupCarType(FE::Career::INT_INVALID_CARTYPE, 0, FE::Career::HUBTYPE_CAREER);
    careersHubCarsAlreadyCreated = true;
}

// ---- The map

void GetMapHubs::Execute() {
    GTorquewayGame *game = GTorquewayGame::mObj;
    if (!game || !mTierList)
        return;
    // Has to be set before tiers are added, because AddHub compares each new hub with it to find
    // the last one entered.
    if (const GHub *hub = GTorquewayGame::CurrentHub())
        mLastHubKey = hub->GetCollectionKey();
    if (mCareerHubs) {
        for (const MapTierRow &row : kCareerTiers)
            AddFETierFromGTier(game->GetTier(row.mTier), row.mId, row.mFirstHub, row.mShowdown, row.mElite);
        const bool showdownDone = IsWonOrDominated(kShowdownHub);
        // The finished showdown hub gives way to its second stage on the map, so the last hub
        // moves along with it. This has to happen before the king tier is added, as AddHub matches
        // keys while it builds.
        if (showdownDone && mLastHubKey == kShowdownHub)
            mLastHubKey = kShowdownStage2Hub;
        AddFETierFromGTier(game->GetTier(kKingTier), kKingTierId,
                           showdownDone ? kShowdownStage2Hub : kShowdownHub, false, false);
    } else {
        AddFETierFromCustomHubs(1, game->GetCustomHubKeyFromIndex(0));
        for (const MapTierRow &row : kFreestyleTiers)
            AddFETierFromGTier(game->GetTier(row.mTier), row.mId, row.mFirstHub, row.mShowdown, row.mElite);
    }
}

void GetMapHubs::AddFETierFromGTier(GTier *tier, unsigned char tierId, unsigned int firstHub, bool isShowDown,
                                    bool isElite) {
    if (!tier)
        return;
    // The tier is handed over through the caller's mTierList; nothing here deletes it.
    FEMapTier *t = new FEMapTier;
    t->mTierKey = tier->GetCollectionKey();
    t->mFirstHub = firstHub;
    t->mTierId = tierId;
    t->mIsShowDown = isShowDown;
    t->mIsElite = isElite;
    t->mHubWonCount = tier->GetHubWonCount();
    t->mHubDominateCount = tier->GetHubDominatedCount();
    t->mHubRecordCount = tier->GetHubRecordCount();
    t->mPrevHubWonCount = tier->GetPrevHubWonCount();
    t->mPrevHubDominateCount = tier->GetPrevHubDominatedCount();
    t->mPrevHubRecordCount = tier->GetPrevHubRecordCount();
    const Attrib::Gen::gameplay &g = tier->GetGameplayObj();
    // A missing requirement attribute reads as 0, meaning nothing is required.
    const auto req = [&g](uint32_t key) {
        const auto *v = static_cast<const uint32_t *>(g.GetAttributePointer(key, 0));
        return v ? *v : 0u;
    };
    t->mHubReqWonCount = req(kTierReqWonKey);
    t->mHubReqDominateCount = req(kTierReqDominatedKey);
    t->mHubReqRecordCount = req(kTierReqRecordKey);
    // The range check keeps the table index within 0 to 3; the first elite tier uses entry 0.
    if (isElite && tierId >= kFirstEliteTierId && tierId < kFirstEliteTierId + 4 && GTorquewayGame::mObj)
        t->mTierTrackRecordReq =
            GTorquewayGame::mObj->GetTrackRecordCount(kEliteTrackRecordMode[tierId - kFirstEliteTierId]);
    // The previous counts have to be copied above before this clears them, since
    // GetNewlyUnlockedHubs compares the copies. Without a package name they are left for a later
    // build.
    if (mPkgName)
        tier->ResetPrevHubData();
    mTierList->push_back(t);

    const bool showdownDone = IsWonOrDominated(kShowdownHub);
    for (const auto &[key, hub] : tier->GetHubs()) {
        if (!hub)
            continue;
        if (DALHub::IntAttribute(hub, kCEOnlyKey) != 0 && IsCollectorsEdition == 0)
            continue;
        // Shows one showdown stage at a time: the second is hidden until the first is won or
        // dominated, then the first is hidden. mIncludeShowdownUnlocks keeps both.
        if (!mIncludeShowdownUnlocks &&
            ((key == kShowdownHub && showdownDone) || (key == kShowdownStage2Hub && !showdownDone)))
            continue;
        AddHub(hub, t);
    }
    // The garage is no real hub: it is added by hand to career tier 1, with fixed values and no
    // events.
    if (mCareerHubs && tierId == 1) {
        FEMapHubData garage;
        garage.SetHubName(kGarageName);
        garage.mHubId = kGarageId;
        garage.mHubKey = kGarageKey;
        garage.mLocNameHash = kGarageNameHash;
        t->mHubList.push_back(new FEMapHub(mPkgName, kGarageState, garage));
    }
}

void GetMapHubs::AddFETierFromCustomHubs(unsigned char tierId, unsigned int firstHub) {
    FEMapTier *t = new FEMapTier;
    t->mTierKey = kCustomTier;
    t->mFirstHub = firstHub;
    t->mTierId = tierId;
    mTierList->push_back(t);
    // Used without a null check, so the caller has to make sure the game exists, as Execute does.
    GTorquewayGame *game = GTorquewayGame::mObj;
    for (int i = 0; i < GTorquewayGame::kNumCustomHubs; ++i)
        if (GHub *hub = game->GetCustomHubFromIndex(i)) {
            // Has to come before AddHub, which copies the location into the map entry's id.
            hub->SetHubTierLocation(kFirstCustomLocation + i);
            AddHub(hub, t);
        }
}

void GetMapHubs::AddHub(GHub *hub, FEMapTier *tier) {
    const uint32_t key = hub->GetCollectionKey();
    FEMapHubData data;
    data.SetHubName(hub->GetHubID());
    data.mHubId = static_cast<uint32_t>(hub->GetHubTierLocation());
    data.mHubKey = key;
    data.mLocNameHash = hub->GetLocalizationNameHash();
    data.mDominateCash = static_cast<float>(DALHub::IntAttribute(hub, kDominateCashKey));

    const bool unlocked = GCareer::IsHubUnlocked(hub);
    const bool won = GCareer::IsHubWon(hub);
    const bool dominated = GCareer::IsHubDominated(hub);
    int state = (unlocked ? kHub_Unlocked : 0) | (won ? kHub_Won : 0) | (dominated ? kHub_Dominated : 0);
    // A hub that can be beaten only once stays visible afterwards, but only as a preview.
    if (DALHub::FlagAttribute(hub, kOneAtATimeKey)) {
        state |= kHub_DefeatOneTimeOnly;
        if (won || dominated)
            state |= kHub_PreviewOnly;
    }
    const int hubType = DALHub::IntAttribute(hub, kHubTypeKey);
    const bool custom = hub->IsCustomHub();
    Gameplay::GHubRecord record;
    if (custom) {
        record = hub->GetCustomizationData();
        // Custom hubs are open whatever the career says; an unsaved one is still limited to a
        // preview below.
        state |= kHub_Custom | kHub_Unlocked;
        if (record.GetSaved()) {
            if (record.GetIsChallengeCustomHub())
                state |= kHub_Challenge;
        } else {
            state |= kHub_PreviewOnly;
        }
    } else if (hubType == kCareerHubType) {
        // Only a tier's opening hub can get a preview, and only while it is still locked and
        // unbeaten.
        const bool first = key == tier->mFirstHub && !unlocked && !won && !dominated;
        // The flag lets a single showdown hub through, so only the next one on the path is
        // previewed.
        if (!mNextShowdownFound && first && hub->IsShowdown() && tier->mIsShowDown && !tier->mIsElite) {
            mNextShowdownFound = true;
            state |= kHub_PreviewOnly;
        } else if (first && tier->mIsElite) {
            state |= kHub_PreviewOnly;
        }
    } else {
        state |= kHub_Preset;
    }
    // A tier that is locked or has no save also closes the search. This comes after the check
    // above, so the current hub can still become the preview, but later ones cannot.
    if (tier->mTierKey != 0) {
        const GTierSaveInfo *save = GCareer::GetTierSaveInfoFromKey(tier->mTierKey);
        if (!save || !(save->mFlags & GTierSaveInfo::kFlag_Unlocked))
            mNextShowdownFound = true;
    }
    if (!custom && hubType != kCareerHubType) {
        state |= kHub_PlayModeSolo | kHub_PlayModeSplit | kHub_PlayModeMulti;
        int difficulty = 0;
        DALHub::GetDifficultyOfHub(hub, difficulty);
        // Levels count from 0 and their texts from 1, so level 2 formats the number 3.
        data.mSpecificReward.mTextHash = FE::String::HashString(kDifficultyFormat, difficulty + 1);
    } else if (hub->IsChallenge()) {
        state |= kHub_PlayModeSolo | kHub_Challenge;
        const char *car = DALHub::TextAttribute(hub, kCarNameKey);
        data.mSpecificReward.mTextHash = PresetShortName(car ? Attrib::StringHash32(car) : 0);
        const int backupMode = DALHub::IntAttribute(hub, kBackupModeKey);
        const char *backup = backupMode >= 1 && backupMode <= 4
                                 ? DALHub::TextAttribute(hub, kBackupCarNameKeys[backupMode - 1])
                                 : nullptr;
        data.mAltNameHash = PresetShortName(backup ? Attrib::StringHash32(backup) : 0);
    } else {
        state |= kHub_PlayModeSolo;
        data.mSpecificReward.mCash = static_cast<float>(DALHub::IntAttribute(hub, kWinCashKey));
    }
    if (hub->IsShowdown())
        state |= kHub_Showdown;

    // The state is passed to the constructor, so the bits have to be complete by this point.
    FEMapHub *mapHub = new FEMapHub(mPkgName, state, data);
    tier->mHubList.push_back(mapHub);
    if (key == mLastHubKey && mapHub->IsHubSelectable())
        mLastHubEntered = mapHub;

    // The record supplies a custom hub's events, play mode and difficulty text. Returning here
    // keeps the loop below from adding events a second time.
    if (custom) {
        InitNewCustomMapHub init;
        init.mCustomHub = mapHub;
        init.mLoadSavedOnly = true;
        gTheDALManager.HandleCommand(&init, -1);
        return;
    }
    const uint32_t events = hub->GetNumEvents(true);
    for (uint32_t i = 0; i < events; ++i) {
        const uint32_t eventKey = hub->GetEventKey(static_cast<int>(i), true);
        // A refused event ends the loop; the hub keeps those added so far.
        if (!mapHub->AddEvent(eventKey, DisplayDataOf(eventKey, nullptr, nullptr)))
            break;
    }
}

void InitNewCustomMapHub::Execute() {
    if (!mCustomHub || !GTorquewayGame::mObj)
        return;
    const GHub *hub = GTorquewayGame::mObj->GetHub(mCustomHub->mMapHubData.mHubKey);
    if (!hub || !hub->IsCustomHub())
        return;
    Gameplay::GHubRecord record = hub->GetCustomizationData();
    // An unsaved hub is left untouched, so it keeps the preview state that AddHub gave it.
    if (!record.GetSaved())
        return;
    int &state = mCustomHub->mHubState;
    // All three play mode bits are cleared first, so running the command again after a mode change
    // cannot leave two set.
    state &= ~(kHub_PlayModeSolo | kHub_PlayModeSplit | kHub_PlayModeMulti);
    state |= record.GetPlayMode() == PLAY_MODE_SPLIT         ? kHub_PlayModeSplit
             : record.GetPlayMode() == PLAY_MODE_MULTIPLAYER ? kHub_PlayModeMulti
                                                             : kHub_PlayModeSolo;
    state &= ~kHub_PreviewOnly;
    // Called once mHubState is final, so that the map entry follows the new bits.
    mCustomHub->SetUnlockState();
    mCustomHub->mMapHubData.mSpecificReward.mTextHash =
        FE::String::HashString(kDifficultyFormat, static_cast<int>(record.GetDifficulty()));
    // Without this, a second run on the same hub would add its events again.
    mCustomHub->ClearAllEvents();
    // A stored count above the record's eight slots reads eight.
    const uint32_t n = std::min<uint32_t>(record.GetEventCount(), Gameplay::GHubRecord::kMaxEvents);
    for (uint32_t i = 0; i < n; ++i) {
        const Gameplay::GHubRecord::GEventRecord &e = record.GetCustomRaceDayEvent(static_cast<int>(i));
        const uint32_t laps = e.GetNumberOfLaps(), heats = e.GetNumberOfHeats();
        mCustomHub->AddEvent(e.GetRaceKey(), DisplayDataOf(e.GetRaceKey(), &laps, &heats));
    }
}

void DeleteCustomMapHub::Execute() {
    if (!mCustomHub)
        return;
    mCustomHub->ClearAllEvents();
    // Puts the entry back to an unsaved look, reversing the play mode and preview changes made by
    // InitNewCustomMapHub.
    mCustomHub->mHubState =
        (mCustomHub->mHubState & ~(kHub_PlayModeSolo | kHub_PlayModeSplit | kHub_PlayModeMulti)) |
        kHub_PreviewOnly;
    mCustomHub->SetUnlockState();
    // The map entry is already reset at this point; without a game only the stored race day is
    // left alone.
    if (!GTorquewayGame::mObj)
        return;
    DALRaceDayCommands::DeleteRaceDay raceDay(
        GTorquewayGame::mObj->GetCustomHubIndexFromKey(mCustomHub->mMapHubData.mHubKey));
    gTheDALManager.HandleCommand(&raceDay, -1);
}

void GetNewlyUnlockedHubs::Execute() {
    mNewlyUnlockedHubs.clear();
    mNewlyEliteUnlockedHubs.clear();
    mHubWonOrDominated = nullptr;
    mShowdownHubUnlocked = nullptr;
    mTierDominated = nullptr;
    const GHub *current = GTorquewayGame::CurrentHub();
    // A finished showdown hub is no longer treated as current, so the search for a won hub below
    // is skipped. Outside a preview the second stage also becomes the current hub.
    if (current && current->GetCollectionKey() == kShowdownHub && IsWonOrDominated(kShowdownHub)) {
        current = nullptr;
        if (!mPreviewOnly)
            gTheDALManager.SetInt(DALHub::INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(kShowdownStage2Hub));
    }
    if (mTierList) {
        const std::vector<uint32_t> unlocked = GCareer::GetNewHubUnlocks();
        const GTier *dominated = GCareer::GetNewTierDominated();
        for (FEMapTier *tier : *mTierList) {
            if (dominated && !tier->mIsShowDown && tier->mTierKey == dominated->GetCollectionKey())
                mTierDominated = tier;
            for (FEMapHub *hub : tier->mHubList) {
                if (std::find(unlocked.begin(), unlocked.end(), hub->mMapHubData.mHubKey) == unlocked.end())
                    continue;
                // Hubs that are not on the map are reported only in a preview.
                if (!hub->IsOnMap() && !mPreviewOnly)
                    continue;
                // Elite is tested first, so a tier marked both elite and showdown goes to the
                // elite list. For showdown tiers only the last match is kept.
                if (tier->mIsElite)
                    mNewlyEliteUnlockedHubs.push_back(hub);
                else if (!tier->mIsShowDown)
                    mNewlyUnlockedHubs.push_back(hub);
                else
                    mShowdownHubUnlocked = hub;
            }
        }
        if (current)
            for (FEMapTier *tier : *mTierList)
                for (FEMapHub *hub : tier->mHubList) {
                    if (hub->mMapHubData.mHubKey != current->GetCollectionKey())
                        continue;
                    // Compares the tier's totals, not the hub's own: 3 wins now against 2 before
                    // counts as progress for the current hub.
                    const bool progressed = tier->mHubWonCount > tier->mPrevHubWonCount ||
                                            tier->mHubDominateCount > tier->mPrevHubDominateCount;
                    if (progressed && (hub->IsOnMap() || mPreviewOnly)) {
                        mHubWonOrDominated = hub;
                        if (!tier->mIsElite && !tier->mIsShowDown)
                            mShowdownHubUpdate = tier;
                    }
                }
    }
    // A preview leaves the news in place, so the next full call still reports it; a full call uses
    // it up.
    if (!mPreviewOnly) {
        GCareer::ClearNewHubUnlocks();
        GCareer::ClearNewTierDominated();
    }
}

} // namespace DALHubCommands
