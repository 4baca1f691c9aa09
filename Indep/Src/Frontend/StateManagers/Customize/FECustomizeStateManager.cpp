// The customise flow's states, its lifecycle and its blueprint and garage
// car states; the menu, part list and vinyl states are in
// FECustomizeStateManagerMenu.cpp.

#include "Frontend/StateManagers/Customize/FECustomizeStateManager.hpp"

#include "Database/DAL/DALCareerCommands.hpp"
#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "FEng/FEHash.hpp"
#include "Frontend/FEPackageManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/FEString.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECarsBlueprints.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeRepairDialog.hpp"
#include "Frontend/MenuScreens/Customize/FEDyno.hpp"
#include "Frontend/MenuScreens/Customize/FEModeSelectDialog.hpp"
#include "Frontend/MenuScreens/Customize/FeGarageMain.hpp"
#include "Frontend/MenuScreens/Customize/FeLayerManagement.hpp"
#include "Frontend/MenuScreens/Customize/FeVinylTransform.hpp"
#include "Frontend/StateManagers/Customize/FEBlueprintSummaryStateManager.hpp"
#include "Frontend/StateManagers/FEGameModes.hpp"
#include "Frontend/StateManagers/FEMoviesStateManager.hpp"
#include "Frontend/StateManagers/Memcard/FEMemcardStateManager.hpp"
#include "Nokra/bPrintf.hpp"
#include "generated/Events/EMagicBlackCurtainOff.hpp"

#include <cstring>

using namespace DALVehicleCommands;

// Each row pairs a state with a text and a button set. HandleShowDialog scans the table from the
// top and takes the first row whose state matches, so a second row for the same state would have
// no effect. States that its switch handles before the scan do not need a row.
const FECustomizeStateManager::DialogRow FECustomizeStateManager::kDialogs[] = {
#include "Frontend/StateManagers/Customize/FECustomizeDialogs.inc"
};
// Worked out from the array itself, so a row added to the .inc file is picked up without a count
// to keep in step.
const int FECustomizeStateManager::kNumDialogs = static_cast<int>(sizeof(kDialogs) / sizeof(kDialogs[0]));

namespace {

constexpr const char *kBlueprintsScreen = "FECarsBlueprints.fng";
// Also compared with strcmp against the last pushed screen when the showcase ends, so the name
// pushed and the name tested must stay the same string.
constexpr const char *kMenuScreen = "FECustomizationMenu.fng";
constexpr const char *kTutorialMovie = "Tutorial03_Customization";

// Takes the command by reference because the DAL writes its answers into the command's own fields.
// Callers build a named command, run it, then read those fields from the same object.
template <class C> C &Run(C &command) {
    gTheDALManager.HandleCommand(&command, -1);
    return command;
}

// A screen whose package the disc lacks would leave the garage with
// nothing in control: it is refused instead.
bool OnDisc(const char *package) {
    // With no package manager there is nothing to ask, so the screen counts as present and the
    // caller goes ahead.
    FEPackageManager *packages = FEPackageManager::mInstance;
    if (!packages || packages->FindFEPackageData(package))
        return true;
    bPrintf("Customise: %s is not on the disc; it is not opened\n", package);
    FESound::PlayId(18);
    return false;
}

} // namespace

// The handle seeds mCarInfo, and HandleScreenConstructed later uses it to open the list on that
// car. The mode stays at MODE_MAX, which stands for no mode here, until OnNewBlueprintSelected
// copies a real car over it.
FECustomizeStateManager::FECustomizeStateManager(FEStateManager *parent, uint32_t carHandle, bool shouldSave,
                                                 bool fromCareerMap)
    : FEStateManager(parent), mShouldSave(shouldSave), mFromCareerMap(fromCareerMap) {
    mCarInfo.mode = MODE_MAX;
    mCarInfo.damage = 0.0f;
    mCarInfo.handle = carHandle;
    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        // HandleFlowDone plays the camera of the same name with BCK added, chosen by the same
        // flag, so the two choices must be changed together.
        garage->PlayICECam(mFromCareerMap ? "FEICECAM_CAM9" : "FEICECAM_CAM6");
        if (!garage->IsCarRendering())
            garage->EnableCarRendering();
    }
    sInstance = this;
}

// The tree state data is owned here and freed with the manager. DeActivate runs on this path too,
// so the customise manager does not stay active after the flow that used it has gone.
FECustomizeStateManager::~FECustomizeStateManager() {
    delete mLastTreeStateData;
    mLastTreeStateData = nullptr;
    // The pointer is cleared only if it still names this object. If a second manager was built
    // before this one died, sInstance already points at the newer one and must be left alone.
    if (sInstance == this)
        sInstance = nullptr;
    gCarCustomizeManager.DeActivate();
}

FECarsBlueprints *FECustomizeStateManager::Blueprints() {
    return FECarsBlueprints::Get();
}

// Reads the row highlighted on the blueprints screen, and gives 0 when that screen is not up. Code
// that runs from the menu, after the screen has been switched away, uses CustomisedBlueprint
// instead.
BLUEPRINT_NUMBER FECustomizeStateManager::SelectedBlueprint() const {
    const FECarsBlueprints *screen = Blueprints();
    return static_cast<BLUEPRINT_NUMBER>(screen ? screen->GetSelectedBlueprintIndex() : 0);
}

// The blueprint being worked on, as held by the customise manager. Checkout, discard and
// set-active use this because it does not depend on the blueprints screen being there.
BLUEPRINT_NUMBER FECustomizeStateManager::CustomisedBlueprint() const {
    return gCarCustomizeManager.mBluePrintNumber;
}

// Goes straight to the blueprints screen once the tutorial has been seen, otherwise plays the
// movie as a child flow. The local starts at 0, so a value that is not filled in counts as unseen.
// If the flow already has something to save, the screen opens in its menu state.
void FECustomizeStateManager::Start() {
    int seen = 0;
    gTheDALManager.GetInt(INT_CAREER_CUSTOMIZATION_MOVIE_SEEN, seen);
    if (seen) {
        Push(kBlueprintsScreen, mShouldSave ? CUSTSTATE_CARS_BLUEPRINTS_MENU : CUSTSTATE_CARS_BLUEPRINTS);
        return;
    }
    PushChildManager(new FEMoviesStateManager(this, kTutorialMovie, false), CUSTSTATE_CUST_TUTORIAL_MOVIE);
}

