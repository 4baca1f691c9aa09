#pragma once
// The FESSHubWinDialog screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FESSHubWinDialog : public MenuScreen {
public:
    explicit FESSHubWinDialog(ScreenConstructorData *data) : MenuScreen(data) {}
};
