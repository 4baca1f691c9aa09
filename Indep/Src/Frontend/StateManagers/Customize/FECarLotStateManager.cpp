/*
 * Runs the showroom where the player browses stock cars and buys one. Stock rows are sorted and
 * split into lists by drive train, and mCurrentCarList with mCurrentCarIndex picks the row that
 * ShowCurrentCar sends to the garage and the screen. Accepting a car passes the lock, garage limit
 * and payment checks, then the mode dialog, and Buy creates the car, charges for it and hands over
 * to the customisation flow. mCurState decides what each pad or dialog handler does.
 * ShowCurrentCar must run after each change of list or index, because the cost and lock flag used
 * by the purchase are cached there.
 */
#include "Frontend/StateManagers/Customize/FECarLotStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALRewards.hpp"
#include "Database/DataLogic/MarkerSystem.hpp"
#include "Database/VehicleDB.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/FECarLot.hpp"
#include "Frontend/MenuScreens/Customize/FEModeSelectDialog.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "Nokra/bString.hpp"
#include "Physics/CorrectedPerformance.hpp"
#include "Physics/PerformanceTables.hpp"

#include <algorithm>

using namespace DALVehicleCommands;

namespace {

// Gives null for a missing stable, an unknown handle or a slot marked free, so callers need only
// one test before they use the record.
FECarRecord *RecordOf(uint32_t handle) {
    FEPlayerCarDB *stable = GetCarStable();
    FECarRecord *car = stable ? stable->GetCarRecordByHandle(handle) : nullptr;
    return car && !car->IsFree() ? car : nullptr;
}

} // namespace

// The base class keeps entryPoint, and Start reads it back through mCurState to choose the first
// state.
FECarLotStateManager::FECarLotStateManager(FEStateManager *parent, int entryPoint)
    : FEStateManager(parent, entryPoint) {
    if (FeGarageMain *garage = FeGarageMain::spInstance)
        garage->PlayICECam("FEICECAM_CAM5");
    sInstance = this;
}

FECarLotStateManager::~FECarLotStateManager() {
    if (FeGarageMain *garage = FeGarageMain::spInstance)
        garage->ShowRandomCar();
    // Cleared only while it still points here, so destroying an older manager cannot wipe the
    // pointer of a newer one.
    if (sInstance == this)
        sInstance = nullptr;
}

void FECarLotStateManager::Start() {
    // Also called again by HandleChildFlowDone while the state is STATE_SHOWCASE. Keeping that
    // state lets HandleScreenConstructed restore the filter and car instead of filling the lists
    // anew; any other state starts in STATE_BROWSE.
    Push("FECarLot.fng", mCurState == STATE_SHOWCASE ? STATE_SHOWCASE : STATE_BROWSE);
}

// Ordering test for the sort in FillCarLists. CarInfo rows are compared through their stable
// records, and a null maker name counts as an empty string.
bool FECarLotStateManager::SortByManufacturer(const CarInfo &a, const CarInfo &b) {
    if (!GetCarStable())
        return false;
    const FECarRecord *ra = RecordOf(a.handle);
    const FECarRecord *rb = RecordOf(b.handle);
    if (!ra || !rb)
        return false;
    const char *ma = ra->GetManufacturerName();
    const char *mb = rb->GetManufacturerName();
    return bStrCmp(ma ? ma : "", mb ? mb : "") < 0;
}

// Maps a dialog button's hash to a race mode. MODE_MAX means that the button is no mode button,
// and HandleButtonPressed then buys nothing.
RaceMode FECarLotStateManager::GetButtonPressed(unsigned hash) {
    switch (hash) {
    case FEModeSelectDialog::kGripButton:
        return MODE_GRIP;
    case FEModeSelectDialog::kDriftButton:
        return MODE_DRIFT;
    case FEModeSelectDialog::kDragButton:
        return MODE_DRAG;
    case FEModeSelectDialog::kSpeedButton:
        return MODE_SPEED;
    default:
        return MODE_MAX;
    }
}

// A failed read counts as no money, so a car with a price above zero cannot be bought on it.
int FECarLotStateManager::Cash() {
    int cash = 0;
    if (!gTheDALManager.GetInt(DAL_CAREER_CASH, cash))
        cash = 0;
    return cash;
}

