/*
 * Lets each local player choose one car per race mode of a hub, and a backup car where one is
 * possible, then passes the picks to the career and the data layer. InitDataForScreen loads the
 * car lists, HandleScreenConstructed fills the screen, and accept or back moves through the slots.
 * mCurrCarToSelect (the slot) and mCurState (HUBMAP_SELECTING_CAR_1 onward) must move together,
 * since one picks the list and the other routes the input. Dialogs, the blueprint summary, the
 * second player's press-start and the memory card save interrupt this path and return through the
 * button and child handlers.
 */
#include "Frontend/StateManagers/Hub/FEHubMapCarSelectStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALEvent.hpp"
#include "Database/DAL/DALHub.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Database/DAL/DALRaceDayCommands.hpp"
#include "Database/VehicleDB.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Hub/FEHubMapCarSelect.hpp"
#include "Frontend/StateManagers/Customize/FEBlueprintSummaryStateManager.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Frontend/StateManagers/FEPressStartStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Frontend/StateManagers/Raceday/FERaceDayEventManageStateManager.hpp"
#include "Generated/AttribSys/presetride.hpp"
#include "Nokra/bStringHash.hpp"

using namespace FE::Career;
using namespace DALVehicleCommands;

namespace {

constexpr const char *kPackage = "Car_Select.fng";

// The filter is a bit mask; only when both bits are set is there anything for the triggers to
// switch between.
bool HasBoth(uint8_t filter) {
    return (filter & kHubCarType_Career) && (filter & kHubCarType_Preset);
}

unsigned int ModeLabel(RaceMode mode) {
    switch (mode) {
    case MODE_GRIP:
        return 0xF91D79F0u;
    case MODE_DRIFT:
        return 0x1C966D77u;
    case MODE_DRAG:
        return 0xF91BD3BCu;
    case MODE_SPEED:
        return 0x1DA4B30Fu;
    default:
        return FEHubMapCarSelectStateManager::kBackupLabel;
    }
}

// Reads a value with 0 as the starting answer; the success result is dropped, so callers cannot
// tell a stored 0 from a value that was not written.
int Dal(int id, int i1 = -1) {
    int v = 0;
    gTheDALManager.GetInt(id, v, i1);
    return v;
}

} // namespace

// The mode command is only built here; InitDataForScreen runs it. The split-screen flag is written
// either way, so a value left by an earlier stay cannot survive. The career's car slots and backup
// type are then cleared for each player, so that old picks do not mix with the new ones.
FEHubMapCarSelectStateManager::FEHubMapCarSelectStateManager(FEStateManager *parent, int entryPoint,
                                                             unsigned int hubKey, bool multiplayer)
    : FEStateManager(parent, entryPoint), mHubKey(hubKey),
      mRaceModeTypesCmd(std::make_unique<DALHubCommands::GetRaceModeTypesFromHub>(hubKey)),
      mIsMultiplayer(multiplayer),
      mHubTypeIndex(entryPoint == HUBMAP_CARSELECT_ENTER_CAREER ? HUBTYPE_CAREER : HUBTYPE_NONCAREER) {
    const bool split = entryPoint == HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN;
    gTheDALManager.SetInt(DALHub::INT_IS_SPLIT_SCREEN, split ? 1 : 0);
    if (split && FEManager::mInstance)
        FEManager::mInstance->SetPlayersJoystickPort(0, FEManager::mInstance->GetLastUsedFeJoyport());
    sInstance = this;
    if (FECareer *career = FECareer::sInstance)
        for (int player = 0; player < FECareer::kNumPlayers; ++player) {
            for (int slot = INT_GRIP_CAR; slot <= INT_BACKUP_CAR; ++slot)
                career->SetCarHandle(kNoCar, player, HubType(), static_cast<DAL_HUB_CARS>(slot));
            career->SetBackupCarType(INT_INVALID_CARTYPE, player, HubType());
        }
}

FEHubMapCarSelectStateManager::~FEHubMapCarSelectStateManager() {
    // Clears the shared pointer only if no later flow has replaced it.
    if (sInstance == this)
        sInstance = nullptr;
}

void FEHubMapCarSelectStateManager::Start() {
    if (Dal(DAL_CAREER_RACEWEEKEND_CAN_SHOW) != 0) {
        gTheDALManager.SetInt(DAL_CAREER_RACEWEEKEND_CAN_SHOW, 1);
        PushChildManager(new FEMoviesStateManager(this, "Tutorial01_RaceWknd", false),
                         HUBMAP_CAREER_RACEWKND_INTRO);
        return;
    }
    // Must run before the test below, because it sets mIsChallengeHub and mIsCustomHub and, for a
    // challenge, also stores the given cars.
    InitDataForScreen();
    if (mIsChallengeHub && !mIsCustomHub) {
        // The challenge's cars are given: nothing to choose.
        Exit(HUBMAP_CARSELECT_EXIT_FORWARD, false);
        return;
    }
    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        garage->HideBlackPoly();
        garage->PlayICECam(mEntryPoint != HUBMAP_CARSELECT_ENTER_CAREER ? "FEICECAM_CAM10" : "FEICECAM_CAM7");
    }
    Push(kPackage, HUBMAP_CARSELECT_MAIN);
}

