/*
 * Carries out the career steps that touch several systems: starting and finishing the opening, the
 * progress figure, car repairs and leaving a hub. Commands go through gTheDALManager, and results
 * stay in their public fields for the caller. The two CarDamageInfo commands need a fixed order:
 * Execute takes a snapshot of damage, markers, cash and price, then Repair decides and pays from
 * that snapshot. After a race the price comes from GetCarRepairCost, which leaves the sum to
 * PriceRepair.
 */
#include "Database/DAL/DALCareerCommands.hpp"

#include "AttribSys/AttribHash.hpp"
#include "AttribSys/AttribInstance.hpp"
#include "Database/DAL/DALOnline.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/DataLogic/EasterEggs.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEStats.hpp"
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"
#include "Gameplay/Adapters/GIMessageAdapter.hpp"
#include "Gameplay/GEventKeys.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GStatsImpl.hpp"
#include "Gameplay/Torqueway/GCareer.hpp"
#include "Gameplay/Torqueway/GTier.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Misc/GameFlow.hpp"
#include "Nokra/bFloatToInt.hpp"
#include "generated/Events/EQuitToFE.hpp"

#include <algorithm>

using FE::Career::FECareer;

namespace DALCareerCommands {

namespace {

#include "Database/DAL/DALCareerTables.inc"

constexpr int kFEEntryHubMap = 25;
constexpr uint32_t kDDayHub = 0x605EDDD2;
constexpr Attrib::Key kTierReference = 0x73A5392A;
constexpr Attrib::Key kHubRepairMarkers = 0x810D614B;
constexpr Attrib::Key kHubTotalRepairMarkers = 0xEEDBA1DB;
constexpr Attrib::Key kDamageGlobal = 0x0089CC0B;
constexpr int kNumOrgBodies = 7;

// The manager's result is dropped: when it writes nothing the caller gets the fallback, so choose
// one that reads as a sensible answer.
int Ask(int id, int fallback = 0, int i1 = -1) {
    int v = fallback;
    gTheDALManager.GetInt(id, v, i1);
    return v;
}

GTorquewayGame *Game() {
    return GTorquewayGame::mObj;
}

bool InFrontend() {
    return TheGameFlowManager.CurrentGameFlowState == GAMEFLOW_STATE_IN_FRONTEND;
}

// Decides which hubs weigh in the progress figure: career hubs whose kTierReference attribute
// reads 0 and that are neither CE-only nor DLC. A null hub is not counted.
bool IsCounted(const GHub *hub) {
    return hub && hub->GetHubType() == GHub::kType_Career &&
           hub->GetGameplayObj().Get(kTierReference).Get<uint32_t>(0) == 0 && !hub->IsCEOnly() &&
           !hub->IsDLC();
}

void GiveMarkers(FEMarkerManager::ePossibleMarker kind, int n) {
    FEMarkerManager *markers = FEMarkerManager::sInstance;
    for (int i = 0; markers && i < n; ++i)
        markers->AddPlayerMarker(kind, 0, 0, FEMarkerManager::BASKET_GENERAL);
}

int HubIntAttribute(const GHub *hub, Attrib::Key key) {
    return hub->GetGameplayObj().Get(key).Get<int>(0);
}

// The repair-cost tuning: level-1 and level-2 ranges and the totalled cost,
// each a percentage of the car's value.
void DamageCosts(float (&costs)[5]) {
    // The order must match kDamageCostDefaults and the indexes PriceRepair uses: 0 and 1 bound
    // level 1, 2 and 3 bound level 2, and 4 is the flat share for a totalled car.
    static const char *const kNames[] = {"Cost_Level1_Min", "Cost_Level1_Max", "Cost_Level2_Min",
                                         "Cost_Level2_Max", "Cost_Level3"};
    const Attrib::Collection *c = Attrib::FindCollection(Attrib::StringToKey("damage_global"), kDamageGlobal);
    const Attrib::Instance tuning(c, 0);
    for (int i = 0; i < 5; ++i) {
        costs[i] = kDamageCostDefaults[i];
        if (c)
            tuning.Get(Attrib::StringToKey(kNames[i])).Get<float>(0, costs[i]);
    }
}

void SendRepairCost(int cost) {
    DALOnlineCommands::SendRVarCareerRepairCosts report(cost);
    gTheDALManager.HandleCommand(&report, -1);
}

} // namespace

// The cars are set up and the started flag is set before GCareer begins, so both are in place when
// it takes over.
void StartCareer::Execute() {
    DALVehicleCommands::SetUpCarsForTheFirstChallengeHub cars(DALCareer::kFirstChallengeHub);
    gTheDALManager.HandleCommand(&cars, -1);
    GIMessageAdapter::Set(1);
    gTheDALManager.SetInt(DAL_CAREER_STARTED, 1);
    GCareer::StartNewCareer();
}

void ResumeCareer::Execute() {
    GCareer::ResumeCareer();
    FEHubMapCarSelectStateManager::SelectCareerCar(FE::Career::HUBTYPE_CAREER, 0);
}

void DDayFlowDone::Execute() {
    const int car = Ask(INT_CAREER_START_CAR, static_cast<int>(0xFFFFFFFF));
    gTheDALManager.SetInt(DAL_CAREER_CAR, car, 0);
    GiveMarkers(FEMarkerManager::MARKER_FREEREPAIR, 5);
    GiveMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR, 5);
    // The player gets a copy of the preset start car, not the preset record itself. A missing
    // stable or record, or a free record, skips the copy while the remaining steps still run.
    if (FEPlayerCarDB *stable = DALVehicleCommands::GetCarStable())
        if (const FECarRecord *start = stable->GetPresetCarRecord(DALCareer::kStartCarPreset);
            start && !start->IsFree()) {
            DALVehicleCommands::CreateCustomizableCar copy(start->Handle, DALVehicleCommands::MODE_GRIP);
            copy.newCar = 0;
            gTheDALManager.HandleCommand(&copy, -1);
        }
    DALVehicleCommands::SetUpCareerCarforTheFirstChallengeHub firstHub(DALCareer::kFirstChallengeHub);
    gTheDALManager.HandleCommand(&firstHub, -1);
    if (FE::Stats::FEStats::sInstance)
        FE::Stats::FEStats::sInstance->SetStatTrue(FE::Stats::CAREER_STARTED);
    if (FECareer *c = FECareer::sInstance)
        c->mHubEnteredFromCarSelect = true;
}

