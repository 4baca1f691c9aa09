/*
 * Serves the career's values to the rest of the game by integer id, with one operation for each
 * kind of value and a bool telling whether the request was served. The operations check the id,
 * turn the extra indices into a player or a car handle, and then read or write the FECareer
 * singleton, the statistics, the car stable or the running game. Damage and repair markers have
 * two homes: the saved career data while the career is played, and per-player custom hub data in
 * FECareer otherwise. The helpers for them choose the home on every call, so the same id can reach
 * different storage as the game moves between modes.
 */
#include "Database/DAL/DALCareer.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEStats.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GMoviePlayer.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "Nokra/bString.hpp"
#include "World/TrackInfo.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

using FE::Career::FECareer;

namespace {

#include "Database/DAL/DALCareerTables.inc"

constexpr uint32_t kPlayerNameKey = 0x44885A91;
constexpr Attrib::Key kUnlockedAt = Attrib::StringToKeyConst("UnlockedAt");
constexpr Attrib::Key kTierReference = 0x73A5392A;

// May be null, so callers test it before use; the operations then answer false or fall back to a
// neutral value.
FECareer *Career() {
    return FECareer::sInstance;
}

// -1 names player 0; players past the two kept are not served.
bool Player(int index, int &player) {
    player = index == -1 ? 0 : index;
    return player >= 0 && player < FECareer::kNumPlayers;
}

// The value starts at 0, so a query that writes nothing reads as "no" in the tests built on this.
int HubInt(int id) {
    int v = 0;
    gTheDALManager.GetInt(id, v);
    return v;
}

bool InFrontend() {
    return TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND;
}

// Reads profile 0 whatever player a caller asks about, so the records found through it do not
// depend on the player index.
FEPlayerCarDB *Stable() {
    UserProfile *profile = UserProfile::Get(0);
    return profile ? &profile->GetCarStable() : nullptr;
}

// Takes two lookups: the car handle finds the car record, and that record's CareerHandle finds the
// career record. Null comes back if the profile or the car record is missing, so callers must test
// the result.
FECareerRecord *CareerRecordOf(uint32_t car) {
    FEPlayerCarDB *stable = Stable();
    FECarRecord *record = stable ? stable->GetCarRecordByHandle(car) : nullptr;
    return record ? stable->GetCareerRecordByHandle(record->CareerHandle) : nullptr;
}

// Pairs an id with its bit in the career flags. GetInt and SetInt share the table, so a row added
// here becomes both readable and settable.
struct FlagRow {
    int mId;
    uint32_t mBit;
};
constexpr FlagRow kFlagRows[] = {
    {DAL_CAREER_STARTED, FECareer::kFlag_CareerStarted},
    {DAL_CAREER_GAME_OVER, FECareer::kFlag_GameOver},
    {INT_CAREER_LAST_SHOWDOWN_DEFEATED, FECareer::kFlag_LastShowdownDefeated},
    {INT_CAREER_LAST_SPEED_DEFEATED, FECareer::kFlag_LastSpeedDefeated},
    {INT_CAREER_LAST_DRIFT_DEFEATED, FECareer::kFlag_LastDriftDefeated},
    {INT_CAREER_LAST_DRAG_DEFEATED, FECareer::kFlag_LastDragDefeated},
    {INT_CAREER_LAST_GRIP_DEFEATED, FECareer::kFlag_LastGripDefeated},
};

// Leaves bit alone when the id has no row, so bit has a meaning only after a true answer.
bool FlagBit(int id, uint32_t &bit) {
    for (const FlagRow &row : kFlagRows)
        if (row.mId == id) {
            bit = row.mBit;
            return true;
        }
    return false;
}

// The "seen" values kept as statistics.
struct SeenRow {
    int mId;
    FE::Stats::Stats mStat;
};
constexpr SeenRow kSeenRows[] = {
    {INT_CAREER_MAP_SEEN, FE::Stats::CAREER_MAP_SEEN},
    {INT_CAREER_RACEDAY_MAP_SEEN, FE::Stats::CAREER_RACEDAY_MAP_SEEN},
    {INT_CAREER_RACEDAY_RANKED_WARNING_SEEN, FE::Stats::PROFILE_RACEDAY_RANKED_WARNING_SEEN},
    {INT_CAREER_RACEDAY_UNRANKED_WARNING_SEEN, FE::Stats::PROFILE_RACEDAY_UNRANKED_WARNING_SEEN},
    {INT_CAREER_TUNER_LEADERBOARD_SEEN, FE::Stats::PROFILE_TUNER_LEADERBOARD_SEEN},
};

// As with FlagBit, stat is written only on a match; the callers leave theirs uninitialised and
// must not read it after false.
bool SeenStat(int id, FE::Stats::Stats &stat) {
    for (const SeenRow &row : kSeenRows)
        if (row.mId == id) {
            stat = row.mStat;
            return true;
        }
    return false;
}

// Copies text into buffer, cut to its size and terminated.
void CopyText(char *buffer, int size, const char *text) {
    if (size <= 0)
        return;
    // snprintf ends the text within size, and a null text becomes an empty string instead of
    // reaching the format.
    std::snprintf(buffer, static_cast<size_t>(size), "%s", text ? text : "");
}

} // namespace

