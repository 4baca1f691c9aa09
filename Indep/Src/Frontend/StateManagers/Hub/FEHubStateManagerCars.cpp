// The hub's cars: those brought in, switching (deferred while the player
// scrolls), damage carried to and from the race, detuning, repairs, and the
// reward screens of the post-race sequence.

#include "Frontend/StateManagers/Hub/FEHubStateManager.hpp"

#include <utility>

#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALHubCommands.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOnline.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DAL/DALVehicleCommands.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Hub/FEHubChallengeCarRewardScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEHubScreen.hpp"
#include "Frontend/MenuScreens/Hub/FEMarkerSelectionScreen.hpp"
#include "Frontend/MenuScreens/Hub/FeForcedCarRepairScreen.hpp"
#include "Gameplay/GHubRecord.hpp"
#include "Gameplay/GOpponentManager.hpp"
#include "Gameplay/GPerformanceMatchManager.hpp"
#include "Gameplay/Torqueway/GHub.hpp"
#include "Gameplay/Torqueway/GTorquewayGame.hpp"
#include "Misc/Timer.hpp"
#include "Nokra/bMath.hpp"

using FE::Career::FECareer;

namespace {

// Hub attribute whose value, 1 to 4, names the slot the reward car is meant for.
// InitChallengeCarSelectionScreen reads it.
constexpr uint32_t kChallengeCarKey = 0xE9467937u;
// Stands for "no slot". The type lookups return it as unsigned, which is why callers cast before
// comparing.
constexpr int kNoneType = FE::Career::INT_INVALID_CARTYPE;

// Callers read the results out of the same command object right after this returns, so it is taken
// by reference and must outlive the call.
void Run(DLCommandObject &command) {
    gTheDALManager.HandleCommand(&command, -1);
}

// Any index other than the career one counts as non-career, so an unexpected value never reaches
// the career cars.
FE::Career::eHubType HubType(int index) {
    return index == FE::Career::HUBTYPE_CAREER ? FE::Career::HUBTYPE_CAREER : FE::Career::HUBTYPE_NONCAREER;
}

// An unchecked cast: callers must already have limited the type to 0 to 4.
FE::Career::DAL_HUB_CARS Slot(int type) {
    return static_cast<FE::Career::DAL_HUB_CARS>(type);
}

} // namespace

// ---- Cars brought in

void FEHubStateManager::InitCarsBroughtIn() {
    // Reads each player's slots first, because choosing a car by event below looks it up in this
    // table. Without a career object the slots become kNoCar.
    FECareer *career = FECareer::sInstance;
    for (int p = 0; p < mNumPlayers; ++p) {
        for (int t = 0; t < kNumCarTypes; ++t)
            mCarsBroughtIn[t][p] =
                career ? static_cast<int>(career->GetCarHandle(p, HubType(mHubTypeIndex), Slot(t))) : kNoCar;
        // A stored type outside the five slots means no backup car.
        const int backup = career ? career->GetBackupCarType(p, HubType(mHubTypeIndex)) : kNoneType;
        // For example, a stored 2 is kept, while 7 or -1 becomes kNoneType. This makes the value
        // safe to use as an index on the next line.
        mBackupCarType[p] = backup >= 0 && backup < kNumCarTypes ? backup : kNoneType;
        mCarThatHasBackup[p] = mBackupCarType[p] == kNoneType ? kNoCar : mCarsBroughtIn[mBackupCarType[p]][p];
        int car = kNoCar;
        // Coming from car selection starts afresh: the custom hub damage is cleared and car stays
        // kNoCar, so the event decides. Otherwise the car the data layer remembers is kept, for
        // instance after a race.
        if (mEnteredFromCarSelect) {
            if (career)
                career->ClearCustomHubDamageInfo(-1);
        } else {
            car = DALInt(DAL_CAREER_CAR, p);
        }
        // Both calls pass false, so the car is only parked here. mSelectedCarHandle changes once
        // ProcessPendingCarChanges applies it.
        if (car == kNoCar)
            ChangeCarBasedOnEventIndex(mEventIndex, p, false);
        else
            ChangeCarBasedOnCarHandle(car, p, false);
    }
}