// Runs when a child flow ends, with mCurState still naming the state that child was pushed under.
// Cases that push a new screen return at once; the save and unlisted cases break out to the
// refresh request at the bottom.
void FECustomizeStateManager::HandleChildFlowDone(int exitPoint) {
    switch (mCurState) {
    case CUSTSTATE_CUST_TUTORIAL_MOVIE:
        EMagicBlackCurtainOff::Create();
        // The seen flag is set when the movie flow ends and not when it starts, so a movie that
        // never finished will play again on the next visit.
        gTheDALManager.SetInt(INT_CAREER_CUSTOMIZATION_MOVIE_SEEN, 1);
        Push(kBlueprintsScreen, mShouldSave ? CUSTSTATE_CARS_BLUEPRINTS_MENU : CUSTSTATE_CARS_BLUEPRINTS);
        return;
    case CUSTSTATE_BLUEPRINT_SUMMARY:
        Push(kBlueprintsScreen, CUSTSTATE_CARS_BLUEPRINTS);
        return;
    case CUSTSTATE_MAIN_WIND_TUNNEL:
    case CUSTSTATE_TUNING:
    case CUSTSTATE_PAINT_BODY:
    case CUSTSTATE_PAINT_RIM:
    case CUSTSTATE_PAINT_WINDOWTINT:
        Push(kMenuScreen, CUSTSTATE_MENU);
        return;
    // A non-zero exit point returns to the part list, and a zero one to the menu. The state for
    // the part list is taken from mStateBeforeNotEnoughCash, so that field has a second use here
    // besides the cash dialog.
    case CUSTSTATE_AUTOSCULPT:
        if (exitPoint)
            Push("FECustomizePart_LIST.fng", mStateBeforeNotEnoughCash);
        else
            Push(kMenuScreen, CUSTSTATE_MENU);
        return;
    case CUSTSTATE_SHOWCASE:
        // The showcase can be opened from many screens, so the way back is found from the name of
        // the last one pushed. The menu gets its fixed state, and other screens are pushed again
        // under mPrevState.
        if (!std::strcmp(GetNameOfLastScreenPushed(), kMenuScreen)) {
            Push(kMenuScreen, CUSTSTATE_MENU);
        } else {
            // A part list coming back has its preview reset before it is pushed, so the reset is
            // done by the time the screen is constructed.
            if (!std::strcmp(GetNameOfLastScreenPushed(), "FECustomizePart_LIST.fng"))
                gCarCustomizeManager.ResetPreview(true);
            Push(GetNameOfLastScreenPushed(), mPrevState);
        }
        return;
    case CUSTSTATE_SAVE:
        Exit(true);
        break;
    default:
        break;
    }
    // The refresh is only requested here. HandleScreenTick carries it out once the flow is in one
    // of the two blueprint states, and the flag stays set until then.
    if (Blueprints())
        mShouldRefreshGarage = true;
}

void FECustomizeStateManager::HandleFlowDone() {
    if (FeGarageMain *garage = FeGarageMain::spInstance) {
        garage->ShowRandomCar();
        garage->PlayICECam(mFromCareerMap ? "FEICECAM_CAM9BCK" : "FEICECAM_CAM6BCK");
    }
}

// Does the work that other handlers put off with flags: the car shown in the garage, the list
// refresh and the vinyl loading animation. The order matters, because a refresh raises the car
// flag again after the first block has passed, so that car is updated on the following tick.
void FECustomizeStateManager::HandleScreenTick() {
    FECarsBlueprints *screen = Blueprints();
    if (mNeedToUpdateRenderingCar) {
        // Cleared before the update, so several scrolls between two ticks lead to one car update,
        // for the car selected at the time of the tick.
        mNeedToUpdateRenderingCar = false;
        if (screen && screen->GetNumCars() > 0)
            UpdateRenderingCar(screen->GetSelectedCar().handle, SelectedBlueprint());
    }
    if (mShouldRefreshGarage && screen &&
        (mCurState == CUSTSTATE_CARS_BLUEPRINTS || mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU)) {
        // The menu is hidden before the list is rebuilt and the state drops to the plain list
        // afterwards, so the menu does not stay open over a car that may no longer be the selected
        // one.
        if (mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU)
            screen->SetMenuVisible(false);
        screen->SetCarFilter(-2, 0);
        OnNewBlueprintSelected();
        if (mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU)
            ChangeState(CUSTSTATE_CARS_BLUEPRINTS);
        mShouldRefreshGarage = false;
    }
    if ((mCurState == CUSTSTATE_VINYL_LAYERS || mCurState == CUSTSTATE_VINYL_ADD) && mGarage &&
        cFEng::mInstance) {
        const bool loading = mGarage->mCarState == GARAGE_CAR_WAITING_FOR_LOAD;
        // A message is queued only when the loading state changes. If the car waits for load from
        // tick 10 to tick 40, one loading message goes out at tick 10 and one loaded message at
        // tick 41, with nothing in between.
        if (loading != mLoadAnimating) {
            mLoadAnimating = loading;
            cFEng::mInstance->QueuePackageMessage(loading ? kLoadingMessage : kLoadedMessage,
                                                  GetNameOfLastScreenPushed(), nullptr);
        }
    }
}

// Must be called after whatever changes the selected car, blueprint or filter. It copies the
// selection into mCarInfo and asks the next tick to show it; an empty list deactivates the
// customise manager instead and leaves mCarInfo as it was.
void FECustomizeStateManager::OnNewBlueprintSelected() {
    FECarsBlueprints *screen = Blueprints();
    if (screen && screen->GetNumCars() > 0) {
        // While a target car is being chosen, mCarInfo has to go on naming the car whose blueprint
        // is being applied. Overwriting it on each scroll would make the source and the target the
        // same car.
        if (mCurState != CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT)
            mCarInfo = screen->GetSelectedCar();
        mNeedToUpdateRenderingCar = true;
    } else {
        gCarCustomizeManager.DeActivate();
    }
}

// Fetches the damage figures, sets the screen's text from them and hands the car to the garage.
// The cached figures are what the pad handlers and the repair dialog use later, so they describe
// the car last shown here. A zero handle changes nothing and keeps the previous car's figures.
void FECustomizeStateManager::UpdateRenderingCar(uint32_t handle, BLUEPRINT_NUMBER blueprint) {
    if (!handle)
        return;
    DALCareerCommands::CarDamageInfoFromFE damage(handle);
    Run(damage);
    mNumRegularRepairMarkers = damage.mNumRegularRepairMarkers;
    mNumTotaledRepairMarkers = damage.mNumTotaledRepairMarkers;
    mCashAvailable = damage.mCashAvailable;
    mDamageLevel = damage.mDamageLevel;
    mDamageCost = damage.mDamageCost;
    if (FECarsBlueprints *screen = Blueprints()) {
        // Level 0 means undamaged. The text shown follows the same test as HandlePadButton5, which
        // sells an undamaged car and repairs a damaged one.
        if (mDamageLevel)
            screen->SetCarRepairText();
        else
            screen->SetCarSellText();
        screen->SetDamageLevel(static_cast<int>(mDamageLevel));
    }
    // The repair confirmation repairs this handle, which ties the repair to the car whose cost was
    // shown.
    mCurrentCarHandle = handle;
    // Cached because HandleScreenTick polls the car's load state through this pointer; the loading
    // animation stays off while it is null.
    mGarage = FeGarageMain::spInstance;
    if (mGarage)
        mGarage->SetRideInfo(handle, blueprint);
}

// Cash starts at 0, so if no value is read any positive price is refused. An amount of 0 asks
// whether the cash is not negative, which is how CheckoutAndLeaveMenu uses it.
bool FECustomizeStateManager::CanAfford(int amount) const {
    int cash = 0;
    gTheDALManager.GetInt(DAL_CAREER_CASH, cash);
    return cash >= amount;
}

// Copies the shared blueprint onto the chosen car and slot, then removes the shared car. The copy
// has to come first, since the shared car is its source. No cash is taken in here.
void FECustomizeStateManager::ApplyBlueprint() {
    ApplySharedBlueprintToCar apply(mCarInfo.handle, mApplyToCar, mApplyToBlueprint);
    Run(apply);
    RemoveSharedCar remove(mCarInfo.handle);
    Run(remove);
    if (FECarsBlueprints *screen = Blueprints()) {
        screen->SetCarFilter(4, mApplyToCar);
        screen->SetApplyBlueprintMode(false);
    }
    // The flow is in a confirmation state by now, not the choosing state, so this call replaces
    // mCarInfo with the list's selected car. Both commands above need the old handle and so must
    // stay ahead of it.
    OnNewBlueprintSelected();
    mShouldSave = true;
}