void ExitForwardFromCarSelect::Execute() {
    // Set before the hub test, so the mark is left even when no career hub is current and no
    // markers are given.
    if (FECareer *c = FECareer::sInstance)
        c->mHubEnteredFromCarSelect = true;
    const GHub *hub = GTorquewayGame::CurrentHub();
    if (!hub || hub->GetHubType() != GHub::kType_Career)
        return;
    GiveMarkers(FEMarkerManager::MARKER_FREEREPAIR, HubIntAttribute(hub, kHubRepairMarkers));
    GiveMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR, HubIntAttribute(hub, kHubTotalRepairMarkers));
}

// Adds five parts and clamps the sum to 0..100: regular hubs won (R), king hubs won (S), complete
// org bodies (O), further tiers (A) and king tiers (K). With R = 30, S = 12, O = 2, A = 1 and K =
// 1 the figure is 30 + 12 + 6 + 2 + 5 = 55. Without a running game it is 0.
void CalcCareerProgression::Execute() {
    mCareerProgression = 0;
    GTorquewayGame *game = Game();
    if (!game)
        return;
    // Bodies start as complete and lose that on the first counted hub not yet dominated, so a body
    // without such a hub keeps its 3 points; all seven give 21. The kDDayHub hub cannot hold a
    // body back.
    bool orgComplete[kNumOrgBodies];
    std::fill(std::begin(orgComplete), std::end(orgComplete), true);
    for (int i = 0; i < game->GetHubCount(); ++i) {
        const GHub *hub = game->GetHubFromIndex(i);
        if (!IsCounted(hub) || hub->GetCollectionKey() == kDDayHub || GCareer::IsHubDominated(hub))
            continue;
        const int body = hub->GetOrgBody();
        if (body >= 0 && body < kNumOrgBodies)
            orgComplete[body] = false;
    }
    const int O = static_cast<int>(std::count(std::begin(orgComplete), std::end(orgComplete), true));
    int A = 0;
    for (uint32_t key : kFurtherTiers)
        if (game->GetTier(key) && GCareer::IsTierDominated(key))
            ++A;
    int R = 0;
    for (uint32_t key : kRegularTiers)
        if (const GTier *tier = game->GetTier(key))
            for (const auto &[hubKey, hub] : tier->GetHubs())
                if (IsCounted(hub) && GCareer::IsHubDominated(hub) && !hub->IsShowdown())
                    ++R;
    int K = 0, S = 0;
    for (uint32_t key : kKingTiers) {
        const GTier *tier = game->GetTier(key);
        if (!tier)
            continue;
        if (GCareer::IsTierDominated(key))
            ++K;
        int n = 0;
        // Showdown hubs are left out for the first king tier alone; in the others they count like
        // the rest.
        for (const auto &[hubKey, hub] : tier->GetHubs())
            if (IsCounted(hub) && GCareer::IsHubDominated(hub) &&
                (key != kKingTiers[0] || !hub->IsShowdown()))
                ++n;
        // A king tier gives at most 4 points here: 6 dominated hubs still add 4.
        S += std::min(n, 4);
    }
    mCareerProgression = std::clamp(R + S + 3 * O + 2 * A + 5 * K, 0, 100);
    // The result fields are bytes, so the tier's count is cut to its low 8 bits; a tier that is
    // not found reads as 0.
    auto dominated = [game](uint32_t key) -> uint8_t {
        const GTier *tier = game->GetTier(key);
        return tier ? static_cast<uint8_t>(tier->mHubDominatedCount & 0xFF) : 0;
    };
    // Showdown, grip, drag, drift, speed.
    mSpeedKingHubsDefeated = dominated(kKingTiers[4]);
    mDriftKingHubsDefeated = dominated(kKingTiers[3]);
    mGripKingHubsDefeated = dominated(kKingTiers[1]);
    mDragKingHubsDefeated = dominated(kKingTiers[2]);
    mShowdownKingHubsDefeated = static_cast<uint8_t>(dominated(kKingTiers[0]) + A);
}