// ---- Helpers

namespace DALCareerHelpers {

// Each threshold belongs to the level it opens: a damage of exactly kLevel1Damage is already
// DAMAGE_LEVEL1. Anything below that, negative values included, counts as repaired.
DALCareer::eCarDamageLevel DamageFloatToLevel(float damage) {
    if (damage < EventKeys::kLevel1Damage)
        return DALCareer::DAMAGE_REPAIRED;
    if (damage < EventKeys::kLevel2Damage)
        return DALCareer::DAMAGE_LEVEL1;
    if (damage < EventKeys::kTotalledDamage)
        return DALCareer::DAMAGE_LEVEL2;
    return DALCareer::DAMAGE_TOTALED;
}

// Gives the lowest damage of a level, so with rising thresholds DamageFloatToLevel turns the
// result back into the same level. An unknown level gives 0, the same as a repaired car.
float DamageLevelToFloat(DALCareer::eCarDamageLevel level) {
    switch (level) {
    case DALCareer::DAMAGE_LEVEL1:
        return EventKeys::kLevel1Damage;
    case DALCareer::DAMAGE_LEVEL2:
        return EventKeys::kLevel2Damage;
    case DALCareer::DAMAGE_TOTALED:
        return EventKeys::kTotalledDamage;
    default:
        return 0.0f;
    }
}

// Maps by name instead of by number, and an unknown level comes out as repaired.
DALCareer::eCarDamageLevel DamageVehicleDBToDALCareerLevel(VehicleDB::eCarDamageLevel level) {
    switch (level) {
    case VehicleDB::DAMAGE_LEVEL1:
        return DALCareer::DAMAGE_LEVEL1;
    case VehicleDB::DAMAGE_LEVEL2:
        return DALCareer::DAMAGE_LEVEL2;
    case VehicleDB::DAMAGE_TOTALED:
        return DALCareer::DAMAGE_TOTALED;
    default:
        return DALCareer::DAMAGE_REPAIRED;
    }
}

} // namespace DALCareerHelpers

bool DALCareer::InCareerHub() {
    return HubInt(INT_IS_CAREER) != 0;
}

bool DALCareer::InChallenge() {
    return HubInt(DALHub::INT_IS_CHALLENGE) != 0;
}

// ---- Damage

bool DALCareer::GetFloatDamage(uint32_t car, int player, float &out) {
    out = 0.0f;
    bool record = InFrontend();
    if (!record) {
        if (!GTorquewayGame::CurrentHub())
            return false;
        record = InCareerHub() && !InChallenge();
    }
    if (record) {
        const FECareerRecord *r = CareerRecordOf(car);
        if (!r)
            return false;
        out = r->DamageLevel;
        return true;
    }
    int level = DAMAGE_REPAIRED;
    // This cannot loop back here: the line is reached only when the career hub test has failed,
    // and GetDamageLevel calls GetFloatDamage only when that same test holds.
    GetDamageLevel(car, player, level);
    out = DALCareerHelpers::DamageLevelToFloat(static_cast<eCarDamageLevel>(level));
    return true;
}