// Fills the stocks only on arrival from car selection. Doing it on other entries would give back
// markers already spent during this visit.
void FEHubStateManager::InitNumRepairMarkers() {
    if (!mEnteredFromCarSelect)
        return;
    // -1 means that no count is known, and a hub that is neither custom nor freestyle leaves it so
    // and keeps its stocks. A count of 0 is valid and is written.
    int count = -1;
    if (mIsCustomHub) {
        if (GHub *hub = FEHubCurrentHub())
            count = static_cast<int>(hub->GetCustomizationData().GetRepairMarkerCount());
    } else if (mIsFreeStyleHub) {
        count = DALInt(DALHub::INT_NUM_REPAIRMARKERS_FREESTYLE);
    }
    if (count < 0)
        return;
    // The same count goes into both stocks: with 3, each player gets 3 ordinary markers and 3 for
    // totaled cars.
    for (int p = 0; p < mNumPlayers; ++p) {
        gTheDALManager.SetInt(INT_NUM_REPAIR_MARKERS, count, p);
        gTheDALManager.SetInt(INT_NUM_TOTAL_REPAIR_MARKERS, count, p);
    }
}

// Searches the slots in order, so a car that sits in two of them is reported under the lower type.
// A handle the player did not bring gives kNoneType.
unsigned FEHubStateManager::GetCarTypeFromHandle(int handle, int player) const {
    if (handle == kNoCar || player < 0 || player >= kMaxPlayers)
        return kNoneType;
    for (int t = 0; t < kNumCarTypes; ++t)
        if (mCarsBroughtIn[t][player] == handle)
            return static_cast<unsigned>(t);
    return kNoneType;
}

// Translates the event mode numbering. The reward car attribute numbers the same slots differently
// (2 is drift here but speed there), so the two switches cannot be merged.
unsigned FEHubStateManager::GetDALHubCarTypeFromDALEventModeType(int mode) {
    switch (mode) {
    case 1:
        return FE::Career::INT_GRIP_CAR;
    case 2:
        return FE::Career::INT_DRIFT_CAR;
    case 3:
        return FE::Career::INT_DRAG_CAR;
    case 4:
        return FE::Career::INT_SPEED_CAR;
    default:
        return kNoneType;
    }
}

// Grip is also the answer for the backup slot and for kNoneType, so callers always get a usable
// mode.
int FEHubStateManager::GetVehicleCommandsRaceModeFromDalHubMode(unsigned type) {
    switch (type) {
    case FE::Career::INT_DRIFT_CAR:
        return DALVehicleCommands::MODE_DRIFT;
    case FE::Career::INT_DRAG_CAR:
        return DALVehicleCommands::MODE_DRAG;
    case FE::Career::INT_SPEED_CAR:
        return DALVehicleCommands::MODE_SPEED;
    default:
        return DALVehicleCommands::MODE_GRIP;
    }
}

// Both outputs are written on each path, so a caller never sees old values: a bad type or player
// leaves kNoCar and 0. Without a career object the handle is still filled and only the name hash
// stays 0.
void FEHubStateManager::GetCarHandleAndNameHashForType(unsigned type, int &handle, uint32_t &nameHash,
                                                       int player) const {
    handle = kNoCar;
    nameHash = 0;
    if (type >= static_cast<unsigned>(kNumCarTypes) || player < 0 || player >= kMaxPlayers)
        return;
    handle = mCarsBroughtIn[type][player];
    if (FECareer *career = FECareer::sInstance)
        nameHash = career->GetCarNameHash(player, HubType(mHubTypeIndex), Slot(static_cast<int>(type)));
}