// Values the car in one of two ways: in the front end by its active blueprint, in a career hub by
// the resale value held for its hub slot. Once all kings are defeated repairs cost nothing, and a
// path that finds no value also ends at 0.
void GetCarRepairCost::Execute() {
    if (Ask(INT_CAREER_ALL_KINGS_DEFEATED) != 0) {
        RepairCost = 0;
        return;
    }
    RepairCost = 0;
    float value = 0.0f;
    if (InFrontend()) {
        DALVehicleCommands::GetActiveBlueprintNumber active(mFECarHandle);
        gTheDALManager.HandleCommand(&active, -1);
        if (active.Number == BLUEPRINT_MAX)
            return;
        DALVehicleCommands::GetCarTotalValue total(mFECarHandle, active.Number);
        gTheDALManager.HandleCommand(&total, -1);
        RepairCost = PriceRepair(total.mValue, mDamageLevel);
        return;
    }
    if (!GTorquewayGame::CurrentHub() || !DALCareer::InCareerHub() || DALCareer::InChallenge())
        return;
    // Looks for the slot that holds this car; with no match the value stays 0 and so does the
    // price.
    if (const FECareer *c = FECareer::sInstance)
        for (int slot = FE::Career::INT_GRIP_CAR; slot <= FE::Career::INT_BACKUP_CAR; ++slot) {
            const auto s = static_cast<FE::Career::DAL_HUB_CARS>(slot);
            if (c->GetCarHandle(mPlayerIndex, FE::Career::HUBTYPE_CAREER, s) == mFECarHandle) {
                value = c->GetCarResaleValue(mPlayerIndex, FE::Career::HUBTYPE_CAREER, s);
                break;
            }
        }
    RepairCost = PriceRepair(value, mDamageLevel);
}

// The share is 0 below level 1, rises in a straight line from minimum to maximum within levels 1
// and 2, and is flat from the totalled threshold on. If level 1 ran from 10 to 20 percent, damage
// halfway through it would give 0.15; a car worth 12345 then comes to about 1851, and the integer
// division drops the last digit to leave 1850. The thresholds must differ, as their distances are
// divisors.
int32_t GetCarRepairCost::PriceRepair(float value, float damage) {
    float costs[5];
    DamageCosts(costs);
    const float d = damage;
    const float t1 = EventKeys::kLevel1Damage, t2 = EventKeys::kLevel2Damage, t3 = EventKeys::kTotalledDamage;
    float f = 0.0f;
    if (d < t1)
        f = 0.0f;
    else if (d < t2)
        f = costs[0] * 0.01f + (d - t1) / (t2 - t1) * (costs[1] * 0.01f - costs[0] * 0.01f);
    else if (d < t3)
        f = costs[2] * 0.01f + (d - t2) / (t3 - t2) * (costs[3] * 0.01f - costs[2] * 0.01f);
    else
        f = costs[4] * 0.01f;
    return bFloatToInt(f * value) / 10 * 10;
}