// Works out the price, keeps it in mValueOfCar and shows the question. The dialog text and the
// payment on yes both read that field, so the player is paid the figure shown. An index outside
// the blueprints shows no dialog.
void FECustomizeStateManager::ShowSellCarDialog() {
    const BLUEPRINT_NUMBER bp = SelectedBlueprint();
    if (bp >= BLUEPRINT_MAX)
        return;
    GetResaleValue value(mCarInfo.handle, bp);
    Run(value);
    // Turning a negative float into an unsigned value is undefined in C++, so anything not above
    // zero becomes 0. Fractions are dropped: 1234.9 is offered as 1234.
    mValueOfCar = value.mValue > 0.0f ? static_cast<uint32_t>(value.mValue) : 0;
    ShowDialog(CUSTSTATE_SELL_CAR_CONFIRMATION);
    FESound::PlayId(12);
}

// Fills in a screen once it exists, chosen by the state it was pushed under. Screens are looked up
// again through their instance pointers, and a missing one is skipped.
void FECustomizeStateManager::HandleScreenConstructed() {
    switch (mCurState) {
    case CUSTSTATE_CARS_BLUEPRINTS:
    case CUSTSTATE_CARS_BLUEPRINTS_MENU: {
        FECarsBlueprints *screen = Blueprints();
        if (!screen)
            return;
        // Arriving at the plain list means that no blueprint is being worked on, so the customise
        // manager is shut down here. The menu state leaves it as it is.
        if (mCurState == CUSTSTATE_CARS_BLUEPRINTS)
            gCarCustomizeManager.DeActivate();
        // With a known car the list opens on filter 4 with that car's handle, as it does after a
        // blueprint has been applied. With a zero handle or kNoCar it keeps the screen's own mode.
        screen->SetCarFilter(mCarInfo.handle && mCarInfo.handle != kNoCar ? 4 : screen->GetMode(),
                             mCarInfo.handle);
        // Has to follow SetCarFilter, because it reads the selected car out of the list that call
        // has just set up.
        OnNewBlueprintSelected();
        if (mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU) {
            // The menu acts on a selected car, so with an empty list the flow falls back to the
            // plain list state and the menu stays closed.
            if (screen->GetNumCars() > 0) {
                mCreatingBlueprint = false;
                screen->SetMenuVisible(true);
            } else {
                ChangeState(CUSTSTATE_CARS_BLUEPRINTS);
            }
        }
        bPrintf("Customise: %d car(s) in the garage's list\n", screen->GetNumCars());
        break;
    }
    case CUSTSTATE_MODE_DIALOG:
        if (FEModeSelectDialog *dialog = FEModeSelectDialog::mInstance) {
            // Drift is offered to rear-wheel-drive cars only.
            if (mCarInfo.drivetrain == DRIVETRAIN_RWD)
                dialog->EnableDriftIcon();
            else
                dialog->DisableDriftIcon();
            dialog->SetCurrentButton(mCarInfo.mode);
            // Read back from the dialog after the button is set, so the first left or right press
            // compares against the button really highlighted.
            mPrevModeButton = static_cast<int>(dialog->GetCurrentButton());
        }
        break;
    case CUSTSTATE_REPAIR_CAR:
        if (FECustomizeRepairDialog *dialog = FECustomizeRepairDialog::mInstance) {
            // These figures were cached by the last UpdateRenderingCar call, so the dialog
            // describes the car now shown in the garage.
            dialog->SetCash(static_cast<int>(mCashAvailable));
            dialog->SetRepairCost(static_cast<int>(mDamageCost));
            dialog->SetNumRepairMarkers(static_cast<int>(mNumRegularRepairMarkers));
            dialog->SetNumTotalledMarkers(static_cast<int>(mNumTotaledRepairMarkers));
            dialog->Init(static_cast<int>(mDamageLevel));
        }
        break;
    case CUSTSTATE_MENU:
        MenuConstructed();
        break;
    case CUSTSTATE_DYNO:
        if (FEDyno *dyno = FEDyno::sInstance)
            dyno->Setup(mCarInfo);
        break;
    case CUSTSTATE_VINYL_LAYERS:
    case CUSTSTATE_VINYL_ADD:
    case CUSTSTATE_VINYL_COLOUR_FROMLAYERS:
    case CUSTSTATE_VINYL_COLOUR_FROMADD:
    case CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS:
    case CUSTSTATE_VINYL_TRANSFORM_FROMADD:
    case CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS_NOCOLOUR:
    case CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR:
        VinylScreenConstructed();
        break;
    default:
        // The part lists are matched by range, which relies on the enum keeping them together from
        // CUSTSTATE_ENGINE_PARTS to CUSTSTATE_SEATS. A new part state placed outside that range
        // would not get its list filled.
        if (mCurState == CUSTSTATE_QUICK_POWER_PACKAGES || mCurState == CUSTSTATE_QUICK_HANDLING_PACKAGES ||
            (mCurState >= CUSTSTATE_ENGINE_PARTS && mCurState <= CUSTSTATE_SEATS))
            HandleScreenConstructedPartList();
        break;
    }
}

// The two states in which the pad browses cars and blueprints. The menu state is left out, because
// there up and down move through the menu's options.
bool FECustomizeStateManager::InBlueprintScreens() const {
    return mCurState == CUSTSTATE_CARS_BLUEPRINTS || mCurState == CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT;
}

// In the menu state only the highlighted option moves, so the car is not refreshed. In the
// browsing states the blueprint changes, and the garage has to be told through
// OnNewBlueprintSelected.
void FECustomizeStateManager::HandlePadUp() {
    FECarsBlueprints *screen = Blueprints();
    if (!screen)
        return;
    if (mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU) {
        screen->ScrollMenu(-1);
        FESound::PlayId(6);
    } else if (InBlueprintScreens()) {
        screen->ScrollBlueprint(-1);
        FESound::PlayId(6);
        OnNewBlueprintSelected();
    }
}

void FECustomizeStateManager::HandlePadDown() {
    FECarsBlueprints *screen = Blueprints();
    if (!screen)
        return;
    if (mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU) {
        screen->ScrollMenu(1);
        FESound::PlayId(5);
    } else if (InBlueprintScreens()) {
        screen->ScrollBlueprint(1);
        FESound::PlayId(5);
        OnNewBlueprintSelected();
    }
}

void FECustomizeStateManager::HandlePadLeft(unsigned) {
    if (InBlueprintScreens()) {
        if (FECarsBlueprints *screen = Blueprints())
            screen->ScrollCar(-1);
        FESound::PlayId(7);
        OnNewBlueprintSelected();
    } else if (mCurState == CUSTSTATE_MODE_DIALOG) {
        // Nothing here moves the dialog's button; it is only read and compared with the last one
        // seen. An unchanged button means the press had no effect and gets sound 22 in place of 7.
        const int now = FEModeSelectDialog::mInstance
                            ? static_cast<int>(FEModeSelectDialog::mInstance->GetCurrentButton())
                            : 0;
        FESound::PlayId(now == mPrevModeButton ? 22 : 7);
        mPrevModeButton = now;
    } else if (mCurState == CUSTSTATE_REPAIR_CAR) {
        if (FECustomizeRepairDialog *dialog = FECustomizeRepairDialog::mInstance)
            dialog->ScrollLeft();
        FESound::PlayId(7);
    } else if (mCurState == CUSTSTATE_CUSTOMUPGRADE || mCurState == CUSTSTATE_QUICKUPGRADE ||
               mCurState == CUSTSTATE_BODY_MENU || mCurState == CUSTSTATE_VISUAL_MENU) {
        // In these four submenus left does the same as back. HandlePadRight has no matching case.
        HandlePadBack();
    }
}