// Goes from the handle back to its slot, because the career object is asked by slot. The answer is
// 0 for a car this player did not bring.
uint32_t FEHubStateManager::GetCarNameHash(int handle, int player) const {
    FECareer *career = FECareer::sInstance;
    const unsigned type = GetCarTypeFromHandle(handle, player);
    return career && type < static_cast<unsigned>(kNumCarTypes)
               ? career->GetCarNameHash(player, HubType(mHubTypeIndex), Slot(static_cast<int>(type)))
               : 0;
}

// Takes the same route as GetCarNameHash, with the same 0 for an unknown car.
uint32_t FEHubStateManager::GetCarManuLogoHash(int handle, int player) const {
    FECareer *career = FECareer::sInstance;
    const unsigned type = GetCarTypeFromHandle(handle, player);
    return career && type < static_cast<unsigned>(kNumCarTypes)
               ? career->GetCarManuLogoHash(player, HubType(mHubTypeIndex), Slot(static_cast<int>(type)))
               : 0;
}

// ---- Switching cars

void FEHubStateManager::ChangeCarBasedOnEventIndex(unsigned eventIndex, int player, bool immediate) {
    // The event index gives a hash, the hash a mode, the mode a slot and the slot a handle: mode 2
    // ends at the drift car. If that slot is empty the handle is kNoCar, and the call below
    // returns without touching the current or pending car.
    const int eventHash = DALInt(DALHub::INT_EVENT_HASH, static_cast<int>(eventIndex));
    const int mode = DALInt(INT_EVENT_MODE, eventHash);
    int handle = kNoCar;
    uint32_t name = 0;
    GetCarHandleAndNameHashForType(GetDALHubCarTypeFromDALEventModeType(mode), handle, name, player);
    ChangeCarBasedOnCarHandle(handle, player, immediate);
}

void FEHubStateManager::ChangeCarBasedOnCarHandle(int handle, int player, bool immediate) {
    if (handle == kNoCar || player < 0 || player >= kMaxPlayers)
        return;
    if (immediate) {
        // A waiting switch is dropped first. Otherwise an older highlight would be applied on a
        // later tick and replace the car chosen now.
        mPendingChangeCarHandle[player] = kNoCar;
        ChangeCarBasedOnCarHandleImm(handle, player, true);
        return;
    }
    // Each request overwrites the last and restarts the wait. Highlights at 0, 0.1 and 0.2 seconds
    // cause a single switch, to the third car, shortly after 0.5 seconds.
    mPendingChangeCarHandle[player] = handle;
    mPendingChangeCarTimeRequested[player] = RealTimer.GetPackedTime();
}

// force only skips the wait, for callers that need the pending car applied now. It is not passed
// on, so a car that is already selected is still skipped.
void FEHubStateManager::ProcessPendingCarChanges(bool force) {
    const int now = RealTimer.GetPackedTime();
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (mPendingChangeCarHandle[p] == kNoCar)
            continue;
        // The factor turns timer ticks into seconds at 4000 ticks each. 1000 ticks are 0.25 s and
        // keep waiting; 1300 ticks are 0.325 s and pass the 0.3 s limit.
        const float waited = static_cast<float>(now - mPendingChangeCarTimeRequested[p]) * 0.00025f;
        if (!force && !(waited > kCarChangeDelay))
            continue;
        const int handle = mPendingChangeCarHandle[p];
        // Cleared before the switch, since that call is virtual: a new request made during it
        // would be wiped if the clearing came afterwards.
        mPendingChangeCarHandle[p] = kNoCar;
        ChangeCarBasedOnCarHandleImm(handle, p, false);
    }
}

