/*
 * Drives the tuning flow through mCurState: Start chooses the car and the first state,
 * HandleScreenConstructed fills the screen, and the input handlers act according to the state they
 * find. Slider values travel from the screen into its TuningSelectablePart, and from there into
 * the cart or the car's customisation record, depending on mEntryPoint. For a non-zero entry,
 * Start has to settle mCarRec and mBlueprintNumber first, because both the filling and the writing
 * back use them.
 */
#include "Frontend/StateManagers/Customize/FECustomizeTuningStateManager.hpp"

#include "Database/DAL/DALCareerIds.hpp"
#include "Database/DAL/DALManager.hpp"
#include "Database/FECareer.hpp"
#include "Database/FEUserProfile.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Customize/CarCustomizeManager.hpp"
#include "Frontend/MenuScreens/Customize/FECustomizeTuning.hpp"
#include "Frontend/MenuScreens/Customize/SelectableParts/TuningSelectablePart.hpp"
#include "Nokra/bTempHeap.hpp"
#include "World/RideInfo.hpp"

FECustomizeTuningStateManager::FECustomizeTuningStateManager(FEStateManager *parent, int entryPoint,
                                                             const DALVehicleCommands::CarInfo *carInfo)
    : FEStateManager(parent, entryPoint) {
    // A null carInfo is allowed; mCarInfo then keeps its zeroed default until Start fills in the
    // fields it can.
    if (carInfo)
        mCarInfo = *carInfo;
    sInstance = this;
}

FECustomizeTuningStateManager::~FECustomizeTuningStateManager() {
    // A newer manager may have registered itself meanwhile; the test keeps its pointer intact.
    if (sInstance == this)
        sInstance = nullptr;
}

FECustomizeTuning *FECustomizeTuningStateManager::Screen() {
    return FECustomizeTuning::sInstance;
}

void FECustomizeTuningStateManager::Start() {
    // This entry leaves mCarRec null, so InstallIntoRecord can do nothing here.
    if (mEntryPoint == 0) {
        Push(kPackageName, TUNING_MAIN);
        return;
    }
    int handle = 0;
    gTheDALManager.GetInt(DAL_CAREER_CAR, handle);
    UserProfile *profile = UserProfile::Get(0);
    mCarRec = profile ? profile->GetCarStable().GetCarRecordByHandle(static_cast<uint32_t>(handle)) : nullptr;
    // A car without a record is treated like a preset. Clearing mCarRec matters for the preset
    // case, where a real record was found: nothing later can then write to it.
    if (!mCarRec || (mCarRec->FilterBits & FE_CAR_FILTER_LIST_PRESET)) {
        mCarRec = nullptr;
        ShowDialog(TUNING_CANNOT_TUNE_PRESET);
        return;
    }
    int isCareer = 0;
    gTheDALManager.GetInt(INT_IS_CAREER, isCareer);
    using namespace FE::Career;
    const eHubType hub = isCareer ? HUBTYPE_CAREER : HUBTYPE_NONCAREER;
    // Finds the hub slot holding this handle and takes the name hash from it, stopping at the
    // first match. With no match, or no career object, carNameHash keeps the value it had.
    if (const FE::Career::FECareer *career = FE::Career::FECareer::sInstance)
        for (int slot = INT_GRIP_CAR; slot <= INT_BACKUP_CAR; ++slot) {
            const auto s = static_cast<DAL_HUB_CARS>(slot);
            if (career->GetCarHandle(0, hub, s) == static_cast<uint32_t>(handle)) {
                mCarInfo.carNameHash = career->GetCarNameHash(0, hub, s);
                break;
            }
        }
    mCarInfo.mode = static_cast<DALVehicleCommands::RaceMode>(mCarRec->GetMode());
    mCarInfo.handle = static_cast<uint32_t>(handle);
    // The blueprint is asked for before the push, since the screen is filled from this number and
    // the values are later installed under it.
    DALVehicleCommands::GetActiveBlueprintNumber active(static_cast<uint32_t>(handle));
    gTheDALManager.HandleCommand(&active, -1);
    mBlueprintNumber = active.Number;
    Push(kPackageName, TUNING_MAIN);
}

void FECustomizeTuningStateManager::HandleScreenConstructed() {
    FECustomizeTuning *screen = Screen();
    if (mCurState != TUNING_MAIN || !screen)
        return;
    // Both branches hand this ride on, so without it the screen is left unfilled.
    bTempHeapObject<RideInfo> ride;
    if (!ride.get())
        return;
    if (mEntryPoint == 0) {
        gCarCustomizeManager.CreateShoppingCartRideInfo(ride.get());
        TuningSelectablePart *part = gCarCustomizeManager.InitTuningSliders();
        screen->Setup(part, ride.get(), gCarCustomizeManager.ThePVehicle.GetCollection(), mCarInfo, true);
        return;
    }
    if (!mCarRec)
        return;
    // The order counts: Init sets up the ride from the car type, the record then writes its
    // blueprint over it, and only then does SetRanges read the result. A car without a
    // customisation record keeps the ride as Init left it.
    ride->Init(mCarRec->GetType(), CarRenderUsage_Player, 0, 0, 0, nullptr);
    if (const FECustomizationRecord *record = mCarRec->GetCustomizationRec())
        record->WriteRecordIntoRide(mBlueprintNumber, ride.get());
    auto *part = new TuningSelectablePart(mCarRec, mBlueprintNumber);
    part->SetRanges(ride.get());
    screen->Setup(part, ride.get(), mCarRec->VehicleKey, mCarInfo, false);
}