// Chooses the storage by the same test as GetFloatDamage, so a value written is read back from the
// same place while the mode does not change. The custom hub store keeps only the level, so a
// damage between two thresholds reads back as the lower one.
bool DALCareer::SetFloatDamage(uint32_t car, int player, float value) {
    bool record = InFrontend();
    if (!record) {
        if (!GTorquewayGame::CurrentHub())
            return false;
        record = InCareerHub() && !InChallenge();
    }
    if (record) {
        FECareerRecord *r = CareerRecordOf(car);
        if (!r)
            return false;
        r->DamageLevel = value;
        // The repair cost is stored beside the damage and has to change with it. A non-zero damage
        // has its price worked out by a command sent through the manager, while a repaired car
        // costs 0 without asking.
        if (value != 0.0f) {
            DALCareerCommands::GetCarRepairCost cost(car, value, 0);
            gTheDALManager.HandleCommand(&cost, -1);
            r->DamageCost = cost.RepairCost;
        } else {
            r->DamageCost = 0;
        }
        return true;
    }
    // The cast carries the number of a DALCareer level into the VehicleDB enum, so both enums must
    // number their levels alike. Without a career object nothing is stored and the answer is still
    // true.
    if (FECareer *c = Career())
        c->SetCustomHubDamageInfo(
            car, player,
            static_cast<VehicleDB::eCarDamageLevel>(DALCareerHelpers::DamageFloatToLevel(value)));
    return true;
}

// Always answers true; a car without a record reads as repaired. Unlike GetFloatDamage it does not
// ask whether the front end is running: outside a plain career hub the level comes from the custom
// hub data.
bool DALCareer::GetDamageLevel(uint32_t car, int player, int &out) {
    out = DAMAGE_REPAIRED;
    VehicleDB::eCarDamageLevel level = VehicleDB::DAMAGE_REPAIRED;
    if (InCareerHub() && !InChallenge()) {
        float damage = 0.0f;
        // The result is ignored on purpose of the default: on failure damage stays 0, which
        // becomes the repaired level.
        GetFloatDamage(car, player, damage);
        level = static_cast<VehicleDB::eCarDamageLevel>(DALCareerHelpers::DamageFloatToLevel(damage));
    } else if (FECareer *c = Career()) {
        level = c->GetCustomHubDamageInfo(car, player);
    }
    out = DALCareerHelpers::DamageVehicleDBToDALCareerLevel(level);
    return true;
}

// ---- Repair markers

bool DALCareer::GetRepairMarkers(bool total, int player, int &out) {
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    if (InCareerHub()) {
        out = markers ? markers->GetNumMarkers(total ? FEMarkerManager::MARKER_FREETOTALREPAIR
                                                     : FEMarkerManager::MARKER_FREEREPAIR)
                      : 0;
        return true;
    }
    FECareer *c = Career();
    out = c ? (total ? c->mTotalRepairMarkers : c->mRepairMarkers)[player] : 0;
    return true;
}

// Refused in a career hub, where the count follows from the markers held and there is no counter
// to write.
bool DALCareer::SetRepairMarkers(bool total, int player, int value) {
    FECareer *c = Career();
    if (InCareerHub() || !c)
        return false;
    (total ? c->mTotalRepairMarkers : c->mRepairMarkers)[player] = value;
    return true;
}

// In a career hub the only change accepted is -1, which uses up one marker of the kind and fails
// if none is held. Elsewhere amount is added to the player's counter: with 3 markers, an amount of
// 2 leaves 5.
bool DALCareer::IncRepairMarkers(bool total, int player, int amount) {
    if (InCareerHub()) {
        FEMarkerManager *markers = FEMarkerManager::sInstance;
        const FEMarkerManager::ePossibleMarker kind =
            total ? FEMarkerManager::MARKER_FREETOTALREPAIR : FEMarkerManager::MARKER_FREEREPAIR;
        if (amount != -1 || !markers || !markers->HasMarker(kind))
            return false;
        markers->UtilizeMarker(kind);
        return true;
    }
    FECareer *c = Career();
    if (!c)
        return false;
    (total ? c->mTotalRepairMarkers : c->mRepairMarkers)[player] += amount;
    return true;
}

