/*
 * Runs the console's controller options screen on top of the shared Setup. Messages enter through
 * NotificationMessage, which drops pad input while a picture streams in, scrolls the lists and, on
 * each frame tick, compares the shown player's device with what was last recorded. A change
 * between pad and wheel resets that player's options and calls Setup, which comes back here for
 * the labels of the device.
 */
#include "Frontend/MenuScreens/Options/FeControllerConfigPsx2.hpp"

#include "Database/DAL/DALOptions.hpp"
#include "FEng/FEHash.hpp"
#include "FEng/FEMessageIds.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/LocalizedStrings.hpp"
#include "Frontend/MenuScreens/Options/FeControllerConfigHashes.hpp"
#include "Input/SteeringWheelDevice.hpp"

using namespace FeControllerConfigHashes;

namespace {

// Lists the messages that count as pad input. One missing here would still get through while the
// picture is loading.
bool IsPadMessage(unsigned msg) {
    switch (msg) {
    case PAD_ACCEPT:
    case PAD_BACK:
    case PAD_START:
    case PAD_LTRIGGER:
    case PAD_RTRIGGER:
    case PAD_BUTTON0:
    case PAD_BUTTON1:
    case PAD_BUTTON2:
    case PAD_BUTTON3:
    case PAD_BUTTON4:
    case PAD_BUTTON5:
    case PAD_BUTTON6:
    case PAD_BUTTON7:
    case PAD_BUTTON8:
    case PAD_BUTTON9:
    case PAD_UP:
    case PAD_UPRIGHT:
    case PAD_RIGHT:
    case PAD_DOWNRIGHT:
    case PAD_DOWN:
    case PAD_DOWNLEFT:
    case PAD_LEFT:
    case PAD_UPLEFT:
        return true;
    default:
        return false;
    }
}

} // namespace

FeControllerConfigPsx2::FeControllerConfigPsx2(ScreenConstructorData *data)
    : FeControllerConfigConsoleBase(data, 3) {
    if (cFEng::mInstance)
        cFEng::mInstance->QueuePackageMessage(kScreenMessage, GetPackageName(), nullptr);
    CreateDropDowns();
    // Records the devices present at the start. Without this a wheel already plugged in would look
    // new on the first tick, and the player's stored options would be reset.
    for (int p = 0; p < 2; ++p)
        mPlayerHasWheel[p] =
            IsJoystickTypeWheel(static_cast<JoystickPort>(GetResolvedJoystickPortForPlayer(p)));
}

void FeControllerConfigPsx2::CreateDropDowns() {
    const unsigned headers[3] = {kPlayerHeader, kVibrationHeader, kConfigHeader};
    for (int i = 0; i < 3 && i < mNumDropDowns; ++i)
        mDropDowns[i] = new FEDropDownWidget(GetPackageName(), headers[i], 4);
}

int FeControllerConfigPsx2::GetShownPlayer() const {
    FEDropDownWidget *players = GetDropDown(0);
    const ArrayDatum *d = players ? players->GetCurrentDatum() : nullptr;
    const int p = d ? static_cast<int>(d->GetDesc()) : 0;
    // Any value other than 1 becomes 0, so the result can index mPlayerHasWheel directly, even
    // with no list or no current option.
    return p == 1 ? 1 : 0;
}

