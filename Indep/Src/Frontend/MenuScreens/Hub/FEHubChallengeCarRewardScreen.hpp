#pragma once
// The FEHubChallengeCarRewardScreen screen: a least screen until its flow is built.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEHubChallengeCarRewardScreen : public MenuScreen {
public:
    explicit FEHubChallengeCarRewardScreen(ScreenConstructorData *data) : MenuScreen(data) {}
};