void FECarLotStateManager::FillCarLists() {
    GetStockCars stock;
    gTheDALManager.HandleCommand(&stock, -1);
    // Sorting before the split gives each drive train list the same maker order, and the stable
    // sort keeps cars of one maker in the order the command returned them.
    std::stable_sort(stock.mVector.begin(), stock.mVector.end(), SortByManufacturer);
    mAWDCarList.clear();
    mRWDCarList.clear();
    mFWDCarList.clear();
    mAllCarList.clear();
    if (GetCarStable()) {
        for (const CarInfo &row : stock.mVector) {
            // Rows without a usable record are left out of the lists, since ShowCurrentCar could
            // not show them.
            if (!RecordOf(row.handle))
                continue;
            switch (row.drivetrain) {
            case DRIVETRAIN_FWD:
                mFWDCarList.push_back(row);
                break;
            case DRIVETRAIN_RWD:
                mRWDCarList.push_back(row);
                break;
            case DRIVETRAIN_AWD:
                mAWDCarList.push_back(row);
                break;
            }
            // Added outside the switch, so a row with some other drive train value still appears
            // under FILTER_ALL.
            mAllCarList.push_back(row);
        }
    }
    mListsFilled = true;
    mCurrentDriveTrain = FILTER_ALL;
    if (FECarLot *screen = FECarLot::mInstance)
        screen->SetDriveTrain(FILTER_ALL);
    mCurrentCarIndex = 0;
    // This is a copy, not a reference: later changes to mAllCarList do not reach the list being
    // browsed until SetFilter copies again.
    mCurrentCarList = mAllCarList;
    bPrintf("Car lot: %d stock car(s): %d front, %d rear, %d all-wheel drive\n",
            static_cast<int>(mAllCarList.size()), static_cast<int>(mFWDCarList.size()),
            static_cast<int>(mRWDCarList.size()), static_cast<int>(mAWDCarList.size()));
    ShowCurrentCar();
}

void FECarLotStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case STATE_BROWSE:
        // The lists are filled once per manager. When the browse screen is built again, for
        // instance after the mode choice, the player's filter and position are kept.
        if (FECarLot::mInstance && !mListsFilled)
            FillCarLists();
        break;
    case STATE_SHOWCASE:
        // A rebuilt screen has lost the filter and the car, so both are sent again from the
        // members before browsing resumes.
        if (FECarLot *screen = FECarLot::mInstance)
            screen->SetDriveTrain(mCurrentDriveTrain);
        ShowCurrentCar();
        ChangeState(STATE_BROWSE);
        break;
    case STATE_MODE_SELECT:
        if (FEModeSelectDialog *dialog = FEModeSelectDialog::mInstance) {
            // Drift is offered only for rear-wheel drive cars, the same rule that ShowCurrentCar
            // applies to the lot's own drift icon.
            const bool rear =
                mCurrentCarIndex < static_cast<int>(mCurrentCarList.size()) &&
                mCurrentCarList[static_cast<size_t>(mCurrentCarIndex)].drivetrain == DRIVETRAIN_RWD;
            if (rear)
                dialog->EnableDriftIcon();
            else
                dialog->DisableDriftIcon();
            dialog->SetCurrentButton(MODE_GRIP);
            // Remembered so that the first left or right press can tell whether the selection
            // moved.
            mPrevModeButton = dialog->GetCurrentButton();
        }
        break;
    default:
        break;
    }
}