// Makes the actual switch. It does not reject kNoCar itself; the two callers here filter that out
// beforehand.
void FEHubStateManager::ChangeCarBasedOnCarHandleImm(int handle, int player, bool force) {
    if (player < 0 || player >= kMaxPlayers)
        return;
    // force repeats the selection even for the same car, and it also sets mSendToServer below.
    // Deferred switches arrive with false, so settling on the current car again costs nothing.
    if (!force && handle == mSelectedCarHandle[player])
        return;
    mSelectedCarHandle[player] = handle;
    DALHubCommands::SelectCar select;
    select.mCarHandle = handle;
    select.mPlayerIndex = player;
    select.mSendToServer = force;
    Run(select);
    // Stored per player so that a later InitCarsBroughtIn, when not coming from car selection,
    // finds this car again.
    gTheDALManager.SetInt(DAL_CAREER_CAR, handle, player);
    UpdateSwitchedToBackup(handle);
}

// ---- Damage carried to the race, detuning, first-hub marks

void FEHubStateManager::SetGOpponentCarDamageLevel(int player) {
    // Starts at 0, so the car enters the race undamaged if the data layer leaves the variable
    // alone.
    float damage = 0.0f;
    gTheDALManager.GetFloat(DAL_CAREER_FLOAT_DAMAGE_CURRENTCAR, damage, player);
    GOpponentManager *opponents = GOpponentManager::sOpponentManager;
    // Both the opponent manager and the race-day game are needed for the handover. Without either,
    // nothing is transferred.
    if (!opponents || !GTorquewayGame::mObj)
        return;
    if (GIOpponent *opponent = opponents->GetPlayerOpponentByIndex(player))
        GTorquewayGame::mObj->TransitionToRaceFromHub(opponent, damage);
}

// Applies the tuning shift of the first player's current car, taken from its active blueprint.
void FEHubStateManager::DetunePerformance() {
    const uint32_t car = static_cast<uint32_t>(DALInt(DAL_CAREER_CAR, 0));
    DALVehicleCommands::GetActiveBlueprintNumber active(car);
    Run(active);
    // BLUEPRINT_MAX is treated as "no active blueprint". The shift percentage then stays as it was
    // rather than being set to 0.
    if (active.Number == BLUEPRINT_MAX)
        return;
    DALVehicleCommands::GetPerformanceDetuning detuning(car, active.Number);
    Run(detuning);
    GPerformanceMatchManager::mObj.SetTuneShiftPercent(detuning.PerformanceDetuning);
}

// Clears the stored detuning of each car the first player brought, not just the current one. Cars
// without an active blueprint are passed over and do not end the loop.
void FEHubStateManager::ResetPerformanceDetuning() {
    for (int t = 0; t < kNumCarTypes; ++t) {
        const int car = mCarsBroughtIn[t][0];
        if (car == kNoCar)
            continue;
        DALVehicleCommands::GetActiveBlueprintNumber active(static_cast<uint32_t>(car));
        Run(active);
        if (active.Number == BLUEPRINT_MAX)
            continue;
        DALVehicleCommands::ResetPerformanceDetuning reset(static_cast<uint32_t>(car), active.Number);
        Run(reset);
    }
}

void FEHubStateManager::SetWasInHubOnAllCars() {
    // Only ordinary career hubs count as a car's first hub; challenge hubs leave the mark alone.
    // The value is stored per car handle, so writing it twice for one car changes nothing.
    if (!mIsCareerHub || mIsChallengeHub)
        return;
    for (int t = 0; t < kNumCarTypes; ++t)
        if (mCarsBroughtIn[t][0] != kNoCar)
            gTheDALManager.SetInt(DALHub::INT_IS_FIRST_HUB_FOR_CAR, 0, mCarsBroughtIn[t][0]);
}

// ---- Repairs

bool FEHubStateManager::IsRepairCarsScreenNeeded() {
    // Damage forces the repair screen only in ordinary career hubs. One damaged car of the first
    // player is enough, whatever its level.
    if (!mIsCareerHub || mIsChallengeHub)
        return false;
    for (int t = 0; t < kNumCarTypes; ++t)
        if (mCarsBroughtIn[t][0] != kNoCar &&
            DALInt(DAL_CAREER_DAMAGE_CARHANDLE, mCarsBroughtIn[t][0], 0) != 0)
            return true;
    return false;
}