void FECustomizeStateManager::HandlePadRight(unsigned) {
    if (InBlueprintScreens()) {
        if (FECarsBlueprints *screen = Blueprints())
            screen->ScrollCar(1);
        FESound::PlayId(8);
        OnNewBlueprintSelected();
    } else if (mCurState == CUSTSTATE_MODE_DIALOG) {
        // The same comparison as in HandlePadLeft, with sounds 23 and 8. Both handlers store the
        // button they saw, so a left followed by a right is still judged correctly.
        const int now = FEModeSelectDialog::mInstance
                            ? static_cast<int>(FEModeSelectDialog::mInstance->GetCurrentButton())
                            : 0;
        FESound::PlayId(now == mPrevModeButton ? 23 : 8);
        mPrevModeButton = now;
    } else if (mCurState == CUSTSTATE_REPAIR_CAR) {
        if (FECustomizeRepairDialog *dialog = FECustomizeRepairDialog::mInstance)
            dialog->ScrollRight();
        FESound::PlayId(8);
    }
}

// The filter can be changed from the plain list only. While a target car is being chosen, the list
// has been set up by ShowCarType for the blueprint being applied and must not be changed under it.
void FECustomizeStateManager::HandleLTrigger() {
    if (mCurState != CUSTSTATE_CARS_BLUEPRINTS)
        return;
    if (FECarsBlueprints *screen = Blueprints())
        screen->ScrollCarFilter(-1);
    FESound::PlayId(13);
    OnNewBlueprintSelected();
}

void FECustomizeStateManager::HandleRTrigger() {
    if (mCurState != CUSTSTATE_CARS_BLUEPRINTS)
        return;
    if (FECarsBlueprints *screen = Blueprints())
        screen->ScrollCarFilter(1);
    FESound::PlayId(14);
    OnNewBlueprintSelected();
}

// Accepting a used blueprint opens its menu. Accepting an empty one starts a new blueprint: the
// slot is set to stock and the flow goes straight to the customise menu.
void FECustomizeStateManager::SelectedBlueprintAccepted() {
    FECarsBlueprints *screen = Blueprints();
    if (!screen || screen->GetNumCars() == 0)
        return;
    mCarInfo = screen->GetSelectedCar();
    const BLUEPRINT_NUMBER bp = SelectedBlueprint();
    const BlueprintInfo *info = screen->GetBlueprint(bp);
    if (info && info->used) {
        mCreatingBlueprint = false;
        ChangeState(CUSTSTATE_CARS_BLUEPRINTS_MENU);
        screen->SetMenuVisible(true);
        FESound::PlayId(1);
        return;
    }
    // A damaged car cannot start a new blueprint. This check comes after the used case, so the
    // menu of an existing blueprint still opens for a damaged car.
    if (mDamageLevel) {
        FESound::PlayId(18);
        return;
    }
    // Tested before anything is changed, so that a refusal leaves the slot empty and the customise
    // manager inactive.
    if (!OnDisc(kMenuScreen))
        return;
    gCarCustomizeManager.Activate(mCarInfo.handle, bp);
    // Remembered so that LeaveMenu can clear the slot again if the player discards the work.
    // Without it, an abandoned new blueprint would stay behind as a used stock one.
    mCreatingBlueprint = true;
    SetBlueprintToStock stock(mCarInfo.handle, static_cast<int8_t>(bp));
    Run(stock);
    SwitchForward(kMenuScreen, CUSTSTATE_MENU, 1);
    FESound::PlayId(1);
}

void FECustomizeStateManager::HandlePadAccept() {
    switch (mCurState) {
    case CUSTSTATE_CARS_BLUEPRINTS:
        SelectedBlueprintAccepted();
        break;
    case CUSTSTATE_REPAIR_CAR: {
        const FECustomizeRepairDialog *dialog = FECustomizeRepairDialog::mInstance;
        // With no dialog the choice is -1, which falls outside 0 to 2, so no confirmation is
        // shown.
        const int choice = dialog ? dialog->mCurrentSelected : -1;
        if (choice >= 0 && choice <= 2)
            ShowDialog(CUSTSTATE_REPAIR_CAR_CONFIRM);
        FESound::PlayId(1);
        break;
    }
    case CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT:
        if (FECarsBlueprints *screen = Blueprints()) {
            // Both targets must be stored before the dialog is shown, because HandleShowDialog
            // uses them to ask for the price. mCarInfo still holds the source car at this point.
            mApplyToCar = screen->GetSelectedCar().handle;
            mApplyToBlueprint = SelectedBlueprint();
            ShowDialog(CUSTSTATE_APPLY_BLUEPRINT_CONFIRM);
        }
        break;
    case CUSTSTATE_VINYL_LAYERS:
        // The same press also reaches the list's row as a choice, which
        // leaves it alone: handled once, here.
        LayerListAccepted();
        break;
    default:
        // The remaining vinyl states are matched by range and so depend on the enum's order.
        // States not handled above or inside that range go to the part list's handler.
        if (mCurState >= CUSTSTATE_VINYL_ADD && mCurState <= CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR)
            VinylAccepted();
        else
            PartListAccepted();
        break;
    }
}

// Carries out a choice from the blueprint menu. Deleting, resetting and purchasing only open a
// question here, and HandleButtonPressed does the work once it is answered.
void FECustomizeStateManager::BlueprintMenuOptionSelected(unsigned option) {
    FECarsBlueprints *screen = Blueprints();
    if (!screen)
        return;
    const BLUEPRINT_NUMBER bp = SelectedBlueprint();
    switch (option) {
    case FEBPOPTION_CUSTOMIZE:
        if (!OnDisc(kMenuScreen))
            return;
        // mCreatingBlueprint was set to false when this menu opened, so discarding the changes
        // later will not clear this existing blueprint.
        gCarCustomizeManager.Activate(screen->GetSelectedCar().handle, bp);
        SwitchForward(kMenuScreen, CUSTSTATE_MENU, 1);
        break;
    case FEBPOPTION_SUMMARY:
        SwitchChildManager(new FEBlueprintSummaryStateManager(this, mCarInfo, bp),
                           CUSTSTATE_BLUEPRINT_SUMMARY, 1);
        break;
    case FEBPOPTION_DELETE:
        ShowDialog(CUSTSTATE_DELETE_BLUEPRINT_CONFIRM);
        break;
    case FEBPOPTION_RESET:
        ShowDialog(CUSTSTATE_RESET_BLUEPRINT_CONFIRM);
        break;
    case FEBPOPTION_SET_ACTIVE: {
        SetActiveBlueprint active(mCarInfo.handle, static_cast<int8_t>(bp));
        Run(active);
        screen->SetMenuVisible(false);
        // Runs after the command so that the list is rebuilt with the new active blueprint.
        screen->RefreshBlueprintList(-1);
        ChangeState(CUSTSTATE_CARS_BLUEPRINTS);
        FESound::PlayId(1);
        mShouldSave = true;
        break;
    }
    case FEBPOPTION_APPLY_TO_CAR:
        mApplyingDLCBlueprint = false;
        // The source car is captured before ShowCarType changes the list. Once the state below is
        // set, OnNewBlueprintSelected stops overwriting it.
        mCarInfo = screen->GetSelectedCar();
        screen->SetMenuVisible(false);
        screen->SetApplyBlueprintMode(true);
        screen->ShowCarType(mCarInfo);
        ChangeState(CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);
        break;
    case FEBPOPTION_PURCHASE_CAR:
        ShowDialog(CUSTSTATE_APPLY_BLUEPRINT_PURCHASE_CAR_CONFIRM);
        break;
    default:
        return;
    }
    // Set-active has already played its sound above, while delete and reset play none here. A
    // customise choice refused by OnDisc has returned earlier, so it does not get this sound on
    // top of the refusal sound.
    if (option == FEBPOPTION_CUSTOMIZE || option == FEBPOPTION_SUMMARY || option == FEBPOPTION_APPLY_TO_CAR ||
        option == FEBPOPTION_PURCHASE_CAR)
        FESound::PlayId(1);
}

