#pragma once
// The pause menu screen ("FePauseMain.fng"): the animated tree menu over a
// paused race, with a second help line and a title. Its flow fills it.

#include "Frontend/MenuScreens/Common/FEAnimMenu/FEAnimMenu.hpp"

class FePauseMain : public FEAnimMenu {
public:
    static constexpr const char *kPackageName = "FePauseMain.fng";
    static constexpr unsigned kYHelp = 0xCE386166u;
    static constexpr unsigned kYHelpText = 0xBC928EF4u;
    static constexpr unsigned kTitle = 0x0D555245u;
    static inline FePauseMain *spInstance = nullptr;

    explicit FePauseMain(ScreenConstructorData *data) : FEAnimMenu(data) { spInstance = this; }
    ~FePauseMain() override {
        if (spInstance == this)
            spInstance = nullptr;
    }

    // The text, as given, into the second help line.
    void ChangeYHelpText(const char *text);
    void ShowYHelp(bool show);
    void SetTitleText(unsigned textHash);
};