// Builds the whole screen from the data layer. RepairFromMainRepairScreen calls it again after
// each repair, because one payment can change what the other cars may use.
void FEHubStateManager::InitRepairCarsScreen() {
    FeForcedCarRepairScreen *screen = FeForcedCarRepairScreen::mInstance;
    if (!screen)
        return;
    const int p = mForcedCarRepairData.mPlayerIndex;
    if (p < 0 || p >= kMaxPlayers)
        return;
    FeForcedCarRepairScreen::ScreenData &data = screen->GetScreenData();
    // Rows are appended by counting numCarsForRepair up, so old contents must go first or a second
    // call would add to them.
    data = FeForcedCarRepairScreen::ScreenData{};
    const int cash = DALInt(DAL_CAREER_CASH);
    const int markers = DALInt(INT_NUM_REPAIR_MARKERS, p);
    const int totalMarkers = DALInt(INT_NUM_TOTAL_REPAIR_MARKERS, p);
    data.numRepairMarkers = markers;
    data.numTotalRepairMarkers = totalMarkers;
    int total = 0;
    FECareer *career = FECareer::sInstance;
    for (int t = 0; t < kNumCarTypes; ++t) {
        const int car = mCarsBroughtIn[t][p];
        if (car == kNoCar || data.numCarsForRepair >= kNumCarTypes)
            continue;
        const int damage = DALInt(DAL_CAREER_DAMAGE_CARHANDLE, car, p);
        // Stays 0 outside ordinary career hubs, so those add nothing to the total.
        int cost = 0;
        if (mIsCareerHub && !mIsChallengeHub)
            cost = DALInt(DAL_CAREER_DAMAGE_COST_CARHANDLE, car);
        total += cost;
        FeForcedCarRepairScreen::CarRepairInfo &entry = data.carsForRepair[data.numCarsForRepair];
        entry.carNameHash = career ? career->GetCarNameHash(p, HubType(mHubTypeIndex), Slot(t)) : 0;
        entry.feCarHandle = static_cast<uint32_t>(car);
        entry.cashNeeded = cost;
        // Levels 1 to 3 carry over as they are; any other value is shown as repaired.
        entry.damageLevel = damage >= 1 && damage <= 3
                                ? static_cast<FeForcedCarRepairScreen::DamageLevel>(damage)
                                : FeForcedCarRepairScreen::DAMAGE_REPAIRED;
        entry.canUseMarker = false;
        entry.canUseCash = false;
        if (damage != 0) {
            // Each car is checked against the full cash, not against what the others would leave.
            // With 500 cash and two repairs at 400, both can be paid at first; after one, the
            // rebuild finds 100 left and withdraws cash for the other.
            entry.canUseCash = mIsCareerHub && cash >= cost;
            // Level 3 needs a marker from the separate total stock, lower levels an ordinary one.
            // With 1 ordinary and 0 total markers, level 2 can be repaired and level 3 cannot.
            entry.canUseMarker = damage == 3 ? totalMarkers >= 1 : markers >= 1;
        }
        data.numCarsForRepair += 1;
    }
    data.totalCost = total;
    data.cash = cash;
    data.mIndexHighlighted = 1;
    data.titleLanguageHash = 0xA59D8F56u;
    data.infoLanguageHash = 0;
    // This entry wins over split screen, so on that path the per-player title is not set either.
    if (mEntryPoint == ENTRY_REPAIRSCREEN) {
        data.infoLanguageHash = 0x52BD24C4u;
    } else if (mIsSplitScreenHub) {
        data.infoLanguageHash = 0x92CA055Du;
        data.titleLanguageHash = p == 0 ? 0x7B070984u : 0x7B070985u;
    }
    // Elements are hidden before RefreshDisplay, which comes last so that it works on the finished
    // data.
    if (!mIsCareerHub)
        screen->HideCashElements();
    if (mIsSplitScreenHub)
        screen->HideTotalRepairMarkers();
    screen->RefreshDisplay();
}