// Pushes the selected row to the garage and the lot screen, and refreshes mCurrentCarCost and
// mCurrentCarIsLocked for the purchase. Without a screen, a stable, a row or a record it returns
// before touching any of them.
void FECarLotStateManager::ShowCurrentCar() {
    FECarLot *screen = FECarLot::mInstance;
    if (!screen || !GetCarStable() || mCurrentCarList.empty())
        return;
    if (mCurrentCarIndex < 0 || mCurrentCarIndex >= static_cast<int>(mCurrentCarList.size()))
        mCurrentCarIndex = 0;
    const CarInfo &car = mCurrentCarList[static_cast<size_t>(mCurrentCarIndex)];
    FECarRecord *record = RecordOf(car.handle);
    if (!record)
        return;
    if (car.drivetrain == DRIVETRAIN_RWD)
        screen->EnableDriftIcon();
    else
        screen->DisableDriftIcon();

    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        // Quick browsing can reach the next car while the last one still waits to load, so that
        // load is cancelled before the new car is set.
        if (garage->mCarState == GARAGE_CAR_WAITING_FOR_LOAD)
            garage->CancelCarLoad();
        garage->SetRideInfo(car.handle, BLUEPRINT1);
        // The flag makes this a one-time step for the manager: rendering is switched on with the
        // first car shown, and only if the garage is not rendering already.
        if (!mRenderingEnabled) {
            mRenderingEnabled = true;
            if (!garage->IsCarRendering())
                garage->EnableCarRendering();
        }
    }
    mCurrentCarCost = car.carCost;

    GetPVehicleKey key(car.handle);
    gTheDALManager.HandleCommand(&key, -1);
    const Attrib::Gen::pvehicle vehicle(key.pvehicleKey);
    // Tiers are counted from 1, as the data layer's tier command does.
    const unsigned tier =
        vehicle.GetConstCollection()
            ? Physics::Info::GetTier(
                  vehicle, Physics::Info::GetPerformanceTypeAssociatedWithBluePrintType(BLUEPRINT_GRIP),
                  BLUEPRINT_GRIP) +
                  1
            : 0;
    // A first tier of 0 from GetTier becomes 1 and selects the text CAR_TIER_1. CAR_TIER_0 is used
    // when the vehicle has no attribute collection.
    screen->SetCarTier(FE::String::HashString("CAR_TIER_%d", static_cast<int>(tier)));

    // HandlePadAccept relies on this cached flag to refuse a locked car.
    mCurrentCarIsLocked = !record->IsUnlocked();
    if (mCurrentCarIsLocked) {
        screen->HidePurchaseOption();
        screen->ShowLock();
    } else {
        screen->ShowPurchaseOption();
        screen->HideLock();
    }
    GetCarStats stats(car.handle);
    gTheDALManager.HandleCommand(&stats, -1);
    screen->RefreshCarInfo(mCurrentCarCost, Cash(), car, car.carManuLogoHash, car.drivetrain, stats);
    // The player sees positions counted from 1: index 0 in a list of 12 is shown as 1 of 12.
    screen->SetNumberInfo(mCurrentCarIndex + 1, static_cast<int>(mCurrentCarList.size()));
}

const std::vector<FECarLotStateManager::CarInfo> &FECarLotStateManager::ListOf(int filter) const {
    switch (filter) {
    case FILTER_FWD:
        return mFWDCarList;
    case FILTER_RWD:
        return mRWDCarList;
    case FILTER_AWD:
        return mAWDCarList;
    default:
        return mAllCarList;
    }
}

// Selects a list and goes back to its first car. It does not draw the car, so callers follow it
// with ShowCurrentCar.
void FECarLotStateManager::SetFilter(int filter) {
    mCurrentDriveTrain = filter;
    mCurrentCarIndex = 0;
    mCurrentCarList = ListOf(filter);
    if (FECarLot *screen = FECarLot::mInstance)
        screen->SetDriveTrain(filter);
}

void FECarLotStateManager::HandlePadLeft(unsigned) {
    if (mCurState == STATE_MODE_SELECT) {
        const unsigned now =
            FEModeSelectDialog::mInstance ? FEModeSelectDialog::mInstance->GetCurrentButton() : 0;
        // In the mode dialog this handler only picks the sound: 22 if the selected button is the
        // same as after the last press, 7 if it changed.
        FESound::PlayId(now == mPrevModeButton ? 22 : 7);
        mPrevModeButton = now;
        return;
    }
    if (mCurState != STATE_BROWSE || mCurrentCarList.empty())
        return;
    const int n = static_cast<int>(mCurrentCarList.size());
    // Adding n keeps the left operand from going negative, as -1 % n would give -1 in C++. With 5
    // cars, index 0 gives (0 - 1 + 5) % 5 = 4, the last car.
    mCurrentCarIndex = (mCurrentCarIndex - 1 + n) % n;
    ShowCurrentCar();
    FESound::PlayId(7);
}

void FECarLotStateManager::HandlePadRight(unsigned) {
    if (mCurState == STATE_MODE_SELECT) {
        const unsigned now =
            FEModeSelectDialog::mInstance ? FEModeSelectDialog::mInstance->GetCurrentButton() : 0;
        FESound::PlayId(now == mPrevModeButton ? 23 : 8);
        mPrevModeButton = now;
        return;
    }
    if (mCurState != STATE_BROWSE || mCurrentCarList.empty())
        return;
    const int n = static_cast<int>(mCurrentCarList.size());
    // Wraps at the end: with 5 cars, index 4 gives 5 % 5 = 0.
    mCurrentCarIndex = (mCurrentCarIndex + 1) % n;
    ShowCurrentCar();
    FESound::PlayId(8);
}