// Runs from Start and again after the second player's press-start screen. It resets the slot and
// both selection masks each time, but loads the lists only while mNumCarsToSelect is 0, so the
// picks stored in the list entries survive a second pass.
void FEHubMapCarSelectStateManager::InitDataForScreen() {
    mLastSelectedCarHandle = kNoCar;
    mCurrCarToSelect = 0;
    mEventCarsSelected[0] = mEventCarsSelected[1] = 0;
    mIsChallengeHub = Dal(DALHub::INT_IS_CHALLENGE) == 1 || Dal(DALHub::INT_IS_CUSTOM_CHALLENGE) == 1;
    mIsCustomHub = Dal(DALHub::INT_IS_CUSTOM) == 1;
    if (mNumCarsToSelect == 0) {
        gTheDALManager.HandleCommand(mRaceModeTypesCmd.get(), -1);
        const auto &types = mRaceModeTypesCmd->mRaceModeTypeList;
        // Five slot states: four modes and the backup.
        mNumCarsToSelect = static_cast<uint8_t>(types.size() < 4 ? types.size() : 4);
        // Stored challenge cars are wanted when a custom challenge is played, not when its cars
        // are being picked.
        const bool loadCustom = mIsCustomHub && mIsChallengeHub &&
                                mEntryPoint != HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_PICKCARS &&
                                mEntryPoint != HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_SPLITSCREEN_PICKCARS;
        for (uint8_t i = 0; i < mNumCarsToSelect; ++i) {
            const RaceMode mode = static_cast<RaceMode>(types[i].mRaceMode);
            // Each entry lives on the heap, so the reference taken below stays valid when the
            // pointer is moved into the vector.
            auto entry = std::make_unique<CustomizableCarsForRaceMode>();
            GetCarsForHub &cars = entry->mCarList;
            cars.mMode = mode;
            cars.mHubKey = mHubKey;
            cars.mCarTypesInList = kHubCarType_None;
            cars.mHashWheelieEvents = false;
            cars.mLoadCustomChallengeData = loadCustom;
            gTheDALManager.HandleCommand(&cars, -1);
            // The stored backup car is a preset and joins the list of its own mode. mVector and
            // mCarType run in parallel by index, so both must grow together.
            if (loadCustom && mode == mRaceModeTypesCmd->mBackupCarType) {
                GetPresetCarInfo preset(mRaceModeTypesCmd->mBackupCarKey, mode);
                gTheDALManager.HandleCommand(&preset, -1);
                cars.mVector.push_back(preset.mCarInfo);
                cars.mCarType.push_back(kHubCarType_Preset);
                cars.mCarTypesInList = static_cast<uint8_t>(cars.mCarTypesInList | kHubCarType_Preset);
            }
            // One mode with two cars is enough: after one is picked for the mode, the other is
            // left for the backup. The split-screen entries never offer a backup slot.
            if (cars.mVector.size() >= 2 && mEntryPoint != HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN &&
                mEntryPoint != HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_SPLITSCREEN_PICKCARS)
                mCanSelectBackupCar = true;
            mCarListsForRaceModes.push_back(std::move(entry));
        }
    }
    if (mIsChallengeHub) {
        SetupCarSelectForChallengeHub();
        // These cars are fixed, so the slot is put past the last mode; Start then leaves without
        // showing the screen.
        if (!mIsCustomHub)
            mCurrCarToSelect = mNumCarsToSelect;
    }
}

// Picks the first car of each list in advance and records it in the entry, the career and the
// selection mask. With three filled lists the bits are 1, 2 and 4, giving mask 7; a stored backup
// car adds 8, giving 15.
void FEHubMapCarSelectStateManager::SetupCarSelectForChallengeHub() {
    FECareer *career = FECareer::sInstance;
    int n = 1;
    for (auto &entry : mCarListsForRaceModes) {
        const GetCarsForHub &cars = entry->mCarList;
        if (cars.mVector.empty())
            continue;
        const CarInfo &first = cars.mVector.front();
        entry->mSelectedCarHandle[mPlayerId] = first.handle;
        if (career)
            career->SetCarHandle(first.handle, mPlayerId, HubType(),
                                 GetHubCarTypeFromVehicleType(first.mode));
        mEventCarsSelected[mPlayerId] =
            static_cast<uint16_t>(mEventCarsSelected[mPlayerId] | (1u << (n - 1)));
        ++n;
    }
    // When cars are being picked for a custom challenge, the backup starts out empty instead of
    // coming from the stored challenge.
    const bool picking = mEntryPoint == HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_PICKCARS ||
                         mEntryPoint == HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_SPLITSCREEN_PICKCARS;
    const uint32_t backup = mRaceModeTypesCmd->mBackupCar;
    if (!picking && backup != kNoCar) {
        if (career) {
            career->SetCarHandle(backup, mPlayerId, HubType(), INT_BACKUP_CAR);
            career->SetBackupCarType(mRaceModeTypesCmd->mBackupCarType, mPlayerId, HubType());
        }
        mBackupCarHandle[mPlayerId] = backup;
        mEventCarsSelected[mPlayerId] =
            static_cast<uint16_t>(mEventCarsSelected[mPlayerId] | (1u << (n - 1)));
    } else if (career) {
        career->SetCarHandle(kNoCar, mPlayerId, HubType(), INT_BACKUP_CAR);
        career->SetBackupCarType(INT_INVALID_CARTYPE, mPlayerId, HubType());
    }
}

// Fills a newly built car select screen for the current player. The second player's screen arrives
// here too, because it is pushed with the same HUBMAP_CARSELECT_MAIN state.
void FEHubMapCarSelectStateManager::HandleScreenConstructed() {
    if (mCurState != HUBMAP_CARSELECT_MAIN)
        return;
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(
            FEHashUpper(Dal(DAL_OPTIONS_WIDESCREEN) ? "SET_WIDESCREEN" : "SET_STANDARD"), kPackage, nullptr);
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    if (screen) {
        screen->Init(
            mRaceModeTypesCmd->mRaceModeTypeList,
            static_cast<unsigned int>(Dal(DALHub::INT_HUB_NAMEHASH_FROM_ATTRIB, static_cast<int>(mHubKey))),
            mCanSelectBackupCar);
        screen->HideBluePrintSummaryButton();
        if (mEntryPoint == HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN)
            screen->SetPlayer(mPlayerId == 0 ? kPlayer1Label : kPlayer2Label);
    }
    SetCarsFromRaceType(false, false);
    // SetCarsFromRaceType has already shown the car the list has selected; this call turns to the
    // stored pick, and does nothing if that is kNoCar.
    ShowCar(GetCarToShow());
    // Comes last: the slot states accept input, so the lists and the screen must be ready first.
    ChangeState(HUBMAP_SELECTING_CAR_1);
}