void FEHubStateManager::RepairFromMainRepairScreen(eRepairUsing how) {
    FeForcedCarRepairScreen *screen = FeForcedCarRepairScreen::mInstance;
    const int p = mForcedCarRepairData.mPlayerIndex;
    if (!screen || p < 0 || p >= kMaxPlayers)
        return;
    // The highlighted index comes from the screen, so it is checked against the rows filled in as
    // well as the array size.
    const int e = screen->GetIndexHighlighted();
    if (e < 0 || e >= screen->GetScreenData().numCarsForRepair || e >= kNumCarTypes)
        return;
    const FeForcedCarRepairScreen::CarRepairInfo entry = screen->GetScreenData().carsForRepair[e];
    // Nothing to pay for: the damage level is still handed to the player's opponent object, with
    // no sound and no charge.
    if (entry.damageLevel == FeForcedCarRepairScreen::DAMAGE_REPAIRED) {
        SetGOpponentCarDamageLevel(p);
        return;
    }
    // These flags date from the last InitRepairCarsScreen, and nothing below checks the balance
    // again. The rebuild after each repair is what keeps cash and markers from being overspent.
    if ((how == REPAIR_USEMARKER && !entry.canUseMarker) || (how == REPAIR_USECASH && !entry.canUseCash))
        return;
    FESound::PlayId(1);
    if (how == REPAIR_USEMARKER) {
        // Must draw on the stock that canUseMarker was tested against: the total stock for a
        // totaled car, otherwise the ordinary one.
        gTheDALManager.DecrementInt(entry.damageLevel == FeForcedCarRepairScreen::DAMAGE_TOTALED
                                        ? INT_NUM_TOTAL_REPAIR_MARKERS
                                        : INT_NUM_REPAIR_MARKERS,
                                    1, p);
    } else {
        gTheDALManager.DecrementInt(DAL_CAREER_CASH, entry.cashNeeded);
        DALOnlineCommands::SendRVarCareerRepairCosts costs(entry.cashNeeded);
        Run(costs);
    }
    // Damage is cleared only after payment and before the displays and the opponent are updated,
    // since those read it back.
    gTheDALManager.SetInt(DAL_CAREER_DAMAGE_CARHANDLE, 0, static_cast<int>(entry.feCarHandle), p);
    FEHubScreen *hub = FEHubScreen::spInstance;
    // The hub screen shows the current car's damage, so repairing another of the player's cars
    // leaves it alone.
    if (hub && DALInt(DAL_CAREER_CAR, p) == static_cast<int>(entry.feCarHandle))
        hub->UpdateDamageLevel(0, p);
    if (mIsCareerHub && hub)
        hub->UpdateCashInfo(DALInt(DAL_CAREER_CASH));
    SetGOpponentCarDamageLevel(p);
    InitRepairCarsScreen();
}

// ---- Reward markers