void FECustomizeStateManager::HandleOptionSelected(unsigned option, ePadButton) {
    if (mCurState == CUSTSTATE_CARS_BLUEPRINTS_MENU) {
        BlueprintMenuOptionSelected(option);
        return;
    }
    // The layer list's rows take accept in HandlePadAccept.
    if (mCurState == CUSTSTATE_VINYL_LAYERS)
        return;
    MenuOptionSelected(option);
}

void FECustomizeStateManager::HandlePadButton4() {
    FECarsBlueprints *screen = Blueprints();
    if (mCurState == CUSTSTATE_CARS_BLUEPRINTS) {
        // The mode can be changed only with a car in the list and no damage on it; otherwise the
        // press is ignored without a sound.
        if (screen && screen->GetFilterHandle() != 0xFFFFFFFFu && screen->GetNumCars() > 0 && !mDamageLevel) {
            ShowDialog(CUSTSTATE_MODE_CHANGE_CONFIRMATION);
            FESound::PlayId(11);
        }
        return;
    }
    // From the menu, the part screens, the vinyl screens and the paint states the same button
    // opens the showcase. The two ranges rely on the enum's order.
    if (mCurState == CUSTSTATE_MENU || mCurState == CUSTSTATE_MAIN_WIND_TUNNEL ||
        (mCurState >= CUSTSTATE_CUSTOMUPGRADE && mCurState <= CUSTSTATE_SEATS) ||
        (mCurState >= CUSTSTATE_VINYL_LAYERS && mCurState <= CUSTSTATE_PAINT_WINDOWTINT))
        StartShowcase();
}

// One button with three uses: it deletes a vinyl layer, mirrors a vinyl being placed, or sells or
// repairs the selected car in the blueprints list.
void FECustomizeStateManager::HandlePadButton5() {
    if (mCurState == CUSTSTATE_VINYL_LAYERS) {
        if (FeLayerManagement *list = FeLayerManagement::sInstance)
            list->DeleteCurrentLayer();
        FESound::PlayId(12);
        return;
    }
    if (mCurState >= CUSTSTATE_VINYL_TRANSFORM_FROMLAYERS &&
        mCurState <= CUSTSTATE_VINYL_TRANSFORM_FROMADD_NOCOLOUR) {
        if (FeVinylTransform *screen = FeVinylTransform::sInstance)
            screen->ToggleMirror();
        FESound::PlayId(12);
        return;
    }
    FECarsBlueprints *screen = Blueprints();
    if (mCurState != CUSTSTATE_CARS_BLUEPRINTS || !screen || screen->GetNumCars() == 0)
        return;
    mCarInfo = screen->GetSelectedCar();
    if (!mDamageLevel) {
        // Two counts guard the sale. The first is not tied to one mode, and fewer than two cars
        // there refuses the sale. The second covers the car's own mode and only warns: with five
        // cars of which one is grip, selling the grip car shows the warning and then the price.
        GetCustomizableCars all(0xFFFFFFFFu, MODE_MAX);
        Run(all);
        if (all.mVector.size() < 2) {
            ShowDialog(CUSTSTATE_SELL_CAR_DENIED);
            FESound::PlayId(12);
            return;
        }
        GetCustomizableCars same(0xFFFFFFFFu, mCarInfo.mode);
        Run(same);
        if (same.mVector.size() < 2) {
            ShowDialog(CUSTSTATE_SELL_CAR_WARNING);
            FESound::PlayId(12);
            return;
        }
        ShowSellCarDialog();
        return;
    }
    // Repair is offered if the cash covers it or a fitting marker is held. Level 3 needs a
    // totalled marker and lower levels a regular one. With 500 cash, a cost of 800, level 2 and
    // one regular marker it is offered; at level 3 with only regular markers it is denied.
    bool offered = true;
    if (mCashAvailable < mDamageCost)
        offered = (mDamageLevel == 3 && mNumTotaledRepairMarkers > 0) ||
                  (mDamageLevel < 3 && mNumRegularRepairMarkers > 0);
    if (offered) {
        if (!OnDisc("FEGarageRepairDialog.fng"))
            return;
        Push("FEGarageRepairDialog.fng", CUSTSTATE_REPAIR_CAR);
    } else
        ShowDialog(CUSTSTATE_REPAIR_CAR_DENIED);
    FESound::PlayId(12);
}

// Steps back one level according to the state. Dialogs return to what was below them, and states
// not listed here go to BackToMenu, which returns without the sound at the end.
void FECustomizeStateManager::HandlePadBack() {
    FECarsBlueprints *screen = Blueprints();
    switch (mCurState) {
    case CUSTSTATE_CARS_BLUEPRINTS:
        // With unsaved changes the flow does not exit yet. The memory card flow runs as a child,
        // and HandleChildFlowDone calls Exit when it finishes.
        if (mShouldSave) {
            bPrintf("Customise: saving the career\n");
            PushChildManager(FEMemcardStateManager::CreateInstance(
                                 this, FEMemcardStateManager::ENTRY_SAVE_CHANGES_CAREER_ONLY),
                             CUSTSTATE_SAVE);
        } else {
            Exit(true);
        }
        break;
    case CUSTSTATE_CARS_BLUEPRINTS_MENU:
        if (screen)
            screen->SetMenuVisible(false);
        ChangeState(CUSTSTATE_CARS_BLUEPRINTS);
        break;
    case CUSTSTATE_NOT_ENOUGH_CASH:
        // The cash dialog can be reached from several places, so each of them stores the state to
        // return to before showing it.
        PopBack(mStateBeforeNotEnoughCash);
        break;
    case CUSTSTATE_MODE_DIALOG:
        if (screen)
            screen->SetMenuVisible(false);
        PopBack(CUSTSTATE_CARS_BLUEPRINTS);
        break;
    case CUSTSTATE_MODE_CHANGE_CONFIRMATION:
    case CUSTSTATE_SELL_CAR_DENIED:
    case CUSTSTATE_REPAIR_CAR_DENIED:
    case CUSTSTATE_REPAIR_CAR_CONFIRM:
    case CUSTSTATE_NO_WIND_TUNNEL_DIALOG:
    case CUSTSTATE_DELETE_BLUEPRINT_CONFIRM:
    case CUSTSTATE_RESET_BLUEPRINT_CONFIRM:
    case CUSTSTATE_ABANDON_BLUEPRINT_CONFIRM:
    case CUSTSTATE_SAVE_BLUEPRINT_CONFIRM:
    case 22:
    case CUSTSTATE_NO_EXHAUST_ON_STOCK_BODY_DIALOG:
    case CUSTSTATE_VINYL_MAX_SPACE_DIALOG:
    case CUSTSTATE_VINYL_MAX_LAYERS_DIALOG:
        PopBack(mPrevState);
        break;
    case CUSTSTATE_SELL_CAR_CONFIRMATION:
    case CUSTSTATE_REPAIR_CAR:
        PopBack(CUSTSTATE_CARS_BLUEPRINTS);
        break;
    case CUSTSTATE_MENU:
        // Back does not leave the menu by itself. The answer to this question decides between
        // checkout and discard in LeaveMenu.
        ShowDialog(CUSTSTATE_ABANDON_BLUEPRINT_CONFIRM);
        break;
    case CUSTSTATE_SAVE_AS_ACTIVE_CONFIRM:
        // The cart has already been checked out by the time this question appears, so backing out
        // goes on to the blueprints list and leaves the active blueprint unchanged.
        SwitchBack(kBlueprintsScreen, CUSTSTATE_CARS_BLUEPRINTS, 2);
        break;
    case CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT:
        if (screen) {
            // mCarInfo was kept on the source car while targets were browsed, so its handle brings
            // the list back to where the player started.
            screen->SetCarFilter(-1, mCarInfo.handle);
            screen->SetApplyBlueprintMode(false);
        }
        ChangeState(CUSTSTATE_CARS_BLUEPRINTS);
        return; // no sound
    case CUSTSTATE_APPLY_BLUEPRINT_OVERWRITE_CONFIRM:
    case CUSTSTATE_APPLY_BLUEPRINT_CHANGE_MODE_CONFIRM:
    case CUSTSTATE_APPLY_BLUEPRINT_CONFIRM:
        PopBack(CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);
        break;
    case CUSTSTATE_APPLY_BLUEPRINT_PURCHASE_CAR_CONFIRM:
        PopBack(CUSTSTATE_CARS_BLUEPRINTS_MENU);
        break;
    default:
        BackToMenu();
        return;
    }
    FESound::PlayId(2);
}