// The backup slot has no entry in mCarListsForRaceModes, so the slot must be tested before it is
// used as an index.
uint32_t FEHubMapCarSelectStateManager::GetCarToShow() {
    if (!InBackupSlot())
        return mCarListsForRaceModes[mCurrCarToSelect]->mSelectedCarHandle[mPlayerId];
    return mBackupCarHandle[mPlayerId];
}

// Combines the kinds of the cars that can still be picked in this slot. A mode slot leaves out the
// backup car. The backup slot looks at modes with at least two cars and leaves out each mode's own
// pick: if a mode has one career and one preset car and the preset is picked, it adds only the
// career bit.
uint8_t FEHubMapCarSelectStateManager::GetCarsFiltersForCurrentRaceType() {
    uint8_t filter = 0;
    if (!InBackupSlot()) {
        const GetCarsForHub &cars = mCarListsForRaceModes[mCurrCarToSelect]->mCarList;
        for (size_t i = 0; i < cars.mVector.size() && i < cars.mCarType.size(); ++i)
            if (cars.mVector[i].handle != mBackupCarHandle[mPlayerId])
                filter = static_cast<uint8_t>(filter | cars.mCarType[i]);
        return filter;
    }
    for (const auto &entry : mCarListsForRaceModes) {
        const GetCarsForHub &cars = entry->mCarList;
        if (cars.mVector.size() < 2)
            continue;
        for (size_t i = 0; i < cars.mVector.size() && i < cars.mCarType.size(); ++i)
            if (cars.mVector[i].handle != entry->mSelectedCarHandle[mPlayerId])
                filter = static_cast<uint8_t>(filter | cars.mCarType[i]);
    }
    return filter;
}

// Rebuilds the drop-down for the current slot. Without keepFilter it first works out which kinds
// are on offer and which to show; CycleCarsToSelect passes true because it has just chosen the
// kind itself, and a recount would undo that.
void FEHubMapCarSelectStateManager::SetCarsFromRaceType(bool animate, bool keepFilter) {
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    if (!keepFilter) {
        mCarFilterType = GetCarsFiltersForCurrentRaceType();
        if (HasBoth(mCarFilterType)) {
            if (mEntryPoint == HUBMAP_CARSELECT_ENTER_CAREER) {
                mCurrCarFilterType = kHubCarType_Career;
                if (screen)
                    screen->ShowFilter(kFilterCareer);
            } else if (!InBackupSlot() && GetCarToShow() != kNoCar) {
                // Opens on the kind of the car already picked, so that returning to a slot shows
                // that car in the list.
                const GetCarsForHub &cars = mCarListsForRaceModes[mCurrCarToSelect]->mCarList;
                const uint32_t chosen = GetCarToShow();
                for (size_t i = 0; i < cars.mVector.size() && i < cars.mCarType.size(); ++i) {
                    if (cars.mVector[i].handle != chosen)
                        continue;
                    const bool career = cars.mCarType[i] & kHubCarType_Career;
                    mCurrCarFilterType = career ? kHubCarType_Career : kHubCarType_Preset;
                    if (screen)
                        screen->ShowFilter(career ? kFilterCareer : kFilterPreset);
                    break;
                }
            } else {
                // Reached in the backup slot, or in a mode slot without a pick, when the hub was
                // not entered from the career.
                mCurrCarFilterType = kHubCarType_Preset;
                if (screen)
                    screen->ShowFilter(kFilterPreset);
            }
        } else {
            // One kind needs no switch. If nothing is left to pick the filter is 0, no car passes
            // the bit tests below, and the list stays empty.
            mCurrCarFilterType = mCarFilterType;
            if (screen)
                screen->HideFilter();
        }
    }
    std::vector<CarSelectDatum *> list;
    unsigned int label = kBackupLabel;
    FEPlayerCarDB *stable = GetCarStable();
    // Prefers the name in the player's own car record and falls back to the one in the car info.
    // The entry is allocated here and must be handed to the screen or deleted.
    auto datum = [stable](const CarInfo &car) {
        const FECarRecord *record = stable ? stable->GetCarRecordByHandle(car.handle) : nullptr;
        return new CarSelectDatum(record ? record->GetShortNameHash() : car.carNameHash, car.handle,
                                  static_cast<uint8_t>(GetHubCarTypeFromVehicleType(car.mode)));
    };
    if (!InBackupSlot()) {
        const CustomizableCarsForRaceMode &entry = *mCarListsForRaceModes[mCurrCarToSelect];
        const GetCarsForHub &cars = entry.mCarList;
        label = ModeLabel(cars.mMode);
        for (size_t i = 0; i < cars.mVector.size() && i < cars.mCarType.size(); ++i) {
            const CarInfo &car = cars.mVector[i];
            // The backup car is kept out of the mode lists, just as the backup list keeps out each
            // mode's pick, so a mode does not offer the car already held as backup.
            if (car.handle == mBackupCarHandle[mPlayerId] || !(cars.mCarType[i] & mCurrCarFilterType))
                continue;
            CarSelectDatum *d = datum(car);
            // Replaces the type taken from the car's own mode with that of the list: a car whose
            // own mode is drift counts as a grip car when it stands in the grip list.
            d->mHubCarType = static_cast<uint8_t>(GetHubCarTypeFromVehicleType(cars.mMode));
            // Puts the earlier pick at the front: A, B, C with C picked becomes C, A, B.
            if (car.handle == entry.mSelectedCarHandle[mPlayerId])
                list.insert(list.begin(), d);
            else
                list.push_back(d);
        }
    } else {
        for (const auto &entry : mCarListsForRaceModes) {
            const GetCarsForHub &cars = entry->mCarList;
            // Taking the only car of a mode as backup would leave that mode with none, so such
            // modes add nothing.
            if (cars.mVector.size() < 2)
                continue;
            for (size_t i = 0; i < cars.mVector.size() && i < cars.mCarType.size(); ++i) {
                const CarInfo &car = cars.mVector[i];
                if (car.handle == entry->mSelectedCarHandle[mPlayerId] ||
                    !(cars.mCarType[i] & mCurrCarFilterType))
                    continue;
                CarSelectDatum *d = datum(car);
                d->mHubCarType = static_cast<uint8_t>(GetHubCarTypeFromVehicleType(cars.mMode));
                list.push_back(d);
            }
        }
    }
    // With no screen to receive the entries, they have to be freed here.
    if (!screen) {
        for (CarSelectDatum *d : list)
            delete d;
        return;
    }
    screen->ShowDropDown(mCurrCarToSelect, label, list, InBackupSlot(), animate);
    ShowCar(screen->GetSelectedHandle());
}

