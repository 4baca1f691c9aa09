/*
 * Tells the player that a controller was lost and hands the player over to whichever pad presses
 * start. Setup picks one of three texts from the port given at construction. NotificationMessage
 * then checks the pressed pad, moves the port in the front end, the parent packages and the player
 * object, and closes the error package. The lost port is fixed for the screen's life, while the
 * erroring player is read from FEManager at the key press.
 */
#include "Frontend/MenuScreens/ControllerUnplugged.hpp"

#include "Database/FEOptions.hpp"
#include "FEng/FEMessageIds.hpp"
#include "FEng/FEPackage.hpp"
#include "Frontend/FEManager.hpp"
#include "Frontend/FEObjectHelpers.hpp"
#include "Frontend/FengInterfaces/cFEng.hpp"
#include "Frontend/Localization/Localize.hpp"
#include "Generated/AttribSys/controller.hpp"
#include "Input/ISteeringWheel.hpp"
#include "Input/InputDevice.hpp"
#include "Input/SteeringWheelDevice.hpp"
#include "Interfaces/SimEntities/IPlayer.hpp"
#include "Frontend/StateManagers/FEBundleStateManager.hpp"
#include "generated/Events/EPause.hpp"

bool gPS2PortOneUnpluggedMessageDisplayed = false;

namespace {
// Gives null at the first missing link: no device, no secondary device, another kind of wheel, or
// a wheel that is not activated.
SteeringWheelDevice *ActivatedWheelAt(int port) {
    InputDevice *device = IOModule::GetIOModule().GetDevice(port);
    UCOM::IUnknown *secondary = device ? device->GetSecondaryDevice() : nullptr;
    ISteeringWheel *wheel = secondary ? secondary->QueryInterface<ISteeringWheel>() : nullptr;
    auto *steering = dynamic_cast<SteeringWheelDevice *>(wheel);
    return steering && steering->isActivated ? steering : nullptr;
}

IPlayer *FindPlayerWithSettings(int index) {
    for (IPlayer *player : IPlayer::GetList(PLAYER_ALL))
        if (player && player->GetSettingsIndex() == index)
            return player;
    return nullptr;
}
} // namespace

ControllerUnplugged::ControllerUnplugged(ScreenConstructorData *data)
    : MenuScreen(data), port(static_cast<JoystickPort>(data ? data->Arg : -1)) {
    Setup();
}

void ControllerUnplugged::Setup() {
    const char *package = GetPackageName();
    if (port == JOYSTICK_PORT_NONE) {
        FE::String::SetLanguageHash(package, kMessageString, kNoPortText);
        return;
    }
    if (port == JOYSTICK_PORT1)
        gPS2PortOneUnpluggedMessageDisplayed = true;
    // Clearing the flag means a later screen for this port shows the ordinary controller text,
    // unless the wheel has been activated again.
    if (SteeringWheelDevice *wheel = ActivatedWheelAt(port)) {
        wheel->isActivated = false;
        FE::String::SetLanguageHash(package, kMessageString, kWheelText);
        return;
    }
    // The localised text is the localiser's format, never a printf one.
    const Localize::FormatArgument args[] = {Localize::FormatArgument(static_cast<int>(port) + 1)};
    char text[256];
    // Ports count from 0 but the player reads them from 1, so port 0 is shown as controller 1.
    Localize::FormatStringExplicit(text, sizeof text, kControllerText, args, 1);
    FE::String::Printf(package, kMessageString, "{0:s}", text);
}

ControllerUnplugged::~ControllerUnplugged() {
    gPS2PortOneUnpluggedMessageDisplayed = false;
    if (FEManager::mInstance)
        FEManager::mInstance->OnEvent(FEEVENT_CONTROLLER_ERROR_CLEARED);
}

void ControllerUnplugged::NotificationMessage(unsigned msg, FEObject *, unsigned param1, unsigned) {
    if (msg != PAD_START_RELEASED || port == JOYSTICK_PORT_NONE)
        return;
    FEManager *fe = FEManager::mInstance;
    if (!fe)
        return;
    const int erroring = fe->mCurrErroringPlayer;
    const int controlling = fe->mCurrControllingPlayer;
    const int pressed = cFEng::MapControlMaskToJoyport(param1);
    // -2 stands for "no other player to protect" and stays apart from -1, the value for no port.
    int otherPort = -2;
    if (erroring == 0)
        otherPort = fe->GetPlayersJoystickPort(1);
    else if (erroring == 1)
        otherPort = fe->GetPlayersJoystickPort(0);
    // One player cannot take the other's controller.
    if (otherPort != -2 && pressed == otherPort)
        return;
    IPlayer *player = FindPlayerWithSettings(erroring);
    if (player) {
        ISteeringWheel *steering = player->GetSteeringDevice();
        const bool wheelConnected = steering && steering->IsConnected();
        InputDevice *device = IOModule::GetIOModule().GetDevice(pressed);
        PlayerSettings *settings = player->GetSettings();
        if (device && settings) {
            const Attrib::Gen::controller config(
                settings->GetControllerAttribs(PlayerSettings::CA_DRIVING, wheelConnected));
            // The pad must have every required type bit: with required 0x6, a pad mask of 0x2 is
            // refused and 0x7 is accepted. A required mask of 0 accepts any pad.
            uint32_t required = 0;
            if (config.GetConstCollection() && config.ControllerTypeMask(required) && required != 0 &&
                (device->GetControllerTypeMask() & required) != required)
                return;
        }
    }
    // This must run before SetPlayersJoystickPort, because the old bit comes from the port still
    // on record. With old bit 0x1 and new bit 0x2, a parent's OldControllers of 0x5 becomes 0x6.
    if (erroring == controlling || controlling == 4) {
        const unsigned oldBit = cFEng::MapJoyportToControlMask(fe->GetPlayersJoystickPort(erroring));
        const unsigned newBit = cFEng::MapJoyportToControlMask(pressed);
        FEPackage *self = GetPackage();
        for (FEPackage *p = self ? self->pParentPackage : nullptr; p; p = p->pParentPackage)
            if (p->OldControllers & oldBit)
                p->OldControllers = (p->OldControllers & ~oldBit) | newBit;
    }
    fe->SetPlayersJoystickPort(erroring, pressed);
    if (player)
        player->SetControllerPort(pressed);
    fe->mCurrErroringPlayer = -1;
    // From here on only locals are used, so the remaining steps do not depend on this screen
    // outliving the pop.
    if (cFEng::mInstance)
        cFEng::mInstance->PopErrorPackage();
    fe->OnRefresh();
    EPause::Create(erroring, false);
}