// Puts one number into a localised text and shows it as a question. No is the first button and Yes
// the second, which is why HandleButtonPressed tests for button 1. Text beyond the buffer is cut
// off.
void FECustomizeStateManager::ShowFormatted(unsigned text, int value) {
    char buffer[256];
    FE::String::LocSNPrintf(buffer, sizeof(buffer), Localize::GetLocalizedString(text), value);
    FEDialogScreen::ShowDialog(buffer, Localize::GetLocalizedString(FEDialogScreen::kLabelNo),
                               Localize::GetLocalizedString(FEDialogScreen::kLabelYes), nullptr, true);
}

// Shows the dialog for the current state. The switch takes those that need a price, a name or
// their own buttons, and the rest come from kDialogs. A state found in neither shows nothing.
void FECustomizeStateManager::HandleShowDialog() {
    switch (mCurState) {
    case CUSTSTATE_SELL_CAR_CONFIRMATION:
        ShowFormatted(0x6B1CF6ECu, static_cast<int>(mValueOfCar));
        return;
    case CUSTSTATE_SELL_CAR_WARNING: {
        // The range check protects the index into kModeNames. A mode outside grip to speed, such
        // as MODE_MAX, leaves the name empty.
        const unsigned name =
            mCarInfo.mode >= MODE_GRIP && mCarInfo.mode <= MODE_SPEED ? kModeNames[mCarInfo.mode] : 0;
        char mode[32] = {};
        if (name)
            std::snprintf(mode, sizeof(mode), "%s", Localize::GetLocalizedString(name));
        char buffer[256];
        FE::String::LocSNPrintf(buffer, sizeof(buffer), Localize::GetLocalizedString(0x7B9AA717u), mode);
        FEDialogScreen::ShowDialog(buffer, Localize::GetLocalizedString(FEDialogScreen::kLabelOk), nullptr,
                                   nullptr, true);
        return;
    }
    case CUSTSTATE_ABANDON_BLUEPRINT_CONFIRM:
        // Keep is button 0 and discard is button 1. HandleButtonPressed passes button 1 to
        // LeaveMenu as a discard, so swapping the labels would swap the outcomes.
        FEDialogScreen::ShowDialog(kAbandonTitle, 2, kAbandonKeep, kAbandonDiscard, 0, true);
        return;
    case CUSTSTATE_APPLY_BLUEPRINT_PURCHASE_CAR_CONFIRM: {
        GetPurchaseBlueprintCost cost(mCarInfo.handle);
        Run(cost);
        // The price is stored when the question is shown, and the same figure is tested and
        // charged on yes, so the player pays the amount displayed.
        mApplyBPCost = cost.cost;
        ShowFormatted(kPurchaseBlueprintText, mApplyBPCost);
        return;
    }
    case CUSTSTATE_APPLY_BLUEPRINT_CONFIRM: {
        GetApplySharedBlueprintCost cost(mCarInfo.handle, mApplyToCar, mApplyToBlueprint);
        Run(cost);
        // The overwrite question that may follow uses this stored price and does not ask for it
        // again.
        mApplyBPCost = cost.cost;
        ShowFormatted(kApplyBlueprintText, mApplyBPCost);
        return;
    }
    case CUSTSTATE_FRONT_REAR_WHEEL_SELECT_DIALOG:
        FEDialogScreen::ShowDialog(kWheelDialogTitle, 3, kWheelDialogButtons[0], kWheelDialogButtons[1],
                                   kWheelDialogButtons[2], true);
        return;
    case CUSTSTATE_VINYL_NOT_EDITABLE_DIALOG:
        FEDialogScreen::ShowOk(FE::String::HashString("CUST_VINYL_NOT_EDITABLE"));
        return;
    case CUSTSTATE_DEBUG_NO_PAINT_PART_DIALOG:
        FEDialogScreen::ShowDialog("DEBUG ERROR: No paint parts could be found!",
                                   Localize::GetLocalizedString(FEDialogScreen::kLabelOk), nullptr, nullptr,
                                   true);
        return;
    default:
        break;
    }
    // The first matching row wins. Rows marked kYesNo get two buttons and the others a single OK.
    for (int i = 0; i < kNumDialogs; ++i) {
        if (kDialogs[i].state != mCurState)
            continue;
        if (kDialogs[i].buttons == kYesNo)
            FEDialogScreen::ShowYesNo(kDialogs[i].text);
        else
            FEDialogScreen::ShowOk(kDialogs[i].text);
        return;
    }
}

void FECustomizeStateManager::ModeChosen(unsigned button) {
    FESound::PlayId(1);
    // MODE_MAX marks a button that is none of the four. It is treated like the car's present mode:
    // nothing is changed and the flow returns to the list.
    RaceMode mode = MODE_MAX;
    if (button == FEModeSelectDialog::kGripButton)
        mode = MODE_GRIP;
    else if (button == FEModeSelectDialog::kDriftButton)
        mode = MODE_DRIFT;
    else if (button == FEModeSelectDialog::kDragButton)
        mode = MODE_DRAG;
    else if (button == FEModeSelectDialog::kSpeedButton)
        mode = MODE_SPEED;
    FECarsBlueprints *screen = Blueprints();
    if (mode != MODE_MAX && mode != mCarInfo.mode) {
        ChangeCarMode change(mCarInfo.handle, mode);
        Run(change);
        PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        // The list is switched to the new mode along with the car. A car moved from grip to drift
        // would otherwise be looked for under its old filter.
        if (screen)
            screen->SetCarFilter(mode, mCarInfo.handle);
        OnNewBlueprintSelected();
    } else {
        if (screen)
            screen->SetMenuVisible(false);
        PopForward(CUSTSTATE_CARS_BLUEPRINTS);
    }
    mShouldSave = true;
}