// Puts a car in the garage and its figures on the screen. It looks up the active blueprint first,
// because both the model and the statistics depend on it; n is that blueprint's index, or the
// list's size when none is active.
void FEHubMapCarSelectStateManager::ShowCar(unsigned int handle) {
    if (handle == kNoCar)
        return;
    GetBlueprintInfo blueprints(handle);
    gTheDALManager.HandleCommand(&blueprints, -1);
    const BlueprintInfo *active = nullptr;
    size_t n = 0;
    for (; n < blueprints.mVector.size(); ++n)
        if (blueprints.mVector[n].active) {
            active = &blueprints.mVector[n];
            break;
        }
    FeGarageMain *garage = FeGarageMain::spInstance;
    // Loading is skipped when the same car is shown again, which is common since Refill can call
    // this method twice for one car. A load still pending for the previous car is cancelled before
    // the new one is requested.
    if (handle != mLastSelectedCarHandle) {
        if (garage) {
            if (garage->mCarState == GARAGE_CAR_WAITING_FOR_LOAD)
                garage->CancelCarLoad();
            garage->SetRideInfo(handle, n < BLUEPRINT_MAX ? static_cast<BLUEPRINT_NUMBER>(n) : BLUEPRINT1);
        }
        mLastSelectedCarHandle = handle;
    }
    // Rendering is checked once per flow; later calls find the flag set.
    if (!mCarRendering) {
        if (garage && !garage->IsCarRendering())
            garage->EnableCarRendering();
        mCarRendering = true;
    }
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    static constexpr const char *kIcons[] = {"MODE_ICON_GRIP", "MODE_ICON_DRIFT", "MODE_ICON_DRAG",
                                             "MODE_ICON_SPEED"};
    const uint8_t type = screen ? screen->GetSelectedCarType() : 0;
    // The cast relies on car types 0 to 3 having the same order as RaceMode and as the icons
    // above. A type of 4 or more has no icon and is shown as grip, which keeps the index into
    // kIcons in range.
    const RaceMode mode = type < 4 ? static_cast<RaceMode>(type) : MODE_GRIP;
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *record = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    const FECustomizationRecord *custom = record ? record->GetCustomizationRec() : nullptr;
    FECarSelectStats stats;
    // Without an active blueprint in range and a customization record, the figures come from the
    // handle and mode. The tier is then the preset's plus one, so preset tier 0 gives CAR_TIER_1,
    // while a car with no record gives CAR_TIER_0.
    if (!active || !record || !custom || n >= BLUEPRINT_MAX) {
        int tier = 0;
        if (record) {
            const Attrib::Gen::presetride preset(record->PresetKey);
            if (preset.GetConstCollection())
                tier = static_cast<int>(preset.Tier()) + 1;
        }
        stats.mCarTierHash = FE::String::HashString("CAR_TIER_%d", tier);
        mShownStats = std::make_unique<GetSliderStats>(handle, mode);
    } else {
        stats.mCarTierHash =
            FE::String::HashString("CAR_TIER_%d", static_cast<int>(custom->mBlueprintTier[n]));
        mShownStats = std::make_unique<GetSliderStats>(record, static_cast<BLUEPRINT_NUMBER>(n));
    }
    gTheDALManager.HandleCommand(mShownStats.get(), -1);
    // The statistics are held in a member, so this raw pointer stays good until the next ShowCar
    // replaces them. By contrast stats itself, and the blueprint that active points to, are local
    // and last only for the call below.
    stats.mStats = mShownStats.get();
    stats.mNumStats = 3;
    stats.bluePrintName = active;
    stats.mCarTypeHash = bStringHash(kIcons[mode]);
    if (screen)
        screen->ShowCarStats(&stats);
}

