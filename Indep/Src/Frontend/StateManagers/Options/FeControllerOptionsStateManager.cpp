/*
 * Runs the controller options screen as a small state machine: browsing, one of three open
 * drop-down lists, or a dialog about restoring defaults. Start records both players' stored
 * settings and pushes the screen, and HandleScreenConstructed then picks up the screen pointer
 * that refreshes and pad handlers use. Accepting a list entry writes to the data layer at once and
 * rebuilds the lists. On the way out the stored values are compared with the recorded ones to
 * choose the exit point.
 */
#include "Frontend/StateManagers/Options/FeControllerOptionsStateManager.hpp"

#include "Database/DAL/DALManager.hpp"
#include "Database/DAL/DALOptions.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FESound.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Common/FEDialogScreen.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigHashes.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"
#include "Input/InputDevice.hpp"
#include "Nokra/bPrintf.hpp"

#include <vector>

using namespace FeControllerConfigHashes;
using ControllerOptions::GetInt;
using ControllerOptions::SetInt;

namespace {

constexpr int kListSize = 64;

// Fills the localized format with each item's localized text and pairs the result with the item's
// value.
FEDropDownData Formatted(unsigned format, const std::vector<std::pair<unsigned, int>> &items) {
    FEDropDownData data;
    for (const auto &[arg, value] : items) {
        char text[kListSize];
        FE::String::LocSNPrintf(text, kListSize, Localize::GetLocalizedString(format),
                                Localize::GetLocalizedString(arg));
        data.AddOption(text, value);
    }
    return data;
}

} // namespace

FeControllerOptionsStateManager *FeControllerOptionsStateManager::CreateInstance(FEStateManager *parent,
                                                                                 int mode) {
    return new FeControllerOptionsStateManager(parent, mode);
}

// The original settings are recorded before anything can be edited, as OptionsDidNotChange
// measures against them. A non-zero entry point starts on player 0 and lets the user switch; entry
// point 0 fixes the screen to the controlling player, where any number but 1 counts as 0.
void FeControllerOptionsStateManager::Start() {
    StoreOriginalSettings();
    // The player is settled only below; HandleScreenConstructed reads both values again for that
    // player.
    LoadConfigSelections();
    if (mEntryPoint != 0) {
        mControlsPlayerSelected = 0;
        mbCanSelectPlayer = true;
    } else {
        mbCanSelectPlayer = false;
        const int p = FEManager::mInstance ? FEManager::mInstance->mCurrControllingPlayer : 0;
        mControlsPlayerSelected = p == 1 ? 1 : 0;
    }
    Push(kPackageName, STATE_BROWSING);
}

bool FeControllerOptionsStateManager::ShownPlayerHasWheel() const {
    if (!mpScreen)
        return false;
    const int port = mpScreen->GetResolvedJoystickPortForPlayer(mControlsPlayerSelected);
    return IsJoystickTypeWheel(static_cast<JoystickPort>(port));
}

bool FeControllerOptionsStateManager::IsScreenLoading() const {
    return mpScreen && mpScreen->IsLoadingImage();
}

void FeControllerOptionsStateManager::HandleScreenConstructed() {
    if (mCurState != STATE_BROWSING)
        return;
    mpScreen = FeControllerConfigConsoleBase::sInstance;
    mControlsVibrationSelected = GetInt(DAL_OPTIONS_RUMBLE_ON, mControlsPlayerSelected);
    mControlsConfigurationSelected = GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, mControlsPlayerSelected);
    UpdateControllerConfigScreen();
}

// One button both opens and confirms a list. The list number from the screen doubles as the state
// number, so list 1 opens as STATE_VIBRATION_LIST and its accepted value ends in UpdateVibration.
void FeControllerOptionsStateManager::HandlePadAccept() {
    if (!mpScreen || IsScreenLoading())
        return;
    if (mCurState == STATE_BROWSING) {
        const int list = mpScreen->GetCurDropDown();
        if (list == 0 && !mbCanSelectPlayer)
            return;
        if (list < 0 || list > 2)
            return;
        mpScreen->ShowDropDown();
        ChangeState(list);
        return;
    }
    if (mCurState < STATE_PLAYER_LIST || mCurState > STATE_CONFIG_LIST)
        return;
    const int value = mpScreen->AcceptDropDown();
    // Copied first because ChangeState replaces the state, and the update chosen below depends on
    // which list was open.
    const int list = mCurState;
    ChangeState(STATE_BROWSING);
    if (list == STATE_PLAYER_LIST)
        UpdatePlayer(value);
    else if (list == STATE_VIBRATION_LIST)
        UpdateVibration(value);
    else
        UpdateConfig(value);
}