// Pays for the cart and leaves the menu. It is called both from the menu itself and from a dialog
// on top of it, so each exit tests mCurState to choose between opening a dialog and replacing the
// one shown.
void FECustomizeStateManager::CheckoutAndLeaveMenu() {
    // The cash shown already leaves the cart out: below 0, the cart is more
    // than the career holds and the checkout would take the cash under 0.
    if (!CanAfford(0)) {
        mStateBeforeNotEnoughCash = CUSTSTATE_MENU;
        if (mCurState == CUSTSTATE_MENU)
            ShowDialog(CUSTSTATE_NOT_ENOUGH_CASH);
        else
            SwitchDialogForward(CUSTSTATE_NOT_ENOUGH_CASH);
        return;
    }
    ShoppingCart::sCarts[PLAYER_1].Checkout();
    mShouldSave = true;
    // The tuned car is preferred and mCarInfo is the fallback when there is none. The same choice
    // is made wherever the customised car's handle is needed.
    const FECarRecord *car = gCarCustomizeManager.TuningCar;
    GetActiveBlueprintNumber active(car ? car->Handle : mCarInfo.handle);
    Run(active);
    bPrintf("Customise: blueprint %d of car %u checked out\n", static_cast<int>(CustomisedBlueprint()),
            car ? car->Handle : mCarInfo.handle);
    // If the customised blueprint is already the active one there is nothing to ask. With
    // blueprint 1 customised and 0 active, the player is asked whether to make 1 active. The count
    // passed is 1 from the menu and 2 when a dialog lies on top of it.
    if (active.Number == CustomisedBlueprint())
        SwitchForward(kBlueprintsScreen, CUSTSTATE_CARS_BLUEPRINTS, mCurState == CUSTSTATE_MENU ? 1 : 2);
    else if (mCurState == CUSTSTATE_MENU)
        ShowDialog(CUSTSTATE_SAVE_AS_ACTIVE_CONFIRM);
    else
        SwitchDialogForward(CUSTSTATE_SAVE_AS_ACTIVE_CONFIRM);
}

// Keeping goes through the checkout, which may stop at the cash dialog. Discarding empties the
// cart and goes back to the blueprints list.
void FECustomizeStateManager::LeaveMenu(bool discard) {
    if (!discard) {
        CheckoutAndLeaveMenu();
        return;
    }
    ShoppingCart::sCarts[PLAYER_1].DeleteCartElements();
    // Only a blueprint started in this visit is cleared, which makes its slot empty again. An
    // existing blueprint keeps its slot, and the flag is reset so that a later discard cannot
    // clear another one.
    if (mCreatingBlueprint) {
        const FECarRecord *car = gCarCustomizeManager.TuningCar;
        ClearBlueprint clear(car ? car->Handle : mCarInfo.handle, static_cast<int8_t>(CustomisedBlueprint()));
        Run(clear);
        mCreatingBlueprint = false;
    }
    SwitchForward(kBlueprintsScreen, CUSTSTATE_CARS_BLUEPRINTS, 2);
}