// Stores the highlighted car for the current slot, then moves on to the next slot or finishes. The
// pick is written both to this flow, which uses it to filter lists and check completeness, and to
// the career, from which HandleFlowDone later reads it.
void FEHubMapCarSelectStateManager::HandlePadAccept() {
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    if (!Choosing() || !screen)
        return;
    FESound::PlayId(1);
    mEventCarsSelected[mPlayerId] =
        static_cast<uint16_t>(mEventCarsSelected[mPlayerId] | (1u << mCurrCarToSelect));
    screen->HideDropDown();
    screen->SetSelectedCarName();
    const uint8_t type = screen->GetSelectedCarType();
    const uint32_t handle = screen->GetSelectedHandle();
    FECareer *career = FECareer::sInstance;
    if (InBackupSlot()) {
        mBackupCarHandle[mPlayerId] = handle;
        if (career) {
            career->SetCarHandle(handle, mPlayerId, HubType(), INT_BACKUP_CAR);
            career->SetBackupCarType(type, mPlayerId, HubType());
        }
        // The backup slot is the last one; neither slot nor state moves here, so backing out of a
        // dialog returns straight to it.
        HandleLastCarSelected();
        return;
    }
    mCarListsForRaceModes[mCurrCarToSelect]->mSelectedCarHandle[mPlayerId] = handle;
    if (career && type < INT_NUM_CARTYPES)
        career->SetCarHandle(handle, mPlayerId, HubType(), static_cast<DAL_HUB_CARS>(type));
    // Taken before the slot is advanced, because the comparison needs the slot just filled.
    const bool lastMode = mCurrCarToSelect + 1 == mNumCarsToSelect;
    // Called on every mode pick, not just the last, because it also highlights the backup option
    // as soon as all modes have a car.
    const bool allowed = AllowedToSelectBonusCar();
    if (lastMode && !allowed) {
        // A mode without a car: the choice cannot end here. Stay on the slot
        // and show its list again (the state below would leave the slot
        // state one off the slot).
        FESound::PlayId(18);
        Refill();
        return;
    }
    ++mCurrCarToSelect;
    // Here the slot has advanced but the state has not: with three modes the slot is 3 while the
    // state is still HUBMAP_SELECTING_CAR_3. StepBackAfterDialog takes the slot back if the player
    // then declines a dialog.
    if (!mCanSelectBackupCar && lastMode) {
        HandleLastCarSelected();
        return;
    }
    // Relies on the slot states being consecutive, so that adding one to the state matches the
    // slot increment above.
    ChangeState(mCurState + 1);
    Refill();
}

// Brings the screen in line with a changed slot. The blueprint button comes last, because it is
// decided by the car selected in the rebuilt list.
void FEHubMapCarSelectStateManager::Refill() {
    SetCarsFromRaceType(true, false);
    ShowCar(GetCarToShow());
    SetupBlueprintDisplay();
}

// True once each mode has a car for this player; as a side effect it then highlights the backup
// option.
bool FEHubMapCarSelectStateManager::AllowedToSelectBonusCar() {
    for (const auto &entry : mCarListsForRaceModes)
        if (entry->mSelectedCarHandle[mPlayerId] == kNoCar)
            return false;
    if (FEHubMapCarSelect::sInstance)
        FEHubMapCarSelect::sInstance->HighlightBackupCarOption();
    return true;
}

// Tests one bit per mode, so three modes need bits 1, 2 and 4. The backup's bit is not tested,
// which makes the backup car optional here.
bool FEHubMapCarSelectStateManager::IsAllCarsSelected() {
    for (uint8_t i = 0; i < mNumCarsToSelect; ++i)
        if (!(mEventCarsSelected[mPlayerId] & (1u << i)))
            return false;
    return true;
}

// Finishes a player's choice, stopping at the first step that needs an answer: the wheelie
// message, then the save question for a custom challenge. After those it leaves for the hub or,
// for the first split-screen player, waits for the second.
void FEHubMapCarSelectStateManager::HandleLastCarSelected() {
    if (!IsAllCarsSelected()) {
        ChangeState(mCurState - 1);
        return;
    }
    if (!mHubHasShownWheelieMsg) {
        bool wheelie = false;
        bool rearDrive = false;
        for (const auto &entry : mCarListsForRaceModes) {
            const GetCarsForHub &cars = entry->mCarList;
            // Only drag lists that the data layer marked as having wheelie events matter.
            if (cars.mMode != MODE_DRAG || !cars.mHashWheelieEvents)
                continue;
            wheelie = true;
            // A single rear-wheel-drive car among the mode's pick and the backup is enough to
            // choose the performance message; otherwise the drivetrain message is shown.
            for (const CarInfo &car : cars.mVector)
                if ((car.handle == entry->mSelectedCarHandle[mPlayerId] ||
                     car.handle == mBackupCarHandle[mPlayerId]) &&
                    car.drivetrain == DRIVETRAIN_RWD)
                    rearDrive = true;
        }
        if (wheelie) {
            ShowDialog(rearDrive ? HUBMAP_WHEELIE_PERF_MSG : HUBMAP_WHEELIE_DRIVETRAIN_MSG);
            return;
        }
    }
    if (mEntryPoint == HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_PICKCARS ||
        mEntryPoint == HUBMAP_CARSELECT_ENTER_CUSTOM_CHALLENGE_SPLITSCREEN_PICKCARS) {
        ShowDialog(HUBMAP_SAVE_CONFIRM);
        return;
    }
    FEManager *fe = FEManager::mInstance;
    if (mEntryPoint != HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN) {
        if (fe)
            fe->mCurrentLoadingState = FEManager::LS_LOADING_HUB_FROM_FE;
        Exit(HUBMAP_CARSELECT_EXIT_FORWARD, true);
        return;
    }
    mIsAllowUnplugMessage = false;
    // Player indexes start at 0, so this is the second player finishing. Both pad ports go to the
    // career before the flow leaves.
    if (mPlayerId == 1) {
        if (fe) {
            fe->mCurrentLoadingState = FEManager::LS_LOADING_HUB_FROM_FE;
            if (FECareer *career = FECareer::sInstance) {
                career->SetSSPlayerPort(0, static_cast<int8_t>(fe->GetPlayersJoystickPort(0)));
                career->SetSSPlayerPort(1, static_cast<int8_t>(fe->GetPlayersJoystickPort(1)));
            }
        }
        Exit(HUBMAP_CARSELECT_EXIT_FORWARD, true);
        return;
    }
    SwitchChildManager(new FEPressStartStateManager(this), HUBMAP_PLAYER2_PRESS_START, mNumScreensPushed);
}

