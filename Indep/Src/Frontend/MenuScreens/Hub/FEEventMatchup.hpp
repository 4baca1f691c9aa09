#pragma once
// The event matchup screen ("FeEventMatchup.fng"): the table of an event's
// racers before and after a race. The flows choose the table's layout
// before the push and drive its buttons, timer and background. The table's
// rows are not built yet: the screen is a plain menu screen over the package.

#include "Frontend/MenuScreens/Common/FEMenuScreen.hpp"

class FEEventMatchup : public MenuScreen {
public:
    enum eEventTableType { eMode_SingleLine = 0, eMode_DoubleLine = 1, eMode_Divided = 2 };
    enum eEventMatchupButton {
        eEventMatchupButton_Continue = 0,
        eEventMatchupButton_Back = 1,
        eEventMatchupButton_Details = 2,
    };
    static constexpr const char *kPackageName = "FeEventMatchup.fng";
    static constexpr unsigned kContinueButton = 0x83C77238u;
    static constexpr unsigned kDetailsButton = 0x109EAA06u;
    static constexpr unsigned kBackground[2] = {0x7119FDAAu, 0xFCEC9630u};
    static constexpr unsigned kTimerGroup = 0xFA9C840Cu;
    static constexpr unsigned kTimerTitle = 0x7E779385u;
    static constexpr unsigned kTimerText = 0x77CE0364u;
    static inline eEventTableType keTableType = eMode_SingleLine;
    static inline FEEventMatchup *mpInstance = nullptr;

    explicit FEEventMatchup(ScreenConstructorData *data);
    ~FEEventMatchup() override;

    void NotificationMessage(unsigned msg, FEObject *obj, unsigned param1, unsigned param2) override;
    eMenuSoundTriggers NotifySoundMessage(unsigned, eMenuSoundTriggers sound) override { return sound; }
    void SetButtonVisiblity(eEventMatchupButton button, bool visible);
    void ShowBackground(bool visible);
    void ShowTimer(bool visible);
};