void FECustomizeStateManager::HandleButtonPressed(unsigned button) {
    // Yes is the second button of the two-button questions. Dialogs with other layouts compare the
    // button themselves, and the single-button notices do not look at this value.
    const bool yes = button == FEDialogScreen::GetButtonHash(1);
    FECarsBlueprints *screen = Blueprints();
    switch (mCurState) {
    case CUSTSTATE_NOT_ENOUGH_CASH:
        PopBack(mStateBeforeNotEnoughCash);
        break;
    case CUSTSTATE_MODE_DIALOG:
        ModeChosen(button);
        break;
    case CUSTSTATE_MODE_CHANGE_CONFIRMATION:
        if (yes)
            SwitchForward("FE_ModeSelect.fng", CUSTSTATE_MODE_DIALOG, 1);
        else
            PopBack(mPrevState);
        break;
    case CUSTSTATE_SELL_CAR_CONFIRMATION:
        if (yes) {
            // The payment and the removal both use the stored car and price, so they must come
            // before OnNewBlueprintSelected, which moves mCarInfo on to whichever car is selected
            // after the sale.
            gTheDALManager.IncrementInt(DAL_CAREER_CASH, static_cast<int>(mValueOfCar));
            RemoveCustomizableCar remove(mCarInfo.handle);
            Run(remove);
            bPrintf("Customise: car %u sold for %u\n", mCarInfo.handle, mValueOfCar);
            if (screen)
                screen->SetCarFilter(-2, 0);
            OnNewBlueprintSelected();
            mShouldSave = true;
        }
        PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        break;
    case CUSTSTATE_SELL_CAR_DENIED:
    case CUSTSTATE_REPAIR_CAR_DENIED:
        PopForward(mPrevState);
        break;
    case CUSTSTATE_SELL_CAR_WARNING:
        ShowSellCarDialog();
        break;
    case CUSTSTATE_REPAIR_CAR_CONFIRM:
        if (yes) {
            const FECustomizeRepairDialog *dialog = FECustomizeRepairDialog::mInstance;
            // The damage is read again for the car last shown, and the repair is made through that
            // same command. The icon highlighted in the repair dialog decides between cash and
            // marker; without a dialog a marker is used.
            DALCareerCommands::CarDamageInfoFromFE damage(mCurrentCarHandle);
            Run(damage);
            damage.Repair(dialog && dialog->mCurrentSelected == FECustomizeRepairDialog::ICON_CASH
                              ? DALCareerCommands::CarDamageInfoFromFE::USE_CASH
                              : DALCareerCommands::CarDamageInfoFromFE::USE_MARKER);
            mShouldSave = true;
            // The count of 3 matches the confirmation, the repair dialog and the blueprints screen
            // below them, so a new blueprints screen is built with the repaired car.
            SwitchBack(kBlueprintsScreen, CUSTSTATE_CARS_BLUEPRINTS, 3);
        } else {
            PopForward(CUSTSTATE_REPAIR_CAR);
        }
        break;
    case CUSTSTATE_DELETE_BLUEPRINT_CONFIRM:
        if (!yes) {
            PopForward(CUSTSTATE_CARS_BLUEPRINTS_MENU);
            break;
        }
        if (screen) {
            const BLUEPRINT_NUMBER bp = SelectedBlueprint();
            const BlueprintInfo *info = screen->GetBlueprint(bp);
            // When the active blueprint is deleted, another is made active first, so that the
            // active mark is moved before the slot is cleared.
            if (info && info->active) {
                SetActiveBlueprint other(mCarInfo.handle,
                                         static_cast<int8_t>(screen->GetFirstInactiveBlueprintIndex()));
                Run(other);
            }
            ClearBlueprint clear(mCarInfo.handle, static_cast<int8_t>(bp));
            Run(clear);
            screen->RefreshBlueprintList(-1);
            screen->SetMenuVisible(false);
        }
        PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        FESound::PlayId(1);
        mShouldSave = true;
        break;
    case CUSTSTATE_RESET_BLUEPRINT_CONFIRM:
        if (!yes) {
            PopForward(CUSTSTATE_CARS_BLUEPRINTS_MENU);
            break;
        }
        {
            // The braces give the command its own scope. Without them, the later case labels would
            // jump past its initialisation, which C++ does not allow.
            SetBlueprintToStock stock(mCarInfo.handle, static_cast<int8_t>(SelectedBlueprint()));
            Run(stock);
        }
        PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        if (screen) {
            screen->SetMenuVisible(false);
            screen->RefreshBlueprintList(-1);
        }
        OnNewBlueprintSelected();
        FESound::PlayId(1);
        mShouldSave = true;
        break;
    case CUSTSTATE_ABANDON_BLUEPRINT_CONFIRM:
        LeaveMenu(button == FEDialogScreen::GetButtonHash(1));
        break;
    case CUSTSTATE_SAVE_BLUEPRINT_CONFIRM:
        if (yes)
            CheckoutAndLeaveMenu();
        else
            PopForward(CUSTSTATE_MENU);
        break;
    case CUSTSTATE_SAVE_AS_ACTIVE_CONFIRM:
        // Either answer leads to the blueprints list. Yes only moves the active mark, since the
        // checkout has already been done.
        if (yes) {
            const FECarRecord *car = gCarCustomizeManager.TuningCar;
            SetActiveBlueprint active(car ? car->Handle : mCarInfo.handle,
                                      static_cast<int8_t>(CustomisedBlueprint()));
            Run(active);
        }
        SwitchForward(kBlueprintsScreen, CUSTSTATE_CARS_BLUEPRINTS, 2);
        break;
    case CUSTSTATE_APPLY_BLUEPRINT_OVERWRITE_CONFIRM:
        if (!yes) {
            PopForward(CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);
        } else if (CanAfford(mApplyBPCost)) {
            gTheDALManager.IncrementInt(DAL_CAREER_CASH, -mApplyBPCost);
            ApplyBlueprint();
            PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        } else {
            mStateBeforeNotEnoughCash = CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT;
            SwitchDialogForward(CUSTSTATE_NOT_ENOUGH_CASH);
        }
        break;
    case CUSTSTATE_APPLY_BLUEPRINT_CHANGE_MODE_CONFIRM:
        if (!yes) {
            PopForward(CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);
            break;
        }
        // The target's three blueprints, 0 to 2, are cleared before the new one is applied. The
        // other way round would wipe the blueprint just copied.
        for (int8_t bp = 0; bp < 3; ++bp) {
            ClearBlueprint clear(mApplyToCar, bp);
            Run(clear);
        }
        ApplyBlueprint();
        PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        break;
    case CUSTSTATE_APPLY_BLUEPRINT_PURCHASE_CAR_CONFIRM:
        if (!yes) {
            PopForward(CUSTSTATE_CARS_BLUEPRINTS_MENU);
        } else if (CanAfford(mApplyBPCost)) {
            // Held in a local because the filter change below moves the list's selection, while
            // the shared car still has to be named for both creating and removing.
            const uint32_t shared = screen ? screen->GetSelectedCar().handle : mCarInfo.handle;
            CreateCustomizableCar create(shared, MODE_MAX);
            Run(create);
            // Paid for only once the car exists.
            if (create.newCar != 0xFFFFFFFFu) {
                gTheDALManager.IncrementInt(DAL_CAREER_CASH, -mApplyBPCost);
                // Removed only after the new car exists, because the shared car is what it is
                // created from. If creation fails, the shared car stays.
                RemoveSharedCar remove(shared);
                Run(remove);
            }
            if (screen) {
                screen->SetMenuVisible(false);
                screen->SetApplyBlueprintMode(false);
                screen->SetCarFilter(4, create.newCar);
            }
            OnNewBlueprintSelected();
            PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        } else {
            mStateBeforeNotEnoughCash = CUSTSTATE_CARS_BLUEPRINTS_MENU;
            SwitchDialogForward(CUSTSTATE_NOT_ENOUGH_CASH);
        }
        break;
    case CUSTSTATE_APPLY_BLUEPRINT_CONFIRM: {
        if (!yes) {
            PopForward(CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT);
            break;
        }
        GetCareerOrSharedCarInfo target(mApplyToCar);
        Run(target);
        GetBlueprintInfo blueprints(mApplyToCar);
        Run(blueprints);
        // The slot index is checked against both BLUEPRINT_MAX and the list returned. A slot
        // beyond the list counts as unused: slot 2 with two entries gives false and does not read
        // past the end.
        const bool used = mApplyToBlueprint < BLUEPRINT_MAX &&
                          static_cast<size_t>(mApplyToBlueprint) < blueprints.mVector.size() &&
                          blueprints.mVector[static_cast<size_t>(mApplyToBlueprint)].used;
        // The tests run in order: a different mode, then a used slot, then the cash. A grip
        // blueprint for a drift car with a used slot therefore asks about the mode and not about
        // the overwrite. Only a matching mode and a free slot apply the blueprint straight away.
        if (mCarInfo.mode != target.mCarInfo.mode) {
            SwitchDialogForward(CUSTSTATE_APPLY_BLUEPRINT_CHANGE_MODE_CONFIRM);
        } else if (used) {
            SwitchDialogForward(CUSTSTATE_APPLY_BLUEPRINT_OVERWRITE_CONFIRM);
        } else if (CanAfford(mApplyBPCost)) {
            ApplyBlueprint();
            gTheDALManager.IncrementInt(DAL_CAREER_CASH, -mApplyBPCost);
            PopForward(CUSTSTATE_CARS_BLUEPRINTS);
        } else {
            mStateBeforeNotEnoughCash = CUSTSTATE_CHOOSE_CAR_TO_APPLY_BLUEPRINT;
            SwitchDialogForward(CUSTSTATE_NOT_ENOUGH_CASH);
        }
        break;
    }
    case CUSTSTATE_FRONT_REAR_WHEEL_SELECT_DIALOG: {
        // Button 0 is the front wheels, button 1 the rear, and anything else means all wheels. The
        // order must match kWheelDialogButtons.
        const int state = button == FEDialogScreen::GetButtonHash(0)   ? CUSTSTATE_FRONT_WHEELS
                          : button == FEDialogScreen::GetButtonHash(1) ? CUSTSTATE_REAR_WHEELS
                                                                       : CUSTSTATE_ALL_WHEELS;
        SwitchForward("FECustomizePart_LIST.fng", state, 2);
        break;
    }
    case CUSTSTATE_VINYL_NOT_EDITABLE_DIALOG:
        PopForward(CUSTSTATE_VINYL_LAYERS);
        break;
    case CUSTSTATE_VINYL_NOT_ADDABLE_DIALOG:
        // Yes removes the current layer before returning to the layer list, while no returns with
        // the layer left in place.
        if (yes) {
            if (FeLayerManagement *list = FeLayerManagement::sInstance)
                list->DeleteCurrentLayer();
            PopForward(CUSTSTATE_VINYL_LAYERS);
        } else {
            PopBack(CUSTSTATE_VINYL_LAYERS);
        }
        break;
    case CUSTSTATE_NO_WIND_TUNNEL_DIALOG:
    case CUSTSTATE_VINYL_MAX_SPACE_DIALOG:
    case CUSTSTATE_VINYL_MAX_LAYERS_DIALOG:
    case CUSTSTATE_DEBUG_NO_PAINT_PART_DIALOG:
    case CUSTSTATE_NO_EXHAUST_ON_STOCK_BODY_DIALOG:
        // These notices ask nothing, so whichever button closes them leads back to the state that
        // raised them.
        PopForward(mPrevState);
        break;
    default:
        break;
    }
}

// Tells whether the flow currently counts as a given game mode. Career and customise hold in every
// state; beyond those, the state allows at most one more mode. The part and vinyl groups are
// ranges, so the enum's order matters.
bool FECustomizeStateManager::HandleIsGameMode(int mode) {
    if (mode == FE_GAME_MODE_CAREER || mode == FE_GAME_MODE_CAR_CUSTOMIZE)
        return true;
    if (mCurState >= CUSTSTATE_QUICK_POWER_PACKAGES && mCurState <= CUSTSTATE_SEATS)
        return mode == FE_GAME_MODE_PART_SELECT;
    // The range runs on to the vinyl dialogs, so a dialog opened over a vinyl screen still reports
    // the vinyl colour mode.
    if (mCurState >= CUSTSTATE_VINYL_LAYERS && mCurState <= CUSTSTATE_VINYL_MAX_LAYERS_DIALOG)
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_VINYLS;
    if (mCurState == CUSTSTATE_PAINT_BODY)
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_PAINT;
    if (mCurState == CUSTSTATE_PAINT_RIM)
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_RIM_PAINT;
    if (mCurState == CUSTSTATE_PAINT_WINDOWTINT)
        return mode == FE_GAME_MODE_COLOUR_CHOOSER_WINDOW_TINT;
    return false;
}