// Returns from a dialog to the last slot. Without a backup slot HandlePadAccept had moved the slot
// past the last mode, so it is taken back by one here, before the refill that reads it; with a
// backup slot it never moved.
void FEHubMapCarSelectStateManager::StepBackAfterDialog(bool refill) {
    if (!mCanSelectBackupCar && mCurrCarToSelect > 0)
        --mCurrCarToSelect;
    if (refill)
        SetCarsFromRaceType(true, false);
    PopBack(mPrevState);
}

void FEHubMapCarSelectStateManager::HandlePadBack() {
    FEManager *fe = FEManager::mInstance;
    switch (mCurState) {
    case HUBMAP_SELECTING_CAR_1:
        FESound::PlayId(2);
        if (mEntryPoint == HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN) {
            // The first player leaves split screen altogether, so the port assignments are
            // replaced and the flag set by the constructor is cleared.
            if (mPlayerId == 0) {
                if (fe) {
                    fe->SetPlayersJoystickPort(1, -1);
                    fe->SetPlayersJoystickPort(0, 4);
                }
                gTheDALManager.SetInt(DALHub::INT_IS_SPLIT_SCREEN, 0);
                Exit(HUBMAP_CARSELECT_EXIT_BACK, true);
            } else {
                if (fe) {
                    fe->SetPlayersJoystickPort(1, -1);
                    fe->SetPlayersJoystickPort(0, fe->GetLastUsedFeJoyport());
                    fe->mCurrControllingPlayer = 0;
                }
                // Set before the switch, because HandleScreenConstructed reads the player for its
                // label and picks. The slot needs no reset: in HUBMAP_SELECTING_CAR_1 it is
                // already 0.
                mPlayerId = 0;
                SwitchBack(kPackage, HUBMAP_CARSELECT_MAIN, 1);
            }
        } else if (mIsMultiplayer) {
            // Leaving an online stay needs a confirmation first.
            ShowDialog(HUBMAP_CONFIRM_EXIT_BACK);
        } else {
            Exit(HUBMAP_CARSELECT_EXIT_BACK, true);
        }
        break;
    case HUBMAP_SELECTING_CAR_2:
    case HUBMAP_SELECTING_CAR_3:
    case HUBMAP_SELECTING_CAR_4:
    case HUBMAP_SELECTING_CAR_5:
        FESound::PlayId(2);
        if (FEHubMapCarSelect::sInstance)
            FEHubMapCarSelect::sInstance->HideDropDown();
        ChangeState(mCurState - 1);
        // Must come before Refill, which builds its list from the slot. The earlier pick is still
        // stored, so it appears first in that list.
        --mCurrCarToSelect;
        Refill();
        break;
    case HUBMAP_CONFIRM_EXIT_BACK:
        PopBack(mPrevState);
        break;
    case HUBMAP_SAVE_CONFIRM:
        StepBackAfterDialog(false);
        break;
    case HUBMAP_WHEELIE_PERF_MSG:
    case HUBMAP_WHEELIE_DRIVETRAIN_MSG:
        StepBackAfterDialog(true);
        break;
    default:
        break;
    }
}

// With two kinds both directions are the same switch, so the direction argument is not used. It
// returns false and leaves labelHash alone when only one kind is on offer.
bool FEHubMapCarSelectStateManager::CycleCarsToSelect(bool, unsigned int &labelHash) {
    if (!HasBoth(mCarFilterType))
        return false;
    if (mCurrCarFilterType == kHubCarType_Career) {
        mCurrCarFilterType = kHubCarType_Preset;
        labelHash = kFilterPreset;
    } else {
        mCurrCarFilterType = kHubCarType_Career;
        labelHash = kFilterCareer;
    }
    SetCarsFromRaceType(true, true);
    return true;
}

// Switches the filter while a slot is being chosen, and hides it when there is nothing to switch.
// HandleRTrigger does the same with a different sound.
void FEHubMapCarSelectStateManager::HandleLTrigger() {
    if (!Choosing())
        return;
    unsigned int label = 0;
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    if (CycleCarsToSelect(false, label)) {
        if (screen)
            screen->ShowFilter(label);
        FESound::PlayId(13);
    } else if (screen) {
        screen->HideFilter();
    }
}

void FEHubMapCarSelectStateManager::HandleRTrigger() {
    if (!Choosing())
        return;
    unsigned int label = 0;
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    if (CycleCarsToSelect(true, label)) {
        if (screen)
            screen->ShowFilter(label);
        FESound::PlayId(14);
    } else if (screen) {
        screen->HideFilter();
    }
}

// Follows the highlight with the car and its figures; nothing is stored as a pick until accept.
void FEHubMapCarSelectStateManager::HandleOptionHighlighted(unsigned) {
    if (Choosing())
        ShowCar(GetSelectedCarHandle());
}

uint32_t FEHubMapCarSelectStateManager::GetSelectedCarHandle() {
    if (!Choosing() || !FEHubMapCarSelect::sInstance)
        return kNoCar;
    return FEHubMapCarSelect::sInstance->GetSelectedHandle();
}