void FECarLotStateManager::HandleLTrigger() {
    if (mCurState != STATE_BROWSE)
        return;
    // Steps upward through the filters and wraps: all (3), front (0), rear (1), all-wheel (2),
    // then all again.
    SetFilter(mCurrentDriveTrain >= FILTER_ALL ? FILTER_FWD : mCurrentDriveTrain + 1);
    FESound::PlayId(13);
    ShowCurrentCar();
}

void FECarLotStateManager::HandleRTrigger() {
    if (mCurState != STATE_BROWSE)
        return;
    // The reverse of the left trigger: front (0) wraps to all (3), then all-wheel (2), rear (1)
    // and front.
    SetFilter(mCurrentDriveTrain <= FILTER_FWD ? FILTER_ALL : mCurrentDriveTrain - 1);
    FESound::PlayId(14);
    ShowCurrentCar();
}

void FECarLotStateManager::HandlePadButton4() {
    if (mCurState != STATE_BROWSE)
        return;
    // The showcase has no flow of its own yet: the player hears that it is
    // not there.
    FESound::PlayId(26);
}

void FECarLotStateManager::HandlePadBack() {
    if (mCurState == STATE_BROWSE) {
        if (FeGarageMain *garage = FeGarageMain::spInstance)
            garage->PlayICECam("FEICECAM_CAM5BCK");
        FESound::PlayId(2);
        // Leaving from browsing ends the whole flow, while the branch below only closes a dialog.
        Exit(true);
    } else if (mCurState >= STATE_MODE_SELECT && mCurState <= 5) {
        FESound::PlayId(2);
        PopBack(STATE_BROWSE);
    }
}

bool FECarLotStateManager::HasFreeCarMarker() const {
    int has = 0;
    // Both parts are needed: the read must succeed and the value must be non-zero.
    return gTheDALManager.GetInt(DALRewards::DAL_REWARDS_HAS_PLAYER_MARKER, has, kFreeCarMarker) && has != 0;
}

void FECarLotStateManager::CheckCashThenChooseMode(bool fromDialog) {
    // Set before the check because Buy later reads it to decide what to charge. Only the marker
    // button in HandleButtonPressed sets it to false.
    mUsedCash = true;
    // Cash equal to the price is enough: 20000 buys a car that costs 20000.
    if (Cash() >= static_cast<int>(mCurrentCarCost)) {
        // An open dialog has to be replaced by the next screen, whereas from browsing the screen
        // is pushed on top. Both routes end in the same states.
        if (fromDialog)
            SwitchForward("FE_ModeSelect.fng", STATE_MODE_SELECT, 1);
        else
            Push("FE_ModeSelect.fng", STATE_MODE_SELECT);
    } else if (fromDialog) {
        SwitchDialogForward(STATE_NOT_ENOUGH_CASH);
    } else {
        ShowDialog(STATE_NOT_ENOUGH_CASH);
    }
}

// The checks run in a fixed order: locked car, garage limit, free-car marker, cash. A player at
// the limit is therefore refused before being asked how to pay, and the payment question appears
// only if there is a marker to spend.
void FECarLotStateManager::HandlePadAccept() {
    if (mCurState != STATE_BROWSE || mCurrentCarList.empty())
        return;
    if (mCurrentCarIsLocked) {
        FESound::PlayId(18);
        return;
    }
    MaximumPurchasedCarsReached full;
    gTheDALManager.HandleCommand(&full, -1);
    if (full.mIsAtMaximum) {
        mPlayerCash = full.mNumAllowed;
        ShowDialog(STATE_TOO_MANY_CARS);
        FESound::PlayId(18);
        return;
    }
    if (HasFreeCarMarker()) {
        ShowDialog(STATE_PAY_WITH);
        FESound::PlayId(1);
        return;
    }
    CheckCashThenChooseMode(false);
    FESound::PlayId(1);
}