// Back undoes one layer at a time: the dialog, then an open list without applying its entry, then
// the flow itself.
void FeControllerOptionsStateManager::HandlePadBack() {
    if (mCurState == STATE_CONFIRM_DEFAULTS) {
        PopBack(STATE_BROWSING);
        return;
    }
    if (mpScreen && mCurState >= STATE_PLAYER_LIST && mCurState <= STATE_CONFIG_LIST) {
        mpScreen->CancelDropDown();
        ChangeState(STATE_BROWSING);
        return;
    }
    FESound::PlayId(2);
    Exit(OptionsDidNotChange() ? 0 : 1, true);
}

// An open list is cancelled before the dialog goes up, so its highlighted entry is dropped and
// answering the dialog lands in browsing with no list left open.
void FeControllerOptionsStateManager::HandlePadButton5() {
    if (IsScreenLoading())
        return;
    if (mCurState >= STATE_PLAYER_LIST && mCurState <= STATE_CONFIG_LIST) {
        if (mpScreen)
            mpScreen->CancelDropDown();
        ChangeState(STATE_BROWSING);
        ShowDialog(STATE_CONFIRM_DEFAULTS);
    } else if (mCurState == STATE_BROWSING) {
        ShowDialog(STATE_CONFIRM_DEFAULTS);
    }
}

void FeControllerOptionsStateManager::HandleShowDialog() {
    if (mCurState == STATE_CONFIRM_DEFAULTS)
        FEDialogScreen::ShowOkCancel(kDefaultsQuestion);
}

void FeControllerOptionsStateManager::HandleButtonPressed(unsigned hash) {
    if (mCurState != STATE_CONFIRM_DEFAULTS)
        return;
    if (hash == FEDialogScreen::GetButtonHash(1))
        DefaultConfigSelections();
    PopBack(STATE_BROWSING);
}

// Switching player writes nothing; it reloads the two selections so that the refresh shows the new
// player's values.
void FeControllerOptionsStateManager::UpdatePlayer(int player) {
    mControlsPlayerSelected = player == 1 ? 1 : 0;
    mControlsVibrationSelected = GetInt(DAL_OPTIONS_RUMBLE_ON, mControlsPlayerSelected);
    mControlsConfigurationSelected = GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, mControlsPlayerSelected);
    UpdateControllerConfigScreen();
}

// Turning vibration on also starts it on the device at the port the screen reports, if there is
// one.
void FeControllerOptionsStateManager::UpdateVibration(int vibration) {
    mControlsVibrationSelected = vibration;
    SetInt(DAL_OPTIONS_RUMBLE_ON, vibration, mControlsPlayerSelected);
    if (vibration != 0 && mpScreen)
        if (InputDevice *device = IOModule::GetIOModule().GetDevice(mpScreen->GetJoyportToRumbleOn()))
            device->StartVibration();
    UpdateControllerConfigScreen();
}

void FeControllerOptionsStateManager::UpdateConfig(int config) {
    mControlsConfigurationSelected = config;
    SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, config, mControlsPlayerSelected);
    UpdateControllerConfigScreen();
}

void FeControllerOptionsStateManager::UpdateSensitivity(int sensitivity) {
    SetInt(DAL_OPTIONS_SENSITIVITY_SETTING, sensitivity, mControlsPlayerSelected);
    UpdateControllerConfigScreen();
}

void FeControllerOptionsStateManager::DefaultConfigSelections() {
    const int p = mControlsPlayerSelected;
    int value = 0;
    gTheDALManager.GetDefaultInt(DAL_OPTIONS_CONTROLLER_CONFIG, value, p, -1, -1);
    mControlsConfigurationSelected = value;
    SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, value, p);
    // Cleared before each lookup, so one that fills in nothing yields 0 instead of the previous
    // option's default.
    value = 0;
    gTheDALManager.GetDefaultInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, value, p, -1, -1);
    SetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, value, p);
    value = 0;
    gTheDALManager.GetDefaultInt(DAL_OPTIONS_RUMBLE_ON, value, p, -1, -1);
    // A wheel's vibration list has only the entry with value 1, so a wheel gets 1 even when the
    // default is 0.
    mControlsVibrationSelected = ShownPlayerHasWheel() ? 1 : value;
    SetInt(DAL_OPTIONS_RUMBLE_ON, mControlsVibrationSelected, p);
    UpdateControllerConfigScreen();
}