// ---- Questions to the running career

bool DALCareer::GetRaceWeekendCanShow(int &out) {
    out = 0;
    GTorquewayGame *game = GTorquewayGame::mObj;
    GHub *current = GTorquewayGame::CurrentHub();
    GHub *first = game ? game->GetHub(kFirstChallengeHub) : nullptr;
    if (!current || !first)
        return false;
    if (current->GetHubType() != GHub::kType_Career || current == first)
        return true;
    if (!GCareer::IsHubWon(first) && !GCareer::IsHubDominated(first))
        return true;
    FECareer *c = Career();
    out = c && !c->IsFlagSet(FECareer::kFlag_RaceWeekendShown) ? 1 : 0;
    return true;
}

// The car's UnlockedAt number is an index into kUnlockTierKeys, and the tier found there decides.
// An attribute that is absent reads as 0 and so means the first tier of the table.
bool DALCareer::GetIsCarUnlocked(uint32_t frontendKey, int &out) {
    const Attrib::Collection *fe = Attrib::FindCollection(Attrib::StringToKey("frontend"), frontendKey);
    GTorquewayGame *game = GTorquewayGame::mObj;
    if (!fe || !game)
        return false;
    const Attrib::Instance car(fe, 0);
    const int at = car.Get(kUnlockedAt).Get<uint8_t>(0);
    // The number comes from data and can reach 255, so it is checked against the table before it
    // is used as an index.
    if (at < 0 || at >= static_cast<int>(std::size(kUnlockTierKeys)))
        return false;
    out = GCareer::IsTierUnlocked(game->GetTier(kUnlockTierKeys[at])) ? 1 : 0;
    return true;
}

// Stops at the first king hub that is neither won nor dominated and answers true with out at 0. A
// hub that cannot be found makes the question fail instead, so callers can tell "not yet" from
// "unknown".
bool DALCareer::GetAllKingsDefeated(int &out) {
    out = 0;
    GTorquewayGame *game = GTorquewayGame::mObj;
    for (uint32_t key : kKingHubs) {
        GHub *hub = game ? game->GetHub(key) : nullptr;
        if (!hub)
            return false;
        if (!GCareer::IsHubDominated(hub) && !GCareer::IsHubWon(hub))
            return true;
    }
    out = 1;
    return true;
}

// ---- The operations

bool DALCareer::GetFloat(int id, float &out, int i1, int i2, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    FECareer *c = Career();
    int player = 0;
    switch (id) {
    case DAL_CAREER_ADAPTIVE_DIFFICULTY:
        if (!c)
            return false;
        // The difficulty is stored as a signed 16-bit number, 32767 standing for 1.0. The clamp
        // matters at the far end: -32768 would otherwise give slightly less than -1.
        out = std::clamp(static_cast<float>(c->AdaptiveDifficulty) / 32767.0f, -1.0f, 1.0f);
        return true;
    case DAL_CAREER_COMPLETE_PERCENT: {
        // The command object carries the result back: handling it fills mCareerProgression, which
        // is read afterwards.
        DALCareerCommands::CalcCareerProgression progression;
        gTheDALManager.HandleCommand(&progression, -1);
        out = static_cast<float>(progression.mCareerProgression);
        return true;
    }
    case DAL_CAREER_GAME_COMPLETE_PERCENT:
        if (!GTorquewayGame::mObj)
            return false;
        out = 0.0f;
        return true;
    case DAL_CAREER_FLOAT_DAMAGE_CURRENTCAR:
        if (!c || !Player(i1, player))
            return false;
        // The result of the lookup is dropped, so a current car without a record reads as 0 damage
        // with a true answer. The car handle request below passes the failure on instead.
        GetFloatDamage(c->CurrentCar[player], player, out);
        return true;
    case DAL_CAREER_FLOAT_DAMAGE_CARHANDLE:
        // Here the first index is the car handle, so the player moves to the second.
        if (!Player(i2, player))
            return false;
        return GetFloatDamage(static_cast<uint32_t>(i1), player, out);
    default:
        return false;
    }
}