void FEHubStateManager::InitMarkerSelectionScreen(FEMarkerManager::BasketType basket) {
    // Works on a local copy: fill the places from the basket, put back a marker already won,
    // shuffle the rest, then hand everything to the screen.
    FeMarkerSelectionScreen::ScreenData data{};
    data.cashRewardHub = 0;
    if (basket == FEMarkerManager::BASKET_WIN) {
        data.cashRewardHub = DALInt(DALHub::INT_CASHREWARD_WONHUB);
        data.reasonToDisplay = FeMarkerSelectionScreen::REASON_WIN;
    } else if (basket == FEMarkerManager::BASKET_DOMINATE) {
        data.cashRewardHub = DALInt(DALHub::INT_CASHREWARD_DOMINATEDHUB);
        data.reasonToDisplay = FeMarkerSelectionScreen::REASON_DOMINATE;
    }
    DALRewardsCommands::DL_RW_GetListOfRewards list(basket);
    Run(list);
    // The count comes from the saved baskets: never past the five places.
    const int count = list.mNumMarkers < 0 ? 0 : (list.mNumMarkers > 5 ? 5 : list.mNumMarkers);
    for (auto &m : data.allMarkers)
        m = {};
    for (int i = 0; i < count; ++i) {
        const auto &m = list.mTheMarkers[i];
        // param2 is the handle of the car a performance part belongs to. If the first player did
        // not bring that car, the place stays empty; later markers do not move up, so a skipped
        // index 1 leaves allMarkers[1] blank.
        if (m.markerType == FEMarkerManager::MARKER_PERFORMANCEPART &&
            GetCarTypeFromHandle(static_cast<int>(m.param2), 0) == static_cast<unsigned>(kNoneType))
            continue;
        data.allMarkers[i].markerType = m.markerType;
        data.allMarkers[i].param1 = m.param1;
        data.allMarkers[i].param2 = m.param2;
    }
    // Index of the place that must not move in the shuffle; -1 matches no place, so then all five
    // take part.
    int remembered = -1;
    if (FEMarkerManager *markers = FEMarkerManager::sInstance) {
        const FEMarkerManager::WinScreenSelectedMarker &won = markers->GetWinSelectedMarker();
        // A saved place outside the five is not trusted: the marker is ignored.
        if (won.mMarkerSelected.markerType != FEMarkerManager::MARKER_NONE && won.mIndex >= 0 &&
            won.mIndex < 5) {
            remembered = won.mIndex;
            // The won marker overwrites place 4 and is then swapped into its saved place. With a
            // saved index of 1, place 1 gets the won marker and place 4 what stood in place 1;
            // with index 4 the swap changes nothing.
            data.allMarkers[4].markerType = won.mMarkerSelected.markerType;
            data.allMarkers[4].param1 = won.mMarkerSelected.param1;
            data.allMarkers[4].param2 = won.mMarkerSelected.param2;
            std::swap(data.allMarkers[4], data.allMarkers[remembered]);
        }
    }
    // Mixes the places, empty ones included, while the remembered one stays put. The player finds
    // the won marker where it was picked.
    for (int i = 0; i < 5; ++i) {
        if (i == remembered)
            continue;
        // Draws again while the fixed place comes up. Only one of five values is excluded, so a
        // free place is soon found.
        int j = bRandom(5);
        while (j == remembered)
            j = bRandom(5);
        std::swap(data.allMarkers[i], data.allMarkers[j]);
    }
    if (FeMarkerSelectionScreen *screen = FeMarkerSelectionScreen::mInstance)
        screen->Init(data);
}

// ---- Reward car

