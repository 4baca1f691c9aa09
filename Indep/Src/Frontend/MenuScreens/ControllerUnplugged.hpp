#pragma once
// The controller-unplugged error screen: names the controller to reconnect
// and lets start on a controller that may take the player's place resume.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Input/IOModule.hpp"

class ControllerUnplugged : public MenuScreen {
public:
    static constexpr unsigned kMessageString = 0x3CF6E6CAu;
    static constexpr unsigned kNoPortText = 0xDA91C4A0u;
    static constexpr unsigned kWheelText = 0x4A95ADBCu;
    static constexpr unsigned kControllerText = 0x85417672u;
    static constexpr unsigned kRequiredDeviceMask = 0x34D61147u;

    explicit ControllerUnplugged(ScreenConstructorData *data);
    ~ControllerUnplugged() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;

    // The port whose controller was lost; -1 when no specific port.
    JoystickPort port;

private:
    void Setup();
};

// True while the message for port 0 is shown.
extern bool gPS2PortOneUnpluggedMessageDisplayed;