bool DALCareer::SetFloat(int id, float value, int i1, int i2, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    FECareer *c = Career();
    int player = 0;
    switch (id) {
    case DAL_CAREER_ADAPTIVE_DIFFICULTY:
        if (!c)
            return false;
        // Clamping before scaling keeps the product within -32767 to 32767, so the narrowing to 16
        // bits cannot wrap. A value of 3.0 is stored as 32767 and reads back as 1.0.
        c->AdaptiveDifficulty = static_cast<int16_t>(bFloatToInt(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
        return true;
    case DAL_CAREER_FLOAT_DAMAGE_CURRENTCAR:
        if (!c || !Player(i1, player))
            return false;
        SetFloatDamage(c->CurrentCar[player], player, value);
        return true;
    case DAL_CAREER_FLOAT_DAMAGE_CARHANDLE:
        if (!Player(i2, player))
            return false;
        return SetFloatDamage(static_cast<uint32_t>(i1), player, value);
    default:
        return false;
    }
}

bool DALCareer::GetInt(int id, int &out, int i1, int i2, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    FECareer *c = Career();
    int player = 0;
    uint32_t bit = 0;
    FE::Stats::Stats stat;
    // The two tables are searched before the switch, so an id listed in them never reaches a case
    // below.
    if (FlagBit(id, bit)) {
        if (!c)
            return false;
        out = c->IsFlagSet(bit) ? 1 : 0;
        return true;
    }
    if (SeenStat(id, stat)) {
        if (!FE::Stats::FEStats::sInstance)
            return false;
        out = static_cast<int>(FE::Stats::FEStats::sInstance->GetStat(stat));
        return true;
    }
    switch (id) {
    case DAL_CAREER_IS_CURRENTLY_ACTIVE:
        out = 1;
        return true;
    case DAL_CAREER_CAR:
        if (!c || !Player(i1, player))
            return false;
        out = static_cast<int>(c->CurrentCar[player]);
        return true;
    case DAL_CAREER_NUM_CARS:
        if (!Stable())
            return false;
        out = Stable()->GetNumCareerCars();
        return true;
    case DAL_CAREER_BIN:
        if (!c)
            return false;
        out = c->CurrentBin;
        return true;
    case DAL_CAREER_CASH:
        if (!c)
            return false;
        // Reports what is left to spend: the price of the parts in the first cart is taken off
        // already. With 5000 in cash and 1200 in the cart it gives 3800. SetInt writes the plain
        // cash, so a value read here is not the one to write back while the cart holds parts.
        out = c->CurrentCash - ShoppingCart::sCarts[0].GetCartTotal(CCT_PART_PRICES);
        return true;
    case DAL_CAREER_REP:
        if (!c)
            return false;
        out = c->CareerRep;
        return true;
    case DAL_CAREER_RACEWEEKEND_CAN_SHOW:
        return GetRaceWeekendCanShow(out);
    case DAL_CAREER_COMPLETED:
        if (!c)
            return false;
        out = c->IsFlagSet(FECareer::kFlag_CareerComplete) ? 1 : 0;
        return true;
    case DAL_CAREER_TUTORIAL:
        if (!c)
            return false;
        // The first index is a mask, and the answer is the masked bits themselves, not 0 or 1:
        // flags 6 asked with mask 4 give 4.
        out = c->TutorialFlags & i1;
        return true;
    case INT_CAREER_CONTROLLER_CONFIG_LOADS:
        if (!c)
            return false;
        out = c->TimesShowenControllerConfigLoadingScreen;
        return true;
    case INT_CAREER_FE_LOCATION:
        if (!c)
            return false;
        out = c->mCareerFeLocation;
        return true;
    case DAL_CAREER_IS_CAR_UNLOCKED:
        return GetIsCarUnlocked(static_cast<uint32_t>(i1), out);
    case INT_NUM_REPAIR_MARKERS:
    case INT_NUM_TOTAL_REPAIR_MARKERS:
        if (!Player(i1, player))
            return false;
        return GetRepairMarkers(id == INT_NUM_TOTAL_REPAIR_MARKERS, player, out);
    case INT_TIP_HAS_BEEN_SHOWN:
        if (!c)
            return false;
        // The tip is named by the first index here, while SetInt takes it in the value.
        out = c->GetLoadingTipFlag(i1);
        return true;
    case DAL_CAREER_DAMAGE_CURRENTCAR:
        if (!c || !Player(i1, player))
            return false;
        return GetDamageLevel(c->CurrentCar[player], player, out);
    case DAL_CAREER_DAMAGE_CARHANDLE:
        if (!Player(i2, player))
            return false;
        return GetDamageLevel(static_cast<uint32_t>(i1), player, out);
    // The output is set to 0 even when the car has no career record; only the false answer tells
    // that apart from a car with nothing to pay.
    case DAL_CAREER_DAMAGE_COST_CARHANDLE: {
        const FECareerRecord *r = CareerRecordOf(static_cast<uint32_t>(i1));
        out = r ? r->GetCareerRecordDamageCost() : 0;
        return r != nullptr;
    }
    case INT_CAREER_START_CAR: {
        FEPlayerCarDB *stable = Stable();
        const FECarRecord *car = stable ? stable->GetPresetCarRecord(kStartCarPreset) : nullptr;
        if (!car)
            return false;
        out = static_cast<int>(car->Handle);
        return true;
    }
    case INT_CAREER_IS_MOVIE_TO_PLAY: {
        GMoviePlayer *movies = GMoviePlayer::Get();
        out = movies && movies->IsMoviesToPlay() ? 1 : 0;
        return movies != nullptr;
    }
    case INT_CAREER_IS_CE_HUBS_AVAILABLE: {
        out = 0;
        GTorquewayGame *game = GTorquewayGame::mObj;
        // Looks for one career hub that has no tier reference and is marked for the collector's
        // edition, and counts it only when IsCollectorsEdition is set. Without a running game the
        // loop is skipped and the answer is 0.
        for (int i = 0; game && i < game->GetHubCount(); ++i) {
            const GHub *hub = game->GetHubFromIndex(i);
            if (hub && hub->GetHubType() == GHub::kType_Career &&
                hub->GetGameplayObj().Get(kTierReference).Get<uint32_t>(0) == 0 && hub->IsCEOnly() &&
                IsCollectorsEdition) {
                out = 1;
                break;
            }
        }
        return true;
    }
    case INT_CAREER_CROWN_ANIMATION_TO_PLAY:
        out = 0;
        return true;
    case INT_CAREER_ALL_KINGS_DEFEATED:
        return GetAllKingsDefeated(out);
    case INT_CAREER_CAN_RESUME:
        out = GCareer::CanResumeCareer() ? 1 : 0;
        return true;
    case INT_CAREER_HAS_STARTUPHUB:
        out = GCareer::HasStartupHub() ? 1 : 0;
        return true;
    case INT_CAREER_CUSTOMIZATION_MOVIE_SEEN:
        if (!c)
            return false;
        out = c->IsFlagSet(FECareer::kFlag_CustomizationMovieSeen) ? 1 : 0;
        return true;
    default:
        return false;
    }
}

bool DALCareer::SetInt(int id, int value, int i1, int i2, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    FECareer *c = Career();
    int player = 0;
    uint32_t bit = 0;
    FE::Stats::Stats stat;
    // The race weekend id is kept out of kFlagRows because its two directions differ: GetInt works
    // out an answer from several conditions, while setting it records that the weekend was shown.
    if (FlagBit(id, bit) || id == DAL_CAREER_RACEWEEKEND_CAN_SHOW) {
        if (id == DAL_CAREER_RACEWEEKEND_CAN_SHOW)
            bit = FECareer::kFlag_RaceWeekendShown;
        // Only a non-zero value sets the bit; nothing clears it.
        if (!c || value == 0)
            return false;
        c->SetFlag(bit);
        return true;
    }
    // The value is not looked at: setting one of these ids to 0 marks the statistic as seen too.
    if (SeenStat(id, stat)) {
        if (!FE::Stats::FEStats::sInstance)
            return false;
        FE::Stats::FEStats::sInstance->SetStatTrue(stat);
        return true;
    }
    // These ids act as commands: a non-zero value makes the row's hub the current one by a second
    // request through the manager. Zero changes nothing but still counts as served.
    for (const SetHubRow &row : kSetHubRows)
        if (row.mId == id) {
            if (value != 0)
                gTheDALManager.SetInt(INT_CURRENT_HUB_FROM_ATTRIB, static_cast<int>(row.mHub));
            return true;
        }
    switch (id) {
    case DAL_CAREER_CAR:
        if (!c || !Player(i1, player))
            return false;
        c->CurrentCar[player] = static_cast<uint32_t>(value);
        return true;
    case DAL_CAREER_BIN:
        if (!c)
            return false;
        c->CurrentBin = static_cast<uint8_t>(value);
        return true;
    case DAL_CAREER_CASH:
        if (!c)
            return false;
        c->CurrentCash = value;
        return true;
    case DAL_CAREER_REP:
        if (!c)
            return false;
        c->CareerRep = value;
        return true;
    // Marks the career complete whatever the value is, 0 included.
    case DAL_CAREER_COMPLETED:
        if (!c)
            return false;
        c->SetCareerComplete();
        return true;
    case DAL_CAREER_TUTORIAL:
        if (!c)
            return false;
        // Adds bits to those already set: flags 1 with value 4 become 5. Bits cannot be cleared
        // through this id.
        c->TutorialFlags = static_cast<uint8_t>(c->TutorialFlags | value);
        return true;
    case INT_NUM_REPAIR_MARKERS:
    case INT_NUM_TOTAL_REPAIR_MARKERS:
        if (!Player(i1, player))
            return false;
        return SetRepairMarkers(id == INT_NUM_TOTAL_REPAIR_MARKERS, player, value);
    case INT_TIP_HAS_BEEN_SHOWN:
        if (!c)
            return false;
        c->SetLoadingTipFlag(value);
        return true;
    case DAL_CAREER_DAMAGE_CURRENTCAR:
        if (!c || !Player(i1, player))
            return false;
        // A level is stored through the float path, so it becomes that level's threshold damage
        // and, in the career, also renews the repair cost. The answer is true even if the car has
        // no record.
        SetFloatDamage(c->CurrentCar[player], player,
                       DALCareerHelpers::DamageLevelToFloat(static_cast<eCarDamageLevel>(value)));
        return true;
    case DAL_CAREER_DAMAGE_CARHANDLE:
        // The car is the first index and the player the second; true
        // whatever the float damage answers.
        if (!Player(i2, player))
            return false;
        SetFloatDamage(static_cast<uint32_t>(i1), player,
                       DALCareerHelpers::DamageLevelToFloat(static_cast<eCarDamageLevel>(value)));
        return true;
    // Sets the flag whatever the value is; the ids in kFlagRows instead refuse a 0.
    case INT_CAREER_CUSTOMIZATION_MOVIE_SEEN:
        if (!c)
            return false;
        c->SetFlag(FECareer::kFlag_CustomizationMovieSeen);
        return true;
    default:
        return false;
    }
}

bool DALCareer::IncrementInt(int id, int amount, int i1, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1))
        return false;
    FECareer *c = Career();
    int player = 0;
    switch (id) {
    case DAL_CAREER_CASH:
        if (!c)
            return false;
        c->IncrementCash(amount);
        return true;
    case DAL_CAREER_REP:
        if (!c)
            return false;
        c->CareerRep += amount;
        return true;
    // Counts one more loading screen each time, whatever amount is passed.
    case INT_CAREER_CONTROLLER_CONFIG_LOADS:
        if (!c)
            return false;
        ++c->TimesShowenControllerConfigLoadingScreen;
        return true;
    case INT_NUM_REPAIR_MARKERS:
    case INT_NUM_TOTAL_REPAIR_MARKERS:
        if (!Player(i1, player))
            return false;
        return IncRepairMarkers(id == INT_NUM_TOTAL_REPAIR_MARKERS, player, amount);
    default:
        return false;
    }
}