void FEHubStateManager::InitChallengeCarSelectionScreen() {
    GHub *hub = FEHubCurrentHub();
    // Without a hub there is nothing to offer. Moving on to the next step keeps the post-race
    // sequence from stopping here.
    if (!hub) {
        PopForward(STATE_NEXTSTEP_INFLOW);
        return;
    }
    int type = kNoneType;
    // The attribute has its own order: 2 is speed and 4 is drift, the reverse of the event modes.
    // Other values leave kNoneType and lead to the fallback below.
    switch (DALHub::IntAttribute(hub, kChallengeCarKey)) {
    case 1:
        type = FE::Career::INT_GRIP_CAR;
        break;
    case 2:
        type = FE::Career::INT_SPEED_CAR;
        break;
    case 3:
        type = FE::Career::INT_DRAG_CAR;
        break;
    case 4:
        type = FE::Career::INT_DRIFT_CAR;
        break;
    default:
        break;
    }
    int first = type == kNoneType ? kNoCar : mCarsBroughtIn[type][0];
    int second = kNoCar;
    if (first == kNoCar) {
        // The wanted slot is empty, so the first filled one in this order is used for both
        // choices; the backup car is not considered. type follows the car found: if drag was
        // wanted but only a drift car is there, both choices are that car and the stats use drift
        // mode.
        for (int t : {FE::Career::INT_GRIP_CAR, FE::Career::INT_DRIFT_CAR, FE::Career::INT_DRAG_CAR,
                      FE::Career::INT_SPEED_CAR}) {
            if (mCarsBroughtIn[t][0] != kNoCar) {
                first = second = mCarsBroughtIn[t][0];
                type = t;
                break;
            }
        }
    } else {
        // With the wanted car present, the backup car is the second choice. Lacking one, the same
        // car is offered twice, so the screen always has two entries.
        second = mCarsBroughtIn[FE::Career::INT_BACKUP_CAR][0];
        if (second == kNoCar)
            second = first;
    }
    FEHubChallengeCarRewardScreen *screen = FEHubChallengeCarRewardScreen::sInstance;
    if (first == kNoCar || second == kNoCar || !screen) {
        PopForward(STATE_NEXTSTEP_INFLOW);
        return;
    }
    // One mode serves both cars, so their slider stats can be compared even when the second is the
    // backup car.
    const auto mode = static_cast<DALVehicleCommands::RaceMode>(
        GetVehicleCommandsRaceModeFromDalHubMode(static_cast<unsigned>(type)));
    FEHubChallengeCarRewardScreen::ScreenData &data = screen->GetScreenData();
    const int cars[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        // The screen data holds these commands through raw pointers. The old one is deleted before
        // being replaced, so filling the screen again does not leak; deleting null does nothing.
        delete data.mGetSliderStatsCommands[k];
        data.mGetSliderStatsCommands[k] =
            new DALVehicleCommands::GetSliderStats(static_cast<uint32_t>(cars[k]), mode);
        Run(*data.mGetSliderStatsCommands[k]);
        data.mCarHandles[k] = static_cast<uint32_t>(cars[k]);
        data.mCarNameHashes[k] = GetCarNameHash(cars[k], 0);
        data.mManufacturersLogos[k] = GetCarManuLogoHash(cars[k], 0);
    }
    data.mMode = mode;
    // Called after both entries and the mode are set, so the screen does not show a half-filled
    // pair.
    screen->Refresh();
}

// ---- Blueprint information

bool FEHubStateManager::GetBluePrintInfoForCar(int handle, DALVehicleCommands::CarInfo &info,
                                               int &blueprintNumber) const {
    if (handle == kNoCar)
        return false;
    // Collected in a local object, so the caller's info stays untouched on each failing path.
    DALVehicleCommands::CarInfo found;
    found.handle = static_cast<uint32_t>(handle);
    // A car outside the first player's slots keeps the default name hash; that alone does not make
    // the call fail.
    if (FECareer *career = FECareer::sInstance)
        for (int t = 0; t < kNumCarTypes; ++t)
            if (mCarsBroughtIn[t][0] == handle)
                found.carNameHash = career->GetCarNameHash(0, HubType(mHubTypeIndex), Slot(t));
    DALVehicleCommands::GetBlueprintInfo blueprints(static_cast<uint32_t>(handle));
    Run(blueprints);
    // Counts the blueprints before the active one: if the third is active the result is 2. With
    // none active it ends at the list size and the call returns false, so the number is meaningful
    // only on success.
    blueprintNumber = 0;
    bool active = false;
    for (const DALVehicleCommands::BlueprintInfo &b : blueprints.mVector) {
        if (b.active) {
            active = true;
            break;
        }
        blueprintNumber += 1;
    }
    if (!active)
        return false;
    // The mode comes from the car record in the first profile. A missing profile or record fails
    // the call, although blueprintNumber has been written by then.
    UserProfile *profile = UserProfile::spUserProfiles[0];
    FECarRecord *record =
        profile ? profile->GetCarStable().GetCarRecordByHandle(static_cast<uint32_t>(handle)) : nullptr;
    if (!record)
        return false;
    found.mode = static_cast<DALVehicleCommands::RaceMode>(record->GetMode());
    info = found;
    return true;
}
