#pragma once
// The FeControllerConfigPsx2 screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Input/IOModule.hpp"

class FeControllerConfigPsx2 : public MenuScreen {
public:
    explicit FeControllerConfigPsx2(ScreenConstructorData *data) : MenuScreen(data) {}
    // Shows the layout of a player's controller.
    virtual void Setup(int player) { (void)player; }
    // The configuration shown for a player's port.
    virtual int GetConfig(int player, JoystickPort port) {
        (void)player, (void)port;
        return 0;
    }
};