// Serves no id. A repair marker is spent through IncrementInt with an amount of -1.
bool DALCareer::DecrementInt(int, int, int, int, int) {
    return false;
}

bool DALCareer::GetString(int id, char *buffer, int bufferSize, int, int, int) {
    // With a buffer of at least one byte assured here, the cases below can read or write buffer[0]
    // without another test.
    if (!IsInterfaceValid(id, -1, -1, -1) || !buffer || bufferSize <= 0)
        return false;
    switch (id) {
    case DAL_CAREER_MINIMAP_FILENAME: {
        const TrackInfo *track = TrackInfo::LoadedTrackInfo;
        // One byte longer than the stored name and zeroed, so a name that fills its whole field
        // still ends in a terminator. With no track loaded the region stays empty and a file name
        // is built all the same.
        char region[sizeof(TrackInfo::RegionName) + 1] = {};
        if (track)
            std::memcpy(region, track->RegionName, sizeof track->RegionName);
        std::snprintf(buffer, static_cast<size_t>(bufferSize), "MINI_MAPS\\%s_MINI_MAP.BIN", region);
        return true;
    }
    case DAL_CAREER_PROFILE_NAME: {
        UserProfile *profile = UserProfile::Get(0);
        if (!profile)
            return false;
        // The stored name may fill its 32 bytes without a terminator.
        char name[UserProfile::kNameSize + 1];
        profile->GetName(name, sizeof name);
        CopyText(buffer, bufferSize, name);
        // An empty name counts as a failure, though the buffer has been written by then. The
        // player name below follows the same rule.
        return buffer[0] != '\0';
    }
    case DAL_CAREER_PLAYER_NAME:
        CopyText(buffer, bufferSize, Localize::GetLocalizedString(kPlayerNameKey));
        return buffer[0] != '\0';
    case DAL_CAREER_CAR_NAME:
        // The name is given out only while racing, and only to a buffer that can take kCarNameSize
        // bytes, so it is refused rather than cut.
        if (TheGameFlowManager.CurrentGameFlowState != GAMEFLOW_STATE_RACING || bufferSize < kCarNameSize)
            return false;
        CopyText(buffer, bufferSize, mCareerCarName);
        return true;
    case DAL_CAREER_NAME_OF_MOVIE_TO_PLAY: {
        GMoviePlayer *movies = GMoviePlayer::Get();
        if (movies && movies->IsMoviesToPlay()) {
            // Zeroed and one byte longer than kNameBytes, so the copy below finds a terminated
            // text even if the call reports failure.
            char name[GMoviePlayer::kNameBytes + 1] = {};
            const bool ok = movies->GetNameOfMovieToPlay(name);
            CopyText(buffer, bufferSize, name);
            return ok;
        }
        buffer[0] = '\0';
        return false;
    }
    default:
        return false;
    }
}

// The car name is the only text that can be set. GetString returns it later, so it is copied here
// and the caller's text need not stay alive.
bool DALCareer::SetString(int id, const char *text, int, int, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1) || id != DAL_CAREER_CAR_NAME || !text)
        return false;
    // strnlen stops after kCarNameSize + 1 characters, so the length check does not scan an
    // overlong text to its end.
    if (strnlen(text, kCarNameSize + 1) >= kCarNameSize + 1)
        return false;
    CopyText(mCareerCarName, kCarNameSize, text);
    return true;
}

// Only the career car has a default, and it comes from the stable's class, so neither a profile
// nor a career object is needed.
bool DALCareer::GetDefaultInt(int id, int &out, int, int, int) {
    if (!IsInterfaceValid(id, -1, -1, -1) || id != DAL_CAREER_CAR)
        return false;
    out = static_cast<int>(FEPlayerCarDB::GetDefaultCar());
    return true;
}