// Does nothing unless both the screen's part and the car's record exist. Used on leaving the
// screen and after a confirmed reset.
void FECustomizeTuningStateManager::InstallIntoRecord() {
    FECustomizeTuning *screen = Screen();
    TuningSelectablePart *part = screen ? screen->GetTuningPart() : nullptr;
    FECustomizationRecord *record = mCarRec ? mCarRec->GetCustomizationRec() : nullptr;
    if (part && record)
        part->Install(record, mBlueprintNumber);
}

void FECustomizeTuningStateManager::HandOnValues() {
    FECustomizeTuning *screen = Screen();
    TuningSelectablePart *part = screen ? screen->GetTuningPart() : nullptr;
    if (!part)
        return;
    if (mEntryPoint == 0) {
        part->Preview(true);
        ShoppingCart::sCarts[PLAYER_1].AddCurrentPartToCart();
    } else {
        InstallIntoRecord();
    }
}

void FECustomizeTuningStateManager::HandlePadBack() {
    switch (mCurState) {
    case TUNING_MAIN:
        // The sliders must be stored before HandOnValues, which works from the part; edits made
        // since the last group change would otherwise be missed.
        if (FECustomizeTuning *screen = Screen())
            screen->StoreSliderValues();
        HandOnValues();
        Exit(true);
        break;
    case TUNING_CANNOT_TUNE_PRESET:
        Exit(true);
        break;
    case TUNING_HELP:
        PopBack(TUNING_MAIN);
        break;
    // Backing out counts as a refusal: the tuning values stay untouched.
    case TUNING_DEFAULT_CONFIRM:
        PopBack(TUNING_MAIN);
        FESound::PlayId(2);
        break;
    default:
        break;
    }
}

void FECustomizeTuningStateManager::HandleButtonPressed(unsigned button) {
    switch (mCurState) {
    case TUNING_CANNOT_TUNE_PRESET:
        Exit(true);
        break;
    case TUNING_HELP:
        PopForward(TUNING_MAIN);
        break;
    case TUNING_DEFAULT_CONFIRM: {
        FECustomizeTuning *screen = Screen();
        TuningSelectablePart *part = screen ? screen->GetTuningPart() : nullptr;
        // Button 1 alone resets; other buttons just close the dialog through the shared lines
        // below. A non-null part implies a non-null screen, so screen needs no test of its own.
        if (button == FEDialogScreen::GetButtonHash(1) && part) {
            part->EmptyTuningValues();
            // For entry 0 the reset is only previewed; the cart is not touched until HandOnValues
            // runs on leaving. Otherwise the emptied values go into the record at once.
            if (mEntryPoint == 0)
                part->Preview(false);
            else
                InstallIntoRecord();
            screen->SetTuningGroup(mCurrentGroup);
        }
        PopForward(TUNING_MAIN);
        FESound::PlayId(1);
        break;
    }
    default:
        break;
    }
}

void FECustomizeTuningStateManager::HandlePadButton4() {
    if (mCurState != TUNING_MAIN)
        return;
    FECustomizeTuning *screen = Screen();
    WMTuningSlider *slider = screen ? screen->HighlightedSlider() : nullptr;
    // Set before ShowDialog because HandleShowDialog reads it. With no slider highlighted the text
    // is 0 and the dialog is still requested.
    mTuningHelpText = slider ? slider->GetHelpHash() : 0;
    ShowDialog(TUNING_HELP);
}

void FECustomizeTuningStateManager::HandlePadButton5() {
    if (mCurState != TUNING_MAIN)
        return;
    FESound::PlayId(12);
    ShowDialog(TUNING_DEFAULT_CONFIRM);
}

void FECustomizeTuningStateManager::HandleShowDialog() {
    switch (mCurState) {
    case TUNING_CANNOT_TUNE_PRESET:
        FEDialogScreen::ShowOk(kCannotTunePresetText);
        break;
    case TUNING_HELP:
        FEDialogScreen::ShowOk(mTuningHelpText);
        break;
    case TUNING_DEFAULT_CONFIRM:
        FEDialogScreen::ShowYesNo(kResetText);
        break;
    default:
        break;
    }
}

void FECustomizeTuningStateManager::ChangeGroup(int step) {
    // Adding the group count keeps the sum from going negative: from group 0 with step -1, (0 - 1
    // + 4) % 4 gives 3, and from 3 with step 1, (3 + 1 + 4) % 4 gives 0.
    mCurrentGroup =
        static_cast<eFETuningGroup>((mCurrentGroup + step + NUM_SELECTED_GROUPS) % NUM_SELECTED_GROUPS);
    // The outgoing sliders are stored before the screen is given its new group. Without a screen
    // only the group number changes.
    if (FECustomizeTuning *screen = Screen()) {
        screen->StoreSliderValues();
        screen->SetTuningGroup(mCurrentGroup);
    }
}

void FECustomizeTuningStateManager::HandleLTrigger() {
    ChangeGroup(-1);
}

void FECustomizeTuningStateManager::HandleRTrigger() {
    ChangeGroup(1);
}