void FeControllerOptionsStateManager::LoadConfigSelections() {
    mControlsVibrationSelected = 1;
    gTheDALManager.GetInt(DAL_OPTIONS_RUMBLE_ON, mControlsVibrationSelected, mControlsPlayerSelected, -1, -1);
    mControlsConfigurationSelected = 0;
    gTheDALManager.GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, mControlsConfigurationSelected,
                          mControlsPlayerSelected, -1, -1);
}

// Both players are recorded, whichever one is shown, since the player list allows edits to either
// in one visit.
void FeControllerOptionsStateManager::StoreOriginalSettings() {
    mOriginalControlsVibrationSelected = GetInt(DAL_OPTIONS_RUMBLE_ON, 0);
    mOriginalControlsConfigurationSelected = GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0);
    mOriginalControlsVibrationSelected2 = GetInt(DAL_OPTIONS_RUMBLE_ON, 1);
    mOriginalControlsConfigurationSelected2 = GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 1);
}

void FeControllerOptionsStateManager::RestoreOriginals() {
    SetInt(DAL_OPTIONS_RUMBLE_ON, mOriginalControlsVibrationSelected, 0);
    SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, mOriginalControlsConfigurationSelected, 0);
    SetInt(DAL_OPTIONS_RUMBLE_ON, mOriginalControlsVibrationSelected2, 1);
    SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, mOriginalControlsConfigurationSelected2, 1);
}

// Compares stored values, not edits: turning vibration from 1 to 0 and back to 1 counts as no
// change.
bool FeControllerOptionsStateManager::OptionsDidNotChange() const {
    return GetInt(DAL_OPTIONS_RUMBLE_ON, 0) == mOriginalControlsVibrationSelected &&
           GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0) == mOriginalControlsConfigurationSelected &&
           GetInt(DAL_OPTIONS_RUMBLE_ON, 1) == mOriginalControlsVibrationSelected2 &&
           GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 1) == mOriginalControlsConfigurationSelected2;
}

// Rebuilds all three lists each time, as the vibration and preset lists depend on the shown
// player's device. Their order must match the state numbers 0 to 2 used by HandlePadAccept.
void FeControllerOptionsStateManager::UpdateControllerConfigScreen() {
    if (!mpScreen)
        return;
    const bool wheel = ShownPlayerHasWheel();
    std::vector<FEDropDownData> lists(3);
    lists[0].AddOption(Localize::GetLocalizedString(kPlayer1Text), 0);
    lists[0].AddOption(Localize::GetLocalizedString(kPlayer2Text), 1);
    if (wheel)
        lists[1] = Formatted(kVibrationFormat, {{kOnText, 1}});
    else
        lists[1] = Formatted(kVibrationFormat, {{kOffText, 0}, {kOnText, 1}});

    // The data layer's wrap decides how many presets a device has; the list
    // stops at kMaxConfigs even if the wrap never comes back to 0.
    const int savedConfig = GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0);
    const int savedAnalog = GetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, 0);
    // Presets are counted by stepping the real stored value of player 0 until it returns to 0, so
    // that value is disturbed while the loop runs. If it steps 0, 1, 2, 0, the list gets the
    // numbers 1, 2 and 3 with the values 0, 1 and 2.
    SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0, 0);
    int config = 0;
    mNumConfigsListed = 0;
    do {
        // Tested before adding, so a ninth entry is never made.
        if (mNumConfigsListed == kMaxConfigs) {
            bPrintf("Controller options: more than %d configurations, the list stops there\n", kMaxConfigs);
            break;
        }
        char text[kListSize];
        FE::String::LocSNPrintf(text, kListSize, Localize::GetLocalizedString(kConfigFormat),
                                mNumConfigsListed + 1);
        lists[2].AddOption(text, config);
        ++mNumConfigsListed;
        gTheDALManager.IncrementInt(DAL_OPTIONS_CONTROLLER_CONFIG, 1, 0, wheel ? 1 : 0, -1);
        config = GetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0);
    } while (config != 0);
    // Both ways out of the loop, the wrap and the cap, come through here; without this write,
    // merely refreshing the screen would change player 0's configuration.
    SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, savedConfig, 0);
    SetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, savedAnalog, 0);

    lists[0].mSelected = mControlsPlayerSelected;
    lists[1].mSelected = mControlsVibrationSelected;
    lists[2].mSelected = mControlsConfigurationSelected;
    mpScreen->UpdateDropDowns(lists);
    mpScreen->Setup(mControlsPlayerSelected);
}