// Finds the highlighted car in the current mode's list or, in the backup slot, in all of them,
// since a backup can come from any mode. The pointer leads into those lists, so the caller must
// not delete it.
const CarInfo *FEHubMapCarSelectStateManager::GetSelectedCarInfo() {
    const uint32_t handle = GetSelectedCarHandle();
    if (handle == kNoCar)
        return nullptr;
    for (size_t m = 0; m < mCarListsForRaceModes.size(); ++m) {
        if (!InBackupSlot() && m != mCurrCarToSelect)
            continue;
        for (const CarInfo &car : mCarListsForRaceModes[m]->mCarList.mVector)
            if (car.handle == handle)
                return &car;
    }
    return nullptr;
}

// Succeeds only if the highlighted car has an active blueprint and is found in the lists. Both
// outputs are written on success alone, and info may be null when the caller needs just the index.
bool FEHubMapCarSelectStateManager::GetBluePrintInfoForCar(const CarInfo **info, int &blueprintIndex) {
    const uint32_t handle = GetSelectedCarHandle();
    if (handle == kNoCar)
        return false;
    GetBlueprintInfo blueprints(handle);
    gTheDALManager.HandleCommand(&blueprints, -1);
    for (size_t i = 0; i < blueprints.mVector.size(); ++i)
        if (blueprints.mVector[i].active) {
            const CarInfo *car = GetSelectedCarInfo();
            if (!car)
                return false;
            if (info)
                *info = car;
            blueprintIndex = static_cast<int>(i);
            return true;
        }
    return false;
}

// Offers the summary button under the same condition that HandlePadButton5 checks, so a visible
// button has something to open.
void FEHubMapCarSelectStateManager::SetupBlueprintDisplay() {
    FEHubMapCarSelect *screen = FEHubMapCarSelect::sInstance;
    if (!screen)
        return;
    const CarInfo *info = nullptr;
    int index = 0;
    if (GetBluePrintInfoForCar(&info, index))
        screen->ShowBluePrintSummaryButton();
    else
        screen->HideBluePrintSummaryButton();
}

// On success info is not null, which makes the dereference below valid.
void FEHubMapCarSelectStateManager::HandlePadButton5() {
    const CarInfo *info = nullptr;
    int index = 0;
    if (!Choosing() || !GetBluePrintInfoForCar(&info, index))
        return;
    FESound::PlayId(12);
    PushChildManager(new FEBlueprintSummaryStateManager(this, *info, index), HUBMAP_BLUEPRINT_SUMMARY);
}

// The state names the dialog, so a new dialog state needs a case here for its text and one in
// HandleButtonPressed for its answer.
void FEHubMapCarSelectStateManager::HandleShowDialog() {
    switch (mCurState) {
    case HUBMAP_CONFIRM_EXIT_BACK:
        FEDialogScreen::ShowOkCancel(kConfirmExitText);
        break;
    case HUBMAP_SAVE_CONFIRM:
        FEDialogScreen::ShowYesNo(kSaveConfirmText);
        break;
    case HUBMAP_WHEELIE_PERF_MSG:
        FEDialogScreen::ShowYesNo(kWheeliePerfText);
        break;
    case HUBMAP_WHEELIE_DRIVETRAIN_MSG:
        FEDialogScreen::ShowYesNo(kWheelieDrivetrainText);
        break;
    default:
        break;
    }
}

void FEHubMapCarSelectStateManager::HandleButtonPressed(unsigned button) {
    // In each of these dialogs the first button returns to choosing and the other one goes ahead.
    const bool first = button == FEDialogScreen::GetButtonHash(0);
    switch (mCurState) {
    case HUBMAP_CONFIRM_EXIT_BACK:
        if (first)
            PopBack(mPrevState);
        else
            Exit(HUBMAP_CARSELECT_EXIT_BACK, true);
        break;
    case HUBMAP_SAVE_CONFIRM:
        if (first) {
            StepBackAfterDialog(false);
        } else {
            const uint8_t slot = FERaceDayEventManageStateManager::mRaceDaySlotId;
            // The cars must be added to the race day before it is saved, or the save would not
            // contain them. The memory card flow then follows, and its result decides the exit.
            DALRaceDayCommands::AddCarsToCustomChallengeRaceDay add(slot);
            gTheDALManager.HandleCommand(&add, -1);
            DALRaceDayCommands::SaveActiveRaceDay save(slot);
            gTheDALManager.HandleCommand(&save, -1);
            PushChildManager(
                FEMemcardStateManager::CreateInstance(this, FEMemcardStateManager::ENTRY_SAVE_CHANGES),
                HUBMAP_MEMCARD_SAVE_INPROGRESS);
        }
        break;
    case HUBMAP_WHEELIE_PERF_MSG:
    case HUBMAP_WHEELIE_DRIVETRAIN_MSG:
        if (first) {
            StepBackAfterDialog(true);
        } else {
            // Set before going on, because HandleLastCarSelected would otherwise open the same
            // message again.
            mHubHasShownWheelieMsg = true;
            HandleLastCarSelected();
        }
        break;
    default:
        break;
    }
}

// HandleLastCarSelected turns the unplug message off before it starts this child; it is allowed
// again once the child runs.
void FEHubMapCarSelectStateManager::HandleChildFlowStart() {
    if (mCurState == HUBMAP_PLAYER2_PRESS_START)
        mIsAllowUnplugMessage = true;
}