void FeControllerConfigPsx2::SetupPlatSpecificLabels(int config, JoystickPort port) {
    const bool pad = !IsJoystickTypeWheel(port);
    for (unsigned o : {kPadOnly1, kPadOnly2, kPadOnly3, kPadOnly4, kPadOnly5, kPadOnly6})
        Show(o, pad);
    // This is the state for a pad and for most wheels; a wheel of type 3 swaps the two panels just
    // below. Setting both each time undoes what an earlier device left behind.
    Script(kG25Panel, "HIDE");
    Script(kWheelPanel, "APPEAR");
    const char *pkg = GetPackageName();
    if (!pad && SteeringWheelDevice::GetWheelType(port) == 3) {
        Script(kG25Panel, "APPEAR");
        Script(kWheelPanel, "HIDE");
        Script(kG25String, "INIT");
        FE::String::SetLanguageHash(pkg, kG25String, kNoAction);
    } else if (!pad) {
        FE::String::SetLanguageHash(pkg, kWheelString, kWheelStringText);
    } else {
        Script(kPadStyleGroup, "PS2");
    }
    if (cFEng::mInstance) {
        cFEng::mInstance->QueuePackageMessage(kSetupMessage, pkg, nullptr);
        if (pad)
            cFEng::mInstance->QueuePackageMessage(kScreenMessage, pkg, nullptr);
    }
    // A pad always gets the hint. With a wheel it shows only if the list's current player is not
    // recorded as having one: with player 1 selected and mPlayerHasWheel[1] true, it is hidden.
    bool hint = pad;
    if (!pad) {
        FEDropDownWidget *players = GetDropDown(0);
        const ArrayDatum *d = players ? players->GetCurrentDatum() : nullptr;
        hint = d && !mPlayerHasWheel[d->GetDesc() == 1 ? 1 : 0];
    }
    Show(kPlayerListHint, hint);
    // Preset 0 on a pad shows one text instead of the two configuration rows. The other branch
    // brings the rows back, so both directions must set all three objects.
    if (config == 0 && pad) {
        FE::String::PrintfText(FE::Object::FindObject(pkg, kConfig0String),
                               Localize::GetLocalizedString(kConfig0Text));
        Script(kConfig0String, "SHOW");
        Script(kConfigRow1, "HIDE");
        Script(kConfigRow2, "HIDE");
    } else {
        Script(kConfig0String, "HIDE");
        Script(kConfigRow1, "INIT");
        Script(kConfigRow2, "INIT");
    }
}

// Acts only when the device differs from the recorded one, so a steady device costs no Setup. The
// record is updated before Setup, because SetupPlatSpecificLabels reads it to decide on the hint.
void FeControllerConfigPsx2::WatchDevice() {
    const int player = GetShownPlayer();
    const int port = GetResolvedJoystickPortForPlayer(player);
    // The port itself is what the vibration test drives.
    mJoyportToRumbleOn = port;
    const bool wheel = IsJoystickTypeWheel(static_cast<JoystickPort>(port));
    if (wheel && !mPlayerHasWheel[player]) {
        mPlayerHasWheel[player] = true;
        // A new wheel starts with analog driving on, preset 0 and vibration on. Pulling it out
        // restores the first two in the same way but leaves the vibration option alone.
        ControllerOptions::SetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, 1, player);
        ControllerOptions::SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0, player);
        ControllerOptions::SetInt(DAL_OPTIONS_RUMBLE_ON, 1, player);
        Setup(player);
    } else if (!wheel && mPlayerHasWheel[player]) {
        mPlayerHasWheel[player] = false;
        ControllerOptions::SetInt(DAL_OPTIONS_DRIVE_WITH_ANALOG, 1, player);
        ControllerOptions::SetInt(DAL_OPTIONS_CONTROLLER_CONFIG, 0, player);
        Setup(player);
    }
}

void FeControllerConfigPsx2::NotificationMessage(unsigned msg, FEObject *obj, unsigned param1,
                                                 unsigned param2) {
    // While the picture streams in only the pad is ignored: the flow's own
    // messages still arrive, so a picture that never comes locks nothing.
    if (mIsLoadingImage && IsPadMessage(msg))
        return;
    // With a list open, left and right are left to the base class, which receives the message
    // below in either case.
    if (!IsDropDownShowing()) {
        if (msg == PAD_LEFT)
            ScrollPos(eSD_PREV);
        else if (msg == PAD_RIGHT)
            ScrollPos(eSD_NEXT);
    }
    // Done before the base class sees the tick, so its own handling already finds the new device's
    // options.
    if (msg == kFrameTick)
        WatchDevice();
    FEDropDownMenu::NotificationMessage(msg, obj, param1, param2);
}