void CarDamageInfoFromRace::Execute() {
    // Level 0 equals DAMAGE_REPAIRED, so an early return, for want of a hub or of an opponent for
    // the player, leaves Repair with nothing to do.
    mNumRegularRepairMarkers = mNumTotaledRepairMarkers = mCashAvailable = mDamageLevel = mDamageCost = 0;
    if (!GTorquewayGame::CurrentHub())
        return;
    mFECarHandle = static_cast<uint32_t>(Ask(DAL_CAREER_CAR, 0, mPlayerIndex));
    mNumRegularRepairMarkers = static_cast<uint32_t>(Ask(INT_NUM_REPAIR_MARKERS, 0, mPlayerIndex));
    mNumTotaledRepairMarkers = static_cast<uint32_t>(Ask(INT_NUM_TOTAL_REPAIR_MARKERS, 0, mPlayerIndex));
    IPlayer *player = nullptr;
    int i = 0;
    for (IPlayer *p : IPlayer::GetList(PLAYER_LOCAL))
        if (i++ == mPlayerIndex) {
            player = p;
            break;
        }
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    GIOpponent *opponent = player && opponents ? opponents->GetOpponent(player) : nullptr;
    if (!opponent)
        return;
    mpOpponent = opponent;
    mDamageLevelFloat = opponent->GetDamageLevel();
    if (DALCareer::InCareerHub() && !DALCareer::InChallenge()) {
        mCashAvailable = static_cast<uint32_t>(Ask(DAL_CAREER_CASH));
        GetCarRepairCost cost(mFECarHandle, mDamageLevelFloat, 0);
        gTheDALManager.HandleCommand(&cost, -1);
        mDamageCost = static_cast<uint32_t>(cost.RepairCost);
    }
    mDamageLevel = DALCareerHelpers::DamageFloatToLevel(mDamageLevelFloat);
}

// Checks that the repair can be paid before anything changes, then repairs, then charges. The
// figures are those of the last Execute and are not refreshed here, so run the command again
// before using them anew.
void CarDamageInfoFromRace::Repair(eRepairType type) {
    if (!GTorquewayGame::CurrentHub() || mDamageLevel == DALCareer::DAMAGE_REPAIRED)
        return;
    const bool totalled = mDamageLevel == DALCareer::DAMAGE_TOTALED;
    if (type == USE_CASH) {
        // Outside a career hub cash and cost are both 0, and 0 is not less than 0, so it is the
        // hub test that refuses cash there.
        if (!DALCareer::InCareerHub() || mCashAvailable < mDamageCost)
            return;
    } else if ((totalled ? mNumTotaledRepairMarkers : mNumRegularRepairMarkers) == 0) {
        return;
    }
    if (!mpOpponent)
        return;
    mpOpponent->RepairCareerDamage();
    if (type == USE_CASH) {
        gTheDALManager.IncrementInt(DAL_CAREER_CASH, -static_cast<int>(mDamageCost));
        SendRepairCost(static_cast<int>(mDamageCost));
    } else {
        gTheDALManager.IncrementInt(totalled ? INT_NUM_TOTAL_REPAIR_MARKERS : INT_NUM_REPAIR_MARKERS, -1,
                                    mPlayerIndex);
    }
}

// Takes its snapshot from the garage: markers straight from FEMarkerManager, price and damage from
// the data layer by car handle. Outside the front end the figures stay 0.
void CarDamageInfoFromFE::Execute() {
    mNumRegularRepairMarkers = mNumTotaledRepairMarkers = mCashAvailable = mDamageLevel = mDamageCost = 0;
    if (!InFrontend())
        return;
    if (const FEMarkerManager *markers = FEMarkerManager::sInstance) {
        mNumRegularRepairMarkers =
            static_cast<uint32_t>(markers->GetNumMarkers(FEMarkerManager::MARKER_FREEREPAIR));
        mNumTotaledRepairMarkers =
            static_cast<uint32_t>(markers->GetNumMarkers(FEMarkerManager::MARKER_FREETOTALREPAIR));
    }
    mDamageCost =
        static_cast<uint32_t>(Ask(DAL_CAREER_DAMAGE_COST_CARHANDLE, 0, static_cast<int>(mFECarHandle)));
    mCashAvailable = static_cast<uint32_t>(Ask(DAL_CAREER_CASH));
    float damage = 0.0f;
    gTheDALManager.GetFloat(DAL_CAREER_FLOAT_DAMAGE_CARHANDLE, damage, static_cast<int>(mFECarHandle), 0);
    mDamageLevel = DALCareerHelpers::DamageFloatToLevel(damage);
}