void FEHubMapCarSelectStateManager::HandleChildFlowDone(int result) {
    switch (mCurState) {
    case HUBMAP_PLAYER2_PRESS_START:
        // Result 1 moves on to the second player, 0 returns to the current one, and other results
        // are ignored.
        if (result != 0 && result != 1)
            return;
        // Cleared so that the next round of choosing can show the wheelie message for its own
        // cars.
        mHubHasShownWheelieMsg = false;
        if (result == 1)
            ++mPlayerId;
        // Follows the change of player, since the challenge setup stores its picks under
        // mPlayerId. It also clears the selection masks, so a returning player confirms each slot
        // again, with the earlier picks still listed first.
        InitDataForScreen();
        Push(kPackage, HUBMAP_CARSELECT_MAIN);
        break;
    case HUBMAP_BLUEPRINT_SUMMARY:
        // The slot and list were not touched by the summary, so restoring the state is enough.
        ChangeState(mPrevState);
        break;
    case HUBMAP_CAREER_RACEWKND_INTRO:
        // Start pushed the intro before reading any data, so it runs again from the top.
        Start();
        break;
    case HUBMAP_MEMCARD_SAVE_INPROGRESS:
        // Only result 1 reports the cars as picked; any other outcome of the save leaves by the
        // back exit.
        Exit(result == 1 ? HUBMAP_CARSELECT_EXIT_CUSTOM_CHALLENGE_CARS_PICKED : HUBMAP_CARSELECT_EXIT_BACK,
             true);
        break;
    default:
        break;
    }
}

// Acts on the way the flow ended: going back plays the return camera that fits the entry point,
// while going forward commits the cars to the data layer.
void FEHubMapCarSelectStateManager::HandleFlowDone() {
    FeGarageMain *garage = FeGarageMain::spInstance;
    switch (mExitPoint) {
    case HUBMAP_CARSELECT_EXIT_BACK:
        if (garage)
            garage->PlayICECam(mEntryPoint == HUBMAP_CARSELECT_ENTER_CAREER ? "FEICECAM_CAM7BCK"
                               : mEntryPoint == HUBMAP_CARSELECT_ENTER_RACEDAY_QUICKMATCH
                                   ? "FEICECAM_CAM8BCK"
                                   : "FEICECAM_CAM10BK");
        break;
    case HUBMAP_CARSELECT_EXIT_FORWARD: {
        FEManager *fe = FEManager::mInstance;
        if (mEntryPoint == HUBMAP_CARSELECT_ENTER_RACEDAY_SPLITSCREEN && fe) {
            const int port = fe->GetPlayersJoystickPort(0);
            const int saved = fe->mCurrControllingPlayer;
            // The first player is put in control while the port is recorded, and the previous
            // controlling player is restored afterwards.
            fe->mCurrControllingPlayer = 0;
            fe->SetLastUsedFeJoyport(port);
            fe->mCurrControllingPlayer = saved;
        }
        const int players = Dal(DALHub::INT_NUM_PLAYERS);
        // The count comes from the data layer, so it is also limited to the players the career
        // holds. The cars are set before the forward command runs.
        for (int i = 0; i < players && i < FECareer::kNumPlayers; ++i)
            SelectCareerCar(mHubTypeIndex, i);
        DALCareerCommands::ExitForwardFromCarSelect forward;
        gTheDALManager.HandleCommand(&forward, -1);
        break;
    }
    default:
        break;
    }
}

void FEHubMapCarSelectStateManager::HandleOnlineDisconnect() {
    if (mIsMultiplayer)
        Exit(true);
}

void FEHubMapCarSelectStateManager::HandleOnlineGameDisconnect() {
    if (mIsMultiplayer)
        Exit(true);
}

// Maps a race mode to the car slot that serves it; any mode not listed, including grip, uses the
// grip slot.
DAL_HUB_CARS FEHubMapCarSelectStateManager::GetHubCarTypeFromVehicleType(RaceMode mode) {
    switch (mode) {
    case MODE_DRIFT:
        return INT_DRIFT_CAR;
    case MODE_DRAG:
        return INT_DRAG_CAR;
    case MODE_SPEED:
        return INT_SPEED_CAR;
    default:
        return INT_GRIP_CAR;
    }
}

// Hashes the preset name of the car last shown, and gives 0 if the record, the preset or the name
// is missing.
uint32_t FEHubMapCarSelectStateManager::DebugGetCarName() {
    FEPlayerCarDB *stable = GetCarStable();
    const FECarRecord *record = stable ? stable->GetCarRecordByHandle(mLastSelectedCarHandle) : nullptr;
    if (!record)
        return 0;
    const Attrib::Gen::presetride preset(record->PresetKey);
    const char *name = preset.GetConstCollection() ? preset.PresetName() : nullptr;
    return name ? bStringHash(name) : 0;
}

// Makes one player's car for the hub's first event the current career car. It asks for event 0,
// reads that event's mode and takes the car from the matching slot, so a drag opener uses the drag
// pick. A hub type or player out of range leaves the data unchanged.
void FEHubMapCarSelectStateManager::SelectCareerCar(int hubType, int player) {
    const FECareer *career = FECareer::sInstance;
    if (!career || hubType < HUBTYPE_CAREER || hubType > HUBTYPE_NONCAREER || player < 0 ||
        player >= FECareer::kNumPlayers)
        return;
    int event = 0;
    gTheDALManager.GetInt(DALHub::INT_EVENT_HASH, event, 0);
    // If no mode is written, this start value falls through the switch and the grip car is used.
    int mode = DAL_EVENT_MODE_NONE;
    gTheDALManager.GetInt(INT_EVENT_MODE, mode, event);
    DAL_HUB_CARS slot = INT_GRIP_CAR;
    switch (mode) {
    case DAL_EVENT_MODE_DRIFT:
        slot = INT_DRIFT_CAR;
        break;
    case DAL_EVENT_MODE_DRAG:
        slot = INT_DRAG_CAR;
        break;
    case DAL_EVENT_MODE_SPEED:
        slot = INT_SPEED_CAR;
        break;
    default:
        break;
    }
    const uint32_t car = career->GetCarHandle(player, static_cast<eHubType>(hubType), slot);
    gTheDALManager.SetInt(DAL_CAREER_CAR, static_cast<int>(car), player);
}
