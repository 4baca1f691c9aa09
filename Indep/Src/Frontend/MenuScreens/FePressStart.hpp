#pragma once
// The press-start screen ("FePressStart.fng"): waits for a second
// controller to press start, which becomes that player's port. Start from
// player 1's controller and back from any other are dropped.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FePressStart : public MenuScreen {
public:
    static constexpr unsigned int kPrompt = 0x6BDEE191u;
    static constexpr unsigned int kPromptText = 0x1F89B247u;
    static inline FePressStart *sInstance = nullptr;

    explicit FePressStart(ScreenConstructorData *data);
    ~FePressStart() override;
    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers trigger) override { return trigger; }
    void Setup();
    void RefreshHeader() {}
    void SetPlayerNum(int n);

    int mPlayerNum = 1;
};