void CarDamageInfoFromFE::Repair(eRepairType type) {
    if (!InFrontend() || mDamageLevel == DALCareer::DAMAGE_REPAIRED)
        return;
    const bool totalled = mDamageLevel == DALCareer::DAMAGE_TOTALED;
    if (type == USE_CASH) {
        if (mCashAvailable < mDamageCost)
            return;
    } else if ((totalled ? mNumTotaledRepairMarkers : mNumRegularRepairMarkers) == 0) {
        return;
    }
    // Clearing the damage first does not alter the charge, since mDamageCost was taken in Execute.
    gTheDALManager.SetFloat(DAL_CAREER_FLOAT_DAMAGE_CARHANDLE, 0.0f, static_cast<int>(mFECarHandle));
    if (type == USE_MARKER) {
        if (FEMarkerManager *markers = FEMarkerManager::sInstance)
            markers->UtilizeMarker(totalled ? FEMarkerManager::MARKER_FREETOTALREPAIR
                                            : FEMarkerManager::MARKER_FREEREPAIR);
    } else {
        gTheDALManager.IncrementInt(DAL_CAREER_CASH, -static_cast<int>(mDamageCost));
        SendRepairCost(static_cast<int>(mDamageCost));
    }
}

void RepairAllCarsInCareerHub() {
    const FECareer *c = FECareer::sInstance;
    for (int slot = FE::Career::INT_GRIP_CAR; c && slot <= FE::Career::INT_BACKUP_CAR; ++slot) {
        const uint32_t car =
            c->GetCarHandle(0, FE::Career::HUBTYPE_CAREER, static_cast<FE::Career::DAL_HUB_CARS>(slot));
        if (car != FECareer::kNoCar)
            gTheDALManager.SetFloat(DAL_CAREER_FLOAT_DAMAGE_CARHANDLE, 0.0f, static_cast<int>(car));
    }
}

// Chooses where the front end opens, then quits to it. A caller's entry point is replaced by
// kFEEntryHubMap, and a table row can replace that when the hub was first dominated on this visit.
// The quit event is created even without a career hub, but after stats and achievements are done.
void CareerHubQuitToFE::Execute() {
    mEntryPoint = kFEEntryHubMap;
    GHub *hub = GTorquewayGame::CurrentHub();
    if (hub && hub->GetHubType() == GHub::kType_Career) {
        GStats stats;
        if (hub->IsDominatedFirstTime_ThisVisit())
            for (const QuitRow &row : kQuitRows) {
                if (row.mHub != hub->GetCollectionKey())
                    continue;
                // mArg changes meaning with the action: the id of a data layer flag for
                // kQuit_RepairOnFirstKing, a stat number for kQuit_Stat.
                switch (row.mAction) {
                case kQuit_RepairOnFirstKing:
                    // The flag makes this repair happen once; with it already set, the entry point
                    // stays at kFEEntryHubMap.
                    if (Ask(row.mArg) == 0) {
                        RepairAllCarsInCareerHub();
                        gTheDALManager.SetInt(row.mArg, 1);
                        mEntryPoint = row.mEntryPoint;
                    }
                    break;
                case kQuit_Repair:
                    RepairAllCarsInCareerHub();
                    mEntryPoint = row.mEntryPoint;
                    break;
                case kQuit_Stat:
                    stats.SetStat(row.mArg, 1.0f);
                    mEntryPoint = row.mEntryPoint;
                    break;
                }
                // This break leaves the table loop, while those above leave just the switch, so
                // the first row for the hub is the one that counts.
                break;
            }
        stats.Execute();
        CareerHubQuitToFEAchievments achievements;
        gTheDALManager.HandleCommand(&achievements, -1);
    }
    EQuitToFE::Create(mEntryPoint, 0);
}

// Sets the stat of each table tier that is unlocked, and stat 21 once the dominated hubs equal the
// career hubs in number. Nothing checks whether a stat was set before.
void CareerHubQuitToFEAchievments::Execute() {
    GStats stats;
    for (const AchievementRow &row : kAchievementRows)
        if (GCareer::IsTierUnlocked(row.mTier))
            stats.SetStat(row.mStat, 1.0f);
    if (GCareer::GetNumDominatedHubs() == GCareer::GetNumCareerHubs())
        stats.SetStat(21, 1.0f);
    stats.Execute();
}

} // namespace DALCareerCommands
