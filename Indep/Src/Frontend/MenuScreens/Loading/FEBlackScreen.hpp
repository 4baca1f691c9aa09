#pragma once
// A plain black screen ("FeBlackScreen.fng" with argument 1) during which
// the controller-unplugged error is not raised.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"
#include "Frontend/IUnplugErrorAllowable.hpp"

class FeBlackScreen : public MenuScreen, public IUnplugErrorAllowable {
public:
    explicit FeBlackScreen(ScreenConstructorData *data) : MenuScreen(data) {}
    ~FeBlackScreen() override { Unlist(); }
    bool IsUnplugMessageAllowed() override { return false; }
};
