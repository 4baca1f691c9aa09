#pragma once
// The console's controller options screen: three drop-down lists, the
// pad's or wheel's picture and labels, and a watch for a wheel plugged in
// or pulled out while the screen is up.

#include "Frontend/MenuScreens/Options/FeControllerConfigConsoleBase.hpp"

class FeControllerConfigPsx2 : public FeControllerConfigConsoleBase {
public:
    explicit FeControllerConfigPsx2(ScreenConstructorData *data);
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    void CreateDropDowns() override;
    void SetupPlatSpecificLabels(int config, JoystickPort port) override;

    bool mPlayerHasWheel[2] = {false, false};

private:
    // The player of the player list's current option (0 without one).
    int GetShownPlayer() const;
    void WatchDevice();
};