// Supplies the content of the dialog for the state that is already set in mCurState.
void FECarLotStateManager::HandleShowDialog() {
    switch (mCurState) {
    case STATE_TOO_MANY_CARS: {
        MaximumPurchasedCarsReached full;
        gTheDALManager.HandleCommand(&full, -1);
        char text[256];
        FE::String::LocSNPrintf(text, sizeof(text), Localize::GetLocalizedString(kTooManyCarsFormat),
                                full.mNumAllowed);
        FEDialogScreen::ShowDialog(text, Localize::GetLocalizedString(FEDialogScreen::kLabelOk), nullptr,
                                   nullptr, true);
        break;
    }
    case STATE_NOT_ENOUGH_CASH:
        FEDialogScreen::ShowOk(kNotEnoughCashText);
        break;
    case STATE_PAY_WITH:
        FEDialogScreen::ShowDialog(kPayWithText, 2, kPayWithCash, kPayWithMarker, 0, true);
        break;
    default:
        break;
    }
}

void FECarLotStateManager::HandleButtonPressed(unsigned button) {
    switch (mCurState) {
    case STATE_PAY_WITH:
        // Button 1 is the second label, kPayWithMarker, as indices count from 0. Any other button
        // is taken as cash and still has to pass the cash check.
        if (button == FEDialogScreen::GetButtonHash(1)) {
            mUsedCash = false; // the marker pays
            SwitchForward("FE_ModeSelect.fng", STATE_MODE_SELECT, 1);
        } else {
            CheckCashThenChooseMode(true);
        }
        break;
    case STATE_TOO_MANY_CARS:
    case STATE_NOT_ENOUGH_CASH:
        // These dialogs only inform, so whichever button closes them leads back to browsing.
        PopForward(STATE_BROWSE);
        break;
    case STATE_MODE_SELECT: {
        const RaceMode mode = GetButtonPressed(button);
        if (mode == MODE_MAX)
            break;
        Buy(mode);
        break;
    }
    default:
        break;
    }
}

// Completes the purchase in the order check, create, charge, hand over. A return before the charge
// leaves both cash and markers untouched.
void FECarLotStateManager::Buy(RaceMode mode) {
    if (mCurrentCarList.empty())
        return;
    const CarInfo car = mCurrentCarList[static_cast<size_t>(mCurrentCarIndex)];
    // What pays is checked again now: the cash or the marker may have gone.
    if (mUsedCash ? Cash() < static_cast<int>(mCurrentCarCost) : !HasFreeCarMarker()) {
        FESound::PlayId(18);
        SwitchDialogForward(STATE_NOT_ENOUGH_CASH);
        return;
    }
    // The car is made first, so that a failed creation costs nothing.
    CreateCustomizableCar create(car.handle, mode);
    gTheDALManager.HandleCommand(&create, -1);
    // Creation counts as done only if the handle is valid and also leads to a record in use.
    if (create.newCar == 0xFFFFFFFFu || !RecordOf(create.newCar)) {
        bPrintf("Car lot: the car could not be made; nothing was paid\n");
        FESound::PlayId(18);
        PopBack(STATE_BROWSE);
        return;
    }
    if (mUsedCash) {
        // The stored cash: what is shown may already leave a cart out.
        gTheDALManager.IncrementInt(DAL_CAREER_CASH, -static_cast<int>(mCurrentCarCost));
    } else {
        DALRewardsCommands::DL_RW_UtilizePlayerMarker marker(FEMarkerManager::MARKER_FREECAR);
        gTheDALManager.HandleCommand(&marker, -1);
    }
    mBoughtCar = create.newCar;
    bPrintf("Car lot: bought car %u (mode %d) for %s; cash now %d\n", create.newCar, static_cast<int>(mode),
            mUsedCash ? "cash" : "a free-car marker", Cash());
    // The screen is refreshed after the charge so that it shows the remaining cash.
    if (FECarLot *screen = FECarLot::mInstance) {
        GetCarStats stats(car.handle);
        gTheDALManager.HandleCommand(&stats, -1);
        screen->RefreshCarInfo(mCurrentCarCost, Cash(), car, car.carManuLogoHash, car.drivetrain, stats);
    }
    SwitchChildManager(new FECustomizeStateManager(this, create.newCar, true, false), STATE_CUSTOMIZE, 2);
    FESound::PlayId(1);
}

void FECarLotStateManager::HandleChildFlowDone(int) {
    // Once customisation of the bought car ends, the lot closes too; it does not return to
    // browsing.
    if (mCurState == STATE_CUSTOMIZE)
        Exit(true);
    else if (mCurState == STATE_SHOWCASE)
        Start();
}
